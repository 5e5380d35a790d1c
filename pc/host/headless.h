// Control of the headless display, for the test harness (pc/testing/).
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

namespace pc::headless_control {

// Empties the key script. programThread: the program runs on a thread of
// its own (so an empty script blocks it) rather than on the caller's.
void Reset(bool programThread);
void PushKey(uint16_t biosKey);
// Lets the program poll for keys for ms more of machine time.
void GrantIdle(uint64_t ms);
// True once the program is blocked on an empty script with no idle time.
bool WaitUntilBlocked(unsigned timeoutMs);
// From now on an empty script answers Esc (to end a program that is stuck).
void Release();
void NotifyProgramEnded();
// An empty script was read on the caller's thread (answered with Esc).
bool Exhausted();
size_t PendingKeys();
uint64_t Bells();
std::string StdOut();

}  // namespace pc::headless_control
