// A program run as a child process, as a script or a user would start it:
// standard input, output and error each from a file (or /dev/null), or all
// three on a fresh pseudo-terminal of 80 x 25 that the test reads. Also the
// two common shapes: a simulator started beside the test with its output
// in a log (StartLogged, StopChild), and a program run to its end with its
// output captured (RunChild).
//
// Every wait has a time limit, so a program that hangs fails the test
// instead of stopping it; KillChild ends what is left.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>
#include <vector>

namespace pc::testing {

struct ChildOptions {
  std::vector<std::string> command;      // the program and its arguments
  std::string workDir;                   // empty: the test's current folder
  // "NAME=value" added to the test's own (a later entry for the same name
  // wins); a bare "NAME" removes it.
  std::vector<std::string> environment;
  bool terminal = false;                 // all three on a pseudo-terminal
  // Where a stream goes instead: without a terminal, empty is /dev/null;
  // with one, a path given here replaces the terminal for that stream.
  std::string stdinPath, stdoutPath, stderrPath;
  // Without a terminal: both output streams into this one file instead,
  // appended or from empty.
  std::string logPath;
  bool appendLog = false;
};

struct Child {
  pid_t pid = -1;
  int terminal = -1;   // master side of the pseudo-terminal
  std::string output;  // what the program wrote to the terminal so far
};

bool StartChild(const ChildOptions& options, Child* child, std::string* error);

// Collects terminal output for up to timeoutMs, returning early once the
// output holds text (never early for an empty text).
bool ReadChildUntil(Child* child, std::string_view text, unsigned timeoutMs);

// Waits up to timeoutMs for the child to end; the status is its exit code,
// or 128 + the signal that ended it. Terminal output is collected meanwhile.
bool WaitChild(Child* child, unsigned timeoutMs, int* status);

// Sends a signal (the child goes on running until it acts on it).
void SignalChild(const Child& child, int sig);

// Ends the child with SIGKILL if it still runs and closes the terminal.
void KillChild(Child* child);

// Asks the child to end (SIGTERM), waits up to timeoutMs for it, then
// kills what is left. Nothing happens for a child that is not running.
void StopChild(Child* child, unsigned timeoutMs = 5000);

// Starts a helper (a simulator) with its output in options.logPath and
// waits up to readyMs for readyPath to appear (the link it makes); false
// with the reason when it does not.
bool StartLogged(const ChildOptions& options, const std::string& readyPath, unsigned readyMs, Child* child,
                 std::string* error);

// The processor time a process has used so far (user and system), in
// clock ticks; false (CpuTicks: 0) when it is not running.
bool ReadCpuTicks(pid_t pid, unsigned long* ticks);
unsigned long CpuTicks(pid_t pid);

struct ChildRun {
  int status = -1;         // exit code, 128 + signal, -1 when it did not end in time
  std::string out, err;    // what it wrote (empty for streams the options sent elsewhere)
  double seconds = 0;      // from start to end
};

// Runs a program to its end, at most timeoutMs (then it is killed).
// Standard output and error are captured unless the options name a file
// for them (which is then left unread: it may be a device such as
// /dev/full). False only when the program could not be started.
bool RunChild(ChildOptions options, unsigned timeoutMs, ChildRun* run, std::string* error);

}  // namespace pc::testing
