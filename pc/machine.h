// The virtual PC both programs run on.
//
// A program calls StartMachine first and StopMachine last; in between it uses
// the units of this folder as it would use DOS, the BIOS and the PC hardware.
// Everything the program touches (a port read, the tick counter, a keyboard
// poll, a delay) calls Service, which is where pending interrupts are
// delivered and where the host display is refreshed, so interrupts arrive
// between program statements as on real hardware, but deterministically.
#pragma once

#include <cstdint>
#include <string>

namespace pc {

enum class DisplayKind { standard, terminal, headless };

struct MachineOptions {
  DisplayKind display = DisplayKind::standard;  // the machine's default (below)
  bool monochrome = false;  // video mode 7 instead of 3; also PC_MONO=1 or NO_COLOR
  // The display is opened later, by OpenDisplay: a program can then look
  // for its files and report on standard output without a terminal and
  // before any terminal codes go out.
  bool openDisplayLater = false;
};

// What DisplayKind::standard means: the terminal, unless a test harness
// made the headless display (and perhaps monochrome) the default, so that a
// program's own main can run as a screen test unchanged.
void SetStandardDisplay(DisplayKind display, bool monochrome);

// Resets every unit, opens the display backend and installs the signal
// handlers. False (with the reason in *error) when the display cannot be
// used: standard input or output is not a terminal, or the terminal type
// is unknown. A terminal smaller than 80 x 25 is not an error: it shows a
// message instead of the screen until it is made larger.
bool StartMachine(int argc, char** argv, const MachineOptions& options, std::string* error);

// Opens the display a machine started with openDisplayLater (true at once
// when it is open already); false with the reason as StartMachine gives it.
bool OpenDisplay(std::string* error);

// Restores the host terminal and closes every host device. Safe to call twice.
void StopMachine();

// True between StartMachine and StopMachine.
bool MachineRunning();

// A program's last words when SIGINT, SIGTERM or SIGHUP ends it: notice is
// called once with the signal, before the machine stops, and may write on
// standard error (a batch job says how far it got). Setting one also makes
// those signals end a headless run this way (a terminal run always does);
// nullptr takes it away and gives the signals their default actions back.
using EndSignalNotice = void (*)(int sig);
void SetEndSignalNotice(EndSignalNotice notice);

// Brings the machine up to date: delivers pending interrupts, refreshes the
// display when it is due (at most about 60 times a second), and ends the
// program (terminal restored) when SIGINT, SIGTERM or SIGHUP came. Cheap.
void Service();

// The program found nothing to do (a key poll without a key, a run of tick
// reads without a change): refresh the display now, then sleep in the host
// until a key, a serial byte, a printer that makes room, a signal, or the
// first moment the program can see something change (idle.h: a watched
// tick, the next second of a watched clock, a WakeBy moment); with nothing
// due, until a key or a byte. Keys that come move into the BIOS buffer.
// Does not sleep when work is pending (KeepAwake). On the headless display
// the wait spends the idle time a test granted instead (virtual clock),
// and a poll with work pending spends 1 ms of it.
void WaitIdle();

// A pause until machine time ms: the display is refreshed, keys move into
// the BIOS buffer and serial interrupts are delivered as they come, with no
// wake-up in between otherwise.
void SleepUntil(uint64_t machineMs);

// Moves the keys the host already has into the BIOS buffer without waiting,
// for a program that watches for a key while it works.
void CollectKeys();

// Command line as DOS gives it: ParamCount and ParamStr (ParamStr(0) is the
// program's own path).
int ParamCount();
std::string ParamStr(int index);

// Writes to the process's standard output (headless: captured for tests).
// While the terminal shows the screen the text is held and written when
// the machine stops.
void StdOutWrite(const std::string& text);

}  // namespace pc

namespace pc {

// A short wait on the host's serial devices only (a loop on the tick
// counter under a virtual clock, tests): up to ms, returning early when
// input arrives. A virtual clock moves on by ms.
void DeviceWait(unsigned ms);

}  // namespace pc
