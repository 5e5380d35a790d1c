/*
 * Runs code against a headless display and a virtual clock, feeds it keys and reads the result out
 * of video memory. StartHeadless starts the machine for code the test calls on its own thread;
 * RunProgram gives a whole main a thread, which the test follows with WaitIdle or WaitForText and
 * finishes with WaitExit. One static harness holds that thread, so one program runs at a time.
 * Rows and columns count from 1 throughout.
 */
#include "pc/testing/headless_harness.h"

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <thread>

#include "pc/bios_keyboard.h"
#include "pc/clock.h"
#include "pc/host/headless.h"
#include "pc/host/key_decoding.h"
#include "pc/machine.h"
#include "pc/serial_ports.h"
#include "pc/video.h"

namespace pc::testing {

namespace control = pc::headless_control;

// ended is set by the program's thread after exitCode and its last screen
// writes, and read by the test's thread: an atomic, so that seeing it set
// also shows those writes.
static struct {
  std::thread program;
  bool running = false;
  std::atomic<bool> ended = false;
  int exitCode = -1;
} harness;

struct KeyName {
  const char* name;
  uint16_t key;
};

// Each word has the scan code in its high byte and the character in its low byte: Enter is scan
// code 0x1C with 0x0D. Function and cursor keys have no character, so their low byte is 0.
static const KeyName kKeyNames[] = {
    {"Enter", 0x1C0D}, {"Esc", 0x011B},    {"Tab", 0x0F09},   {"Backspace", 0x0E08},
    {"F1", 0x3B00},    {"F2", 0x3C00},     {"F3", 0x3D00},    {"F4", 0x3E00},
    {"F5", 0x3F00},    {"F6", 0x4000},     {"F7", 0x4100},    {"F8", 0x4200},
    {"F9", 0x4300},    {"F10", 0x4400},    {"Home", 0x4700},  {"Up", 0x4800},
    {"PgUp", 0x4900},  {"Left", 0x4B00},   {"Right", 0x4D00}, {"End", 0x4F00},
    {"Down", 0x5000},  {"PgDn", 0x5100},   {"Ins", 0x5200},   {"Del", 0x5300},
    {"Alt-W", 0x1100}, {"Alt-X", 0x2D00},
};

uint16_t NamedKey(std::string_view name) {
  for (const KeyName& entry : kKeyNames)
    if (name == entry.name) return entry.key;
  fprintf(stderr, "unknown key name %.*s\n", static_cast<int>(name.size()), name.data());
  return 0;
}

// A screen test must never open the host's real serial ports: unless the
// test names a device, the ports point at a path that does not exist. A
// mapping an earlier program set for its run is forgotten.
static void KeepSerialPortsPrivate() {
  // A mapping set for a run wins over the environment in PortDevicePath, so it has to go before
  // the variables below can count. Their last argument, 0, keeps a COM1 or COM2 the test has
  // already set.
  ResetPortDevices();
  setenv("COM1", "/nonexistent/COM1", 0);
  setenv("COM2", "/nonexistent/COM2", 0);
}

static void StartMachineHeadless(const HeadlessOptions& options, bool programThread) {
  KeepSerialPortsPrivate();
  control::Reset(programThread);
  UseVirtualClock(options.year, options.month, options.day, options.hour, options.minute, options.second);
  std::vector<std::string> args = options.args;
  if (args.empty()) args.push_back("program");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  SetStandardDisplay(DisplayKind::headless, options.monochrome);
  MachineOptions machineOptions;
  std::string error;
  StartMachine(static_cast<int>(args.size()), argv.data(), machineOptions, &error);
}

void StartHeadless(const HeadlessOptions& options) { StartMachineHeadless(options, false); }

void StopHeadless() { StopMachine(); }

void PushKey(uint16_t biosKey) { control::PushKey(biosKey); }

void PushKey(std::string_view name) { control::PushKey(NamedKey(name)); }

// A printable character arrives with the word its key gives on a US
// keyboard, as the terminal decodes it; other codes with scan code 0.
static uint16_t TypedKey(unsigned char c) {
  uint16_t key = 0;
  // A line feed in the text therefore goes out as 0x000A, not as Enter's 0x1C0D, and a code page
  // character such as 0xE1 as 0x00E1.
  if (c >= 0x20 && c < 0x7F && host::DecodeKeyChar(c, &key)) return key;
  return c;
}

void PushText(std::string_view text) {
  for (char c : text) {
    control::PushKey(TypedKey(static_cast<unsigned char>(c)));
  }
}

void Idle(uint64_t ms) { control::GrantIdle(ms); }

bool KeysExhausted() { return control::Exhausted(); }

void RunProgram(ProgramMain main, const HeadlessOptions& options) {
  // Assigning to a std::thread that is still joinable ends the process, so an earlier program is
  // joined first. This wait has no time limit.
  if (harness.program.joinable()) harness.program.join();
  harness.ended = false;
  harness.exitCode = -1;
  harness.running = true;
  KeepSerialPortsPrivate();
  control::Reset(true);
  std::vector<std::string> args = options.args;
  if (args.empty()) args.push_back("program");
  UseVirtualClock(options.year, options.month, options.day, options.hour, options.minute, options.second);
  SetStandardDisplay(DisplayKind::headless, options.monochrome);
  // The thread owns its copy of args, as options may be gone before main returns; mutable lets
  // argv point at writable characters.
  harness.program = std::thread([main, args]() mutable {
    std::vector<char*> argv;
    for (std::string& arg : args) argv.push_back(arg.data());
    argv.push_back(nullptr);
    int code = main(static_cast<int>(args.size()), argv.data());
    harness.exitCode = code;
    // Set after exitCode, so a reader that sees ended also sees the code; the notice comes last,
    // so whoever acts on it finds ended already set.
    harness.ended = true;
    control::NotifyProgramEnded();
  });
}

static bool Ended() { return harness.ended; }

bool WaitIdle(unsigned timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    if (Ended()) return false;
    // Waiting in short slices lets the loop notice a program that ends instead of asking for a
    // key. False can mean that or the time limit.
    if (control::WaitUntilBlocked(20)) return true;
  }
  return false;
}

