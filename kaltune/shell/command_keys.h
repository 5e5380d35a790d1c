// The command-key dispatcher: the parameter editor hands it the key that
// ended each field. Navigation keys move the cursor through the editor,
// function keys run commands, Esc asks to leave, Alt-X leaves, Alt-W
// writes the configuration.
//
// Every command that saves, transfers or prints first commits the working
// copies with StoreChannel. When that fails because the channel's
// parameter set would not fit into the set pool, the user gets notice 112
// and the command does not run: the image is as it was and the working
// copies still hold the edit.
//
// Callers may rely on: a key without a binding, and a command whose unit
// is not connected (shell_hooks.h), do nothing.
#pragma once

#include <cstdint>

namespace kaltune {

constexpr int kSetPoolFullMessage = 112;
constexpr int kUnpackableSaveMessage = 128;  // F2: the frequencies cannot be coded
constexpr int kStepToEnd = 300;  // MoveField's jump to the first or last field

void CommandKey(uint8_t key);

// StoreChannel of the current channel; false (after the notice) when the
// set pool is full.
bool StoreCurrentChannel();

}  // namespace kaltune
