// What the libFuzzer targets share: a private working directory for the
// files a loader reads, and the virtual PC run headless on the fuzzer's own
// thread, so a whole program or screen routine can be driven by an input.
//
// Callers may rely on:
//   - EnterFuzzDirectory makes one fresh directory per process (in
//     /dev/shm where there is one, else in TMPDIR or /tmp), makes it
//     the current directory, and removes it with everything in it when the
//     process ends normally.
//   - StartFuzzMachine starts the machine headless with a virtual clock (a
//     program's pauses cost no time) and an empty key script; keys pushed
//     are read in order, and once they are used up every key read answers
//     Esc, so a routine that ends on Esc always comes back. The serial
//     ports point at paths that do not exist unless COM1/COM2 are set.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::fuzzing {

// The process's working directory for fuzzed files, made current.
const std::string& EnterFuzzDirectory();

// Writes (or replaces) a file in the current directory.
bool WriteFuzzFile(std::string_view name, const uint8_t* data, size_t size);

// A file's whole content; empty when it cannot be read.
std::vector<uint8_t> ReadFuzzFile(std::string_view name);

// Removes every file the directory holds (between inputs).
void ClearFuzzDirectory();

// Makes the headless display and a virtual clock the machine's standard,
// with an empty key script, for a program's own main (which starts the
// machine itself) run on this thread.
void PrepareFuzzProgram();
// The same, and starts the machine, for a routine called on this thread;
// args[0] is ParamStr(0).
void StartFuzzMachine(int argc = 0, char** argv = nullptr);
void StopFuzzMachine();
// Queues a BIOS key word (scan code << 8 | character).
void PushFuzzKey(uint16_t biosKey);

// Key words of the keys targets use.
constexpr uint16_t kFuzzEnter = 0x1C0D;
constexpr uint16_t kFuzzEsc = 0x011B;
constexpr uint16_t kFuzzF10 = 0x4400;
constexpr uint16_t kFuzzAltX = 0x2D00;
constexpr uint16_t kFuzzDown = 0x5000;
constexpr uint16_t kFuzzUp = 0x4800;

}  // namespace pc::fuzzing
