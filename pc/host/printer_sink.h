// Host printer sinks: where the bytes of a parallel port go.
//
// Sink n (0 = LPT1, 1 = LPT2, 2 = LPT3) is named by the environment
// variable LPT1, LPT2 or LPT3, read at its first use after
// ClosePrinterSinks:
//   PATH       the bytes are appended to the file (created when missing)
//   |COMMAND   the bytes are piped into /bin/sh -c COMMAND; the command's
//              own output is discarded (redirect it in the command to keep it)
//   unset or empty: no printer attached.
//
// What callers may rely on:
//   - A sink opens at its first write, not before; every byte written has
//     reached the file (or the pipe) when the call returns.
//   - Nothing here blocks longer than the wait the caller allows: a pipe
//     whose reader is slow reports full instead. A signal that ends the
//     program (end_signals.h) ends such a wait at once.
//   - A failure (cannot open, disk full, the command ended, a reader that
//     takes nothing for the whole allowed wait) never ends the program: the
//     sink reports failed until ClosePrinterSinks.
//   - ClosePrinterSinks closes pipes and waits a moment (kCommandExitWaitMs)
//     for their commands to finish, so what a quick one writes is complete
//     afterwards; a command that takes longer (a print job still going to
//     a spooler) is left to finish on its own, so a program that ends is
//     never held up by it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "pc/host/wait_set.h"

namespace pc::host {

constexpr int kPrinterSinkCount = 3;

// How long closing a pipe waits for its command to end.
constexpr unsigned kCommandExitWaitMs = 250;

enum class PrinterSinkState : uint8_t {
  absent,  // no sink named
  ready,   // takes bytes now (or will open at the first one)
  full,    // a pipe whose reader has not made room yet
  failed,  // cannot take bytes any more
};

// The state as of now. For a file not opened yet, checks that it could be.
// A command that has ended counts as failed.
PrinterSinkState QueryPrinterSink(int sink);

// What the sink's variable holds (a path, or "|command"; empty when it is
// not set) and, once it failed, why, in the host's words.
struct PrinterSinkInfo {
  std::string value;
  std::string failure;
  bool opened = false;  // it was open (took bytes) since it was named
};
PrinterSinkInfo DescribePrinterSink(int sink);

// Opens the sink now instead of at its first byte, so a program can tell
// whether it can print before it starts; a sink that failed earlier is
// closed and named anew first. Returns the state after it.
PrinterSinkState OpenPrinterSink(int sink);

// Writes count bytes, waiting at most waitMs in all for a pipe's reader to
// make room. Returns the number of bytes taken.
size_t WritePrinterSink(int sink, const uint8_t* bytes, size_t count, unsigned waitMs);

// Closes every sink and forgets the names (the next use reads them again).
void ClosePrinterSinks();

// For the machine's idle sleep: a sink last found full (by a query or a
// write that could not wait) is waited on until its reader makes room, so
// a spooler waiting for a busy printer sleeps and goes on at once.
// AddPrinterWaits adds those sinks to the set; FinishPrinterWaits takes
// what the wait found for them.
void AddPrinterWaits(WaitSet* set);
void FinishPrinterWaits(const WaitSet& set);

}  // namespace pc::host