bool WaitForText(std::string_view text, unsigned timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (std::chrono::steady_clock::now() < deadline) {
    // The screen is read only while the program is blocked, so a half-drawn one is not searched.
    if (control::WaitUntilBlocked(20) && ScreenContains(text)) return true;
    // A program that has ended draws nothing more, so this one look at its last screen is final.
    if (Ended()) return ScreenContains(text);
  }
  return false;
}

bool WaitExit(int* exitCode, unsigned timeoutMs) {
  auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  while (!Ended() && std::chrono::steady_clock::now() < deadline)
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  bool ended = Ended();
  if (!ended) {
    // The program overran its time: it is released and gets five seconds to return. If it does,
    // its exit code is still delivered, but the result is false.
    control::Release();
    auto grace = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!Ended() && std::chrono::steady_clock::now() < grace)
      std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (!Ended()) {
      fprintf(stderr, "program did not end; screen:\n%s\n", ScreenDump().c_str());
      // A thread cannot be killed, and joining one that hangs would stop the test for good, so the
      // whole process ends after the dump.
      std::abort();
    }
  }
  // Call WaitExit once for each RunProgram: joining a thread a second time throws.
  harness.program.join();
  harness.running = false;
  if (exitCode) *exitCode = harness.exitCode;
  return ended;
}

std::string CapturedStdout() { return control::StdOut(); }

std::string ScreenRow(int row) {
  std::string text;
  if (row < 1 || row > kScreenRows) return text;
  // A cell is two bytes, the character and then its attribute, so the characters lie at the even
  // offsets.
  const uint8_t* cells = VideoMemory() + (row - 1) * kRowBytes;
  for (int col = 0; col < kScreenCols; ++col) text.push_back(static_cast<char>(cells[col * 2]));
  return text;
}

std::string ScreenText() {
  std::string text;
  for (int row = 1; row <= kScreenRows; ++row) {
    text += ScreenRow(row);
    if (row < kScreenRows) text.push_back('\n');
  }
  return text;
}

// Each row is searched by itself, so text that runs on into the next row is not found. The match
// is on the raw bytes in video memory.
bool ScreenContains(std::string_view text) {
  for (int row = 1; row <= kScreenRows; ++row)
    if (ScreenRow(row).find(text) != std::string::npos) return true;
  return false;
}

// Row 2, column 3 is at kRowBytes + 4, its attribute one byte further. Neither function checks its
// arguments, so the position must lie on the screen.
uint8_t CharAt(int row, int col) { return VideoMemory()[(row - 1) * kRowBytes + (col - 1) * 2]; }

uint8_t AttrAt(int row, int col) { return VideoMemory()[(row - 1) * kRowBytes + (col - 1) * 2 + 1]; }

// Two hex digits a column: column n starts at index (n - 1) * 2.
std::string AttrRow(int row) {
  std::string hex;
  char buffer[3];
  for (int col = 1; col <= kScreenCols; ++col) {
    snprintf(buffer, sizeof buffer, "%02X", AttrAt(row, col));
    hex += buffer;
  }
  return hex;
}

std::string ScreenDump() {
  std::string dump;
  for (int row = 1; row <= kScreenRows; ++row) {
    char label[8];
    snprintf(label, sizeof label, "%02d|", row);
    dump += label;
    for (char c : ScreenRow(row)) {
      unsigned char u = static_cast<unsigned char>(c);
      // Bytes outside printable ASCII become dots, so line-drawing characters and a real '.' look
      // alike here.
      dump.push_back(u >= 32 && u < 127 ? c : '.');
    }
    dump += "|\n";
  }
  for (int row = 1; row <= kScreenRows; ++row) dump += AttrRow(row) + "\n";
  return dump;
}

int CursorRow() {
  uint8_t row = 0, col = 0;
  BiosGetCursorPos(&row, &col);
  // The BIOS counts from 0; adding 1 makes the result fit ScreenRow and CharAt.
  return row + 1;
}

int CursorCol() {
  uint8_t row = 0, col = 0;
  BiosGetCursorPos(&row, &col);
  return col + 1;
}

bool CursorVisible() { return !CursorHidden(); }

}  // namespace pc::testing
