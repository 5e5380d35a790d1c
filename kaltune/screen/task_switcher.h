// Cooperative tasks: the main program and background tasks in a ring, each
// on its own stack, switched only at Yield.
//
// Yield goes through software interrupt 7, whose old vector InitTasks keeps
// and RestoreYieldVector gives back; after that Yield does nothing and the
// background tasks never run again. With the main task and one background
// task, every Yield of the main task runs exactly one pass of the
// background task (up to its own Yield). Nothing is locked: between two
// Yields a task has the machine to itself.
#pragma once

#include <cstddef>

namespace kaltune {

using TaskProcedure = void (*)();

// The running program becomes the only task (the stacks of tasks started
// before go back); vector 7 points at the switch.
void InitTasks();

// Adds a task that starts in procedure at the first switch to it. The
// procedure should never return; one that does just yields from then on.
void StartTask(size_t stackBytes, TaskProcedure procedure);

// Runs the other tasks of the ring in turn; returns when it comes back here.
void Yield();

// Puts back the vector 7 found by InitTasks (at shutdown).
void RestoreYieldVector();

}  // namespace kaltune
