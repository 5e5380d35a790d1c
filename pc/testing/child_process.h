// A program run as a child process, as a script or a user would start it:
// standard input, output and error each from a file (or /dev/null), or all
// three on a fresh pseudo-terminal of 80 x 25 that the test reads.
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
  std::vector<std::string> environment;  // "NAME=value" added to the test's own
  bool terminal = false;                 // all three on a pseudo-terminal
  // Where a stream goes instead: without a terminal, empty is /dev/null;
  // with one, a path given here replaces the terminal for that stream.
  std::string stdinPath, stdoutPath, stderrPath;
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

}  // namespace pc::testing
