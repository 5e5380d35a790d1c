// Execution contexts that really switch stacks, for cooperative tasks.
//
// A program builds its own task ring on top (with its switch handler on
// software interrupt 7); this unit only makes and swaps the contexts. A new
// context starts in its entry procedure the first time it is switched to;
// the entry procedure must never return. It starts with interrupts
// enabled even when the switch handler disabled them. Stacks are at least
// kMinimumTaskStack bytes, whatever the program asks for, because a task's
// calls into the host (terminal, files) need more than a DOS stack. A guard
// page below each stack turns an overflow into a fault at once. A switch
// keeps the signal mask as it is (the tasks share it) and, on x86-64, makes
// no system call. All
// contexts of a ring are switched on one host thread; the main context is
// whatever stack calls SwitchTaskContext first.
#pragma once

#include <cstddef>

namespace pc {

constexpr size_t kMinimumTaskStack = 256 * 1024;

struct TaskContext;  // defined in each host's tasks.cpp

// The context of the code running now (the program's main stack).
TaskContext* MainTaskContext();

// A new context with its own stack. Null when memory runs out.
TaskContext* CreateTaskContext(size_t stackBytes, void (*entry)());

// Gives back a context's stack, for a program that starts its task ring
// again (a test or fuzz target running main many times in one process).
// False, and nothing done, for the main context, the running one, or one
// this unit did not make.
bool FreeTaskContext(TaskContext* task);

// Saves the running context in from and resumes to; returns when some
// context switches back to from. Does nothing when from is to.
void SwitchTaskContext(TaskContext* from, TaskContext* to);

}  // namespace pc
