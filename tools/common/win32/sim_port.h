// The Windows side of a simulator's line: what SimLine::port holds. Any
// handle opened for overlapped I/O can be served (a COM port, or a pipe in
// a test); only a COM port tells how many bytes wait behind the first.
#pragma once

#include <windows.h>

#include "tools/common/sim_line.h"

struct SimPort {
  HANDLE handle = INVALID_HANDLE_VALUE;
  bool comPort = false;
  DCB saved{};  // a COM port's settings before, given back at close
  LineFormat format{};
  OVERLAPPED read{};
  bool readPending = false;
  uint8_t first = 0;  // the pending read's byte
  OVERLAPPED write{};
};

// Serves the handle on the line, which owns it from now on (CloseLine).
void AdoptPortHandle(SimLine* line, HANDLE handle, const LineFormat& format);
