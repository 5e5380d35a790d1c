// The end signals on Windows: Ctrl-C, Ctrl-Break, closing the console
// window, logging off and shutting down arrive at a console control
// handler (on a thread of the system's), which notes them as SIGINT or
// SIGTERM and sets the wake event every wait of the pc layer includes.
// Closing the window leaves the program a few seconds before the system
// ends it, enough for the machine to give the console back.
#include "pc/host/end_signals.h"

#include <windows.h>

#include <csignal>

namespace pc::host {

static struct {
  HANDLE wake = nullptr;  // manual-reset: stays set until DrainWake
  volatile LONG pending = 0;
  volatile LONG resizes = 0;
  bool installed = false;
} endSignals;

static BOOL WINAPI OnControl(DWORD type) {
  LONG sig = type == CTRL_C_EVENT || type == CTRL_BREAK_EVENT ? SIGINT : SIGTERM;
  InterlockedExchange(&endSignals.pending, sig);
  if (endSignals.wake) SetEvent(endSignals.wake);
  if (type == CTRL_CLOSE_EVENT || type == CTRL_LOGOFF_EVENT || type == CTRL_SHUTDOWN_EVENT) {
    // Returning ends the process at once: give the main thread its moment.
    Sleep(2000);
  }
  return TRUE;
}

void InstallEndSignals() {
  if (!endSignals.wake) endSignals.wake = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  InterlockedExchange(&endSignals.pending, 0);
  if (!endSignals.installed) SetConsoleCtrlHandler(OnControl, TRUE);
  endSignals.installed = true;
}

void RestoreEndSignals() {
  if (endSignals.installed) SetConsoleCtrlHandler(OnControl, FALSE);
  endSignals.installed = false;
}

int PendingEndSignal() { return static_cast<int>(endSignals.pending); }

WaitHandle WakeHandle() {
  return endSignals.wake ? reinterpret_cast<WaitHandle>(endSignals.wake) : kNoWaitHandle;
}

void DrainWake() {
  if (endSignals.wake) ResetEvent(endSignals.wake);
}

// The console reports a resize as an input event (console.cpp counts it).
void NoteConsoleResize() {
  InterlockedIncrement(&endSignals.resizes);
}

unsigned ResizeCount() { return static_cast<unsigned>(endSignals.resizes); }

}  // namespace pc::host
