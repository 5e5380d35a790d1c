#include "pc/machine.h"

#include <unistd.h>

#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <vector>

#include "pc/bios_keyboard.h"
#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/dos_files.h"
#include "pc/host/atomic_file.h"
#include "pc/host/display.h"
#include "pc/host/end_signals.h"
#include "pc/host/file_system.h"
#include "pc/host/printer_sink.h"
#include "pc/host/wait_set.h"
#include "pc/idle.h"
#include "pc/interrupts.h"
#include "pc/lpt.h"
#include "pc/pic8259.h"
#include "pc/speaker.h"
#include "pc/uart8250.h"
#include "pc/video.h"

namespace pc {

// The host display is refreshed at most this often while the program runs
// without waiting; a wait refreshes it at once.
constexpr uint64_t kRefreshIntervalMs = 16;
constexpr unsigned kHeadlessWorkMs = 1;
constexpr unsigned kNoDisplayWaitMs = 10;

static struct {
  bool running = false;
  const host::DisplayOps* display = nullptr;
  std::vector<std::string> args;
  std::string programPath;
  std::string heldStdout;   // written while the terminal belongs to the screen
  uint64_t lastPresentMs = 0;
  bool exitHandlerInstalled = false;
  DisplayKind standardDisplay = DisplayKind::terminal;
  DisplayKind displayKind = DisplayKind::terminal;  // of the running machine
  bool standardMonochrome = false;
  EndSignalNotice endSignalNotice = nullptr;
} machine;

void SetStandardDisplay(DisplayKind display, bool monochrome) {
  machine.standardDisplay = display == DisplayKind::standard ? DisplayKind::terminal : display;
  machine.standardMonochrome = monochrome;
}

static void ExitHandler() { StopMachine(); }

static void Present() {
  if (!machine.display) return;
  uint8_t row = 0, col = 0;
  BiosGetCursorPos(&row, &col);
  uint16_t shape = BdaCursorShape();
  host::DisplayFrame frame{};
  frame.cells = VideoMemory();
  frame.cursorRow = row;
  frame.cursorCol = col;
  frame.cursorVisible = !CursorHidden();
  // A cursor that starts in the upper half of the cell is a block cursor.
  uint8_t start = static_cast<uint8_t>((shape >> 8) & 0x1F);
  frame.cursorBlock = start < (BiosVideoMode() == kMonoTextMode ? 6 : 4);
  frame.monochrome = BiosVideoMode() == kMonoTextMode;
  machine.display->present(frame);
  machine.lastPresentMs = MachineMs();
}

// A signal asked the program to end: give the terminal back first, then
// end the way the signal would have ended it.
static void HandlePendingSignal() {
  int sig = host::PendingEndSignal();
  if (sig == 0) return;
  if (EndSignalNotice notice = machine.endSignalNotice) {
    machine.endSignalNotice = nullptr;  // once, even if it touches the machine
    notice(sig);
  }
  StopMachine();
  host::RestoreEndSignals();
  raise(sig);
  _exit(128 + sig);
}

static std::string Absolute(const char* path) {
  std::error_code ignored;
  return std::filesystem::absolute(path, ignored).lexically_normal().string();
}

static std::string ResolveProgramPath(const char* argv0) {
  std::string path = host::ExecutablePath();
  if (!path.empty()) return path;
  return argv0 ? Absolute(argv0) : std::string();
}

// Our own PC_MONO=1, or NO_COLOR set to anything (the common convention
// of terminal programs; empty counts as not set): the machine has a
// monochrome adapter, so the programs draw as they do on one.
static bool MonochromeAsked() {
  const char* mono = getenv("PC_MONO");
  const char* noColor = getenv("NO_COLOR");
  return (mono && strcmp(mono, "1") == 0) || (noColor && *noColor);
}

bool StartMachine(int argc, char** argv, const MachineOptions& options, std::string* error) {
  if (machine.running) StopMachine();
  machine.args.clear();
  for (int i = 0; i < argc; ++i) machine.args.emplace_back(argv[i] ? argv[i] : "");
  machine.heldStdout.clear();

  machine.displayKind = options.display == DisplayKind::standard ? machine.standardDisplay : options.display;
  SetMonochrome(options.monochrome || machine.standardMonochrome || MonochromeAsked());
  ResetVideo();
  ResetKeyboard();
  ResetInterrupts();
  ResetPic();
  ResetUarts();
  ResetPrinters();
  ClearSoundLog();
  ResetDosFiles();
  ResetIdle();
  crt::ResetCrt();
  host::IgnoreErrorSignals();  // a printer pipe that closes, a file size limit: error codes, not an end

  machine.display = nullptr;
  if (machine.displayKind == DisplayKind::headless) {
    machine.programPath = argc > 0 && argv[0] ? Absolute(argv[0]) : std::string();
  } else {
    machine.programPath = ResolveProgramPath(argc > 0 ? argv[0] : nullptr);
  }
  machine.running = true;
  if (options.openDisplayLater) return true;
  if (OpenDisplay(error)) return true;
  machine.running = false;
  return false;
}

bool OpenDisplay(std::string* error) {
  if (!machine.running) return false;
  if (machine.display) return true;
  const host::DisplayOps* display =
      machine.displayKind == DisplayKind::headless ? &host::headlessDisplay : &host::terminalDisplay;
  std::string reason;
  if (!display->open(&reason)) {
    if (error) *error = reason;
    return false;
  }
  machine.display = display;
  if (display == &host::terminalDisplay) {
    host::InstallEndSignals();
    if (!machine.exitHandlerInstalled) {
      atexit(ExitHandler);
      machine.exitHandlerInstalled = true;
    }
  }
  Present();
  return true;
}

void StopMachine() {
  if (!machine.running) return;
  machine.running = false;
  ResetUarts();
  ResetPrinters();
  host::DiscardUnfinishedTemporaries();  // a save cut short by a signal leaves nothing behind
  if (machine.display) {
    bool terminal = machine.display == &host::terminalDisplay;
    machine.display->close();
    if (terminal) host::RestoreEndSignals();
  }
  machine.display = nullptr;
  if (!machine.heldStdout.empty()) {
    ssize_t ignored = write(STDOUT_FILENO, machine.heldStdout.data(), machine.heldStdout.size());
    (void)ignored;
    machine.heldStdout.clear();
  }
}

bool MachineRunning() { return machine.running; }

void SetEndSignalNotice(EndSignalNotice notice) {
  machine.endSignalNotice = notice;
  if (notice) host::InstallEndSignals();
  else if (machine.display != &host::terminalDisplay) host::RestoreEndSignals();
}

void Service() {
  if (!machine.running) return;
  if (host::PendingEndSignal() != 0) HandlePendingSignal();
  ServiceUarts();
  DeliverInterrupts();
  if (MachineMs() - machine.lastPresentMs >= kRefreshIntervalMs) Present();
}

static bool Headless() { return machine.display == &host::headlessDisplay; }

// Moves keys from the display into the BIOS buffer while it has room; the
// rest wait in the display's own queue, as they would in the keyboard
// controller. timeoutMs as for readKey. True when a key came.
static bool TakeDisplayKeys(unsigned timeoutMs) {
  uint16_t key = 0;
  if (!machine.display || BiosKeyBufferFull() || !machine.display->readKey(timeoutMs, &key)) return false;
  BiosStuffKey(key);
  while (!BiosKeyBufferFull() && machine.display->readKey(0, &key)) BiosStuffKey(key);
  return true;
}

// Sleeps in the host until a key (when the BIOS buffer has room), a serial
// byte or room to send one, a printer that makes room, a signal or a
// resize, or timeoutMs (-1: no limit).
static void HostSleep(int timeoutMs) {
  host::WaitSet set;
  host::WaitHandle wake = host::WakeHandle();
  host::AddWait(&set, wake, host::kWaitInput);
  host::WaitHandle keys = !machine.display || BiosKeyBufferFull() ? host::kNoWaitHandle : machine.display->inputHandle();
  host::AddWait(&set, keys, host::kWaitInput);
  AddSerialWaits(&set);
  host::AddPrinterWaits(&set);
  int ready = host::WaitOnSet(&set, timeoutMs);
  bool woken = wake != host::kNoWaitHandle && host::WaitReadiness(set, wake) != 0;
  bool typed = keys != host::kNoWaitHandle && host::WaitReadiness(set, keys) != 0;
  if (ready > 0) {
    if (woken) host::DrainWake();
    FinishSerialWaits(set);
    host::FinishPrinterWaits(set);
  }
  // Also after a signal: the terminal reads a resize as a key event.
  if (ready < 0 || woken || typed) TakeDisplayKeys(0);
}

static int PollTimeout(uint64_t now, uint64_t until) {
  if (until == kNoDueMoment) return -1;
  uint64_t left = until > now ? until - now : 0;
  return left > INT_MAX ? INT_MAX : static_cast<int>(left);
}

void WaitIdle() {
  if (!machine.running) return;
  if (!machine.display) {
    // No display opened yet: no key can come, and nothing of the program
    // is shown; a short wait keeps a loop from spinning or hanging.
    if (!ClockIsVirtual()) host::SleepMs(kNoDisplayWaitMs);
    Service();
    return;
  }
  Present();
  if (TakeDisplayKeys(0) || TakeKeyTaken()) {
    Service();
    return;
  }
  if (TakeKeepAwake()) {
    // Work pending: only look. Headless, the pass costs a millisecond of
    // the granted time, so that nothing happens between two steps of a
    // test but what its keys and its time cause (a report does not print
    // whole in no time).
    if (Headless()) TakeDisplayKeys(kHeadlessWorkMs);
    Service();
    return;
  }
  uint64_t now = MachineMs();
  uint64_t due = NextDueMoment(now);
  if (due > now) {
    if (Headless()) {
      // The granted idle time stands for the time that passes.
      uint64_t left = due == kNoDueMoment ? UINT_MAX : due - now;
      TakeDisplayKeys(left > UINT_MAX ? UINT_MAX : static_cast<unsigned>(left));
    } else {
      HostSleep(PollTimeout(now, due));
    }
  }
  NoteSlept();
  Service();
}

void SleepUntil(uint64_t machineMs) {
  for (;;) {
    Service();
    uint64_t now = MachineMs();
    if (now >= machineMs) return;
    if (ClockIsVirtual()) {
      AdvanceClock(machineMs - now);
    } else if (machine.running) {
      Present();
      HostSleep(PollTimeout(now, machineMs));
    } else {
      host::SleepMs(static_cast<unsigned>(PollTimeout(now, machineMs)));
    }
  }
}

void CollectKeys() {
  if (machine.running) TakeDisplayKeys(0);
}

void DeviceWait(unsigned ms) {
  Present();
  uint64_t before = MachineMs();
  WaitForSerialInput(ms);
  if (ClockIsVirtual() && MachineMs() == before) AdvanceClock(ms);
  Service();
}

void RingHostBell() {
  if (machine.display) machine.display->bell();
}

int ParamCount() { return machine.args.empty() ? 0 : static_cast<int>(machine.args.size()) - 1; }

std::string ParamStr(int index) {
  if (index == 0) return machine.programPath;
  if (index < 0 || index >= static_cast<int>(machine.args.size())) return std::string();
  return machine.args[index];
}

void HeadlessStdOut(const std::string& text);  // host/headless.cpp

void StdOutWrite(const std::string& text) {
  if (machine.running && machine.displayKind == DisplayKind::headless) {
    HeadlessStdOut(text);
  } else if (machine.display) {
    machine.heldStdout += text;
  } else {
    ssize_t ignored = write(STDOUT_FILENO, text.data(), text.size());
    (void)ignored;
  }
}

}  // namespace pc
