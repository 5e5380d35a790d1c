/*
 * Turns SIGINT, SIGTERM, SIGHUP and SIGWINCH into a flag or a count plus a byte in a pipe, so that
 * a wait on file descriptors wakes when one arrives. The handlers leave the real work to ordinary
 * code, which looks at PendingEndSignal and ResizeCount and empties the pipe with DrainWake. The
 * pipe is made on the first install and stays open after a restore, so WakeHandle gives the same
 * descriptor through later installs.
 */
#include "pc/host/end_signals.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>

namespace pc::host {

static volatile sig_atomic_t pendingSignal = 0;
static volatile sig_atomic_t resizes = 0;

static struct {
  int pipeRead = -1;
  int pipeWrite = -1;
  bool installed = false;
  struct sigaction resizeBefore {};  // whoever handled SIGWINCH before us
} endSignals;

static void WakeWaits() {
  if (endSignals.pipeWrite < 0) return;
  int saved = errno;
  char byte = 1;
  // A full pipe already holds a wake-up.
  ssize_t ignored = write(endSignals.pipeWrite, &byte, 1);
  (void)ignored;
  // The handler may run between a failed call and its errno check; write must not change what that
  // code sees.
  errno = saved;
}

static void OnEndSignal(int sig) {
  pendingSignal = sig;
  WakeWaits();
}

static void OnResize(int sig, siginfo_t* info, void* context) {
  const struct sigaction& before = endSignals.resizeBefore;
  if (before.sa_flags & SA_SIGINFO) {
    if (before.sa_sigaction) before.sa_sigaction(sig, info, context);
  } else if (before.sa_handler != SIG_DFL && before.sa_handler != SIG_IGN && before.sa_handler) {
    before.sa_handler(sig);
  }
  resizes = resizes + 1;
  WakeWaits();
}

static bool MakePipe() {
  if (endSignals.pipeRead >= 0) return true;
  int ends[2];
  if (pipe2(ends, O_CLOEXEC | O_NONBLOCK) != 0) return false;
  endSignals.pipeRead = ends[0];
  endSignals.pipeWrite = ends[1];
  return true;
}

void InstallEndSignals() {
  MakePipe();
  pendingSignal = 0;
  struct sigaction action {};
  action.sa_handler = OnEndSignal;
  sigemptyset(&action.sa_mask);
  sigaction(SIGINT, &action, nullptr);
  sigaction(SIGTERM, &action, nullptr);
  sigaction(SIGHUP, &action, nullptr);
  // A second install without a restore must not save OnResize as the earlier handler, or it would
  // call itself without end.
  if (!endSignals.installed) {
    struct sigaction resize {};
    resize.sa_sigaction = OnResize;
    resize.sa_flags = SA_SIGINFO | SA_RESTART;
    sigemptyset(&resize.sa_mask);
    sigaction(SIGWINCH, &resize, &endSignals.resizeBefore);
  }
  endSignals.installed = true;
}

void RestoreEndSignals() {
  signal(SIGINT, SIG_DFL);
  signal(SIGTERM, SIG_DFL);
  signal(SIGHUP, SIG_DFL);
  if (endSignals.installed) sigaction(SIGWINCH, &endSignals.resizeBefore, nullptr);
  endSignals.installed = false;
}

int PendingEndSignal() { return pendingSignal; }

WaitHandle WakeHandle() { return endSignals.pipeRead >= 0 ? endSignals.pipeRead : kNoWaitHandle; }

void DrainWake() {
  if (endSignals.pipeRead < 0) return;
  char bytes[64];
  // Both ends are non-blocking, so an empty pipe ends the loop with EAGAIN.
  while (read(endSignals.pipeRead, bytes, sizeof bytes) > 0) {
  }
}

}  // namespace pc::host

namespace pc::host {
unsigned ResizeCount() { return static_cast<unsigned>(resizes); }
}  // namespace pc::host
