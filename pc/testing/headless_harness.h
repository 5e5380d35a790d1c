// Screen tests: a program (or a single screen routine) run headless with
// scripted keys and a virtual clock, and the screen read back.
//
// Two ways to run:
//   - ScreenTest on the test's own thread: StartHeadless(), push keys, call
//     the routine; an empty script then answers Esc and sets KeysExhausted.
//   - RunProgram: the program's main on a thread of its own; the test pushes
//     keys, waits until the program is blocked on an empty script
//     (WaitIdle) and looks at the screen, grants idle time (Idle) for
//     routines that count idle polls or watch the clock, and finally waits
//     for the program to end (WaitExit).
// Rows and columns are 1-based, as on the programs' screens.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc::testing {

struct HeadlessOptions {
  bool monochrome = false;
  // The virtual clock's start (local date and time).
  uint16_t year = 1992;
  uint8_t month = 3, day = 5, hour = 10, minute = 30, second = 0;
  std::vector<std::string> args;  // args[0] is the program path (ParamStr(0))
};

// Starts the machine headless for a routine called on this thread.
void StartHeadless(const HeadlessOptions& options = {});
void StopHeadless();

// Keys. Names: "Enter", "Esc", "Tab", "Backspace", "F1".."F10", "Home",
// "End", "Up", "Down", "Left", "Right", "PgUp", "PgDn", "Ins", "Del",
// "Alt-W", "Alt-X".
uint16_t NamedKey(std::string_view name);
void PushKey(uint16_t biosKey);
void PushKey(std::string_view name);
void PushText(std::string_view text);  // printable characters
void Idle(uint64_t ms);                 // lets the program poll for keys this long
bool KeysExhausted();

// Program runs on a thread of their own.
using ProgramMain = int (*)(int argc, char** argv);
void RunProgram(ProgramMain main, const HeadlessOptions& options = {});
// True once the program is blocked waiting for a key with nothing queued.
bool WaitIdle(unsigned timeoutMs = 5000);
// Waits until the text is on the screen and the program is idle.
bool WaitForText(std::string_view text, unsigned timeoutMs = 5000);
// Waits for main to return; false on time-out (the program is then made to
// read Esc forever, and given another moment to end).
bool WaitExit(int* exitCode, unsigned timeoutMs = 5000);
std::string CapturedStdout();

// Screen read-back (characters as code page 437 bytes).
std::string ScreenRow(int row);          // 80 characters
std::string ScreenText();                // 25 rows joined by '\n', trailing blanks kept
bool ScreenContains(std::string_view text);
uint8_t CharAt(int row, int col);
uint8_t AttrAt(int row, int col);
std::string AttrRow(int row);            // 80 attributes as 160 hex digits
std::string ScreenDump();                // rows, then attribute rows, for failure messages

// The cursor, 1-based, and whether it shows.
int CursorRow();
int CursorCol();
bool CursorVisible();

}  // namespace pc::testing
