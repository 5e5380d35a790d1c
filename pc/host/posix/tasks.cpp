#include "pc/tasks.h"

#include <sys/mman.h>
#include <ucontext.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <new>

#include "pc/idle.h"
#include "pc/interrupts.h"

// GCC says AddressSanitizer with __SANITIZE_ADDRESS__, clang through
// __has_feature.
#if defined(__SANITIZE_ADDRESS__)
#define PC_TASKS_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define PC_TASKS_ASAN 1
#endif
#endif
#ifndef PC_TASKS_ASAN
#define PC_TASKS_ASAN 0
#endif
#if PC_TASKS_ASAN
#include <sanitizer/asan_interface.h>
#include <sanitizer/common_interface_defs.h>
#endif

// On x86-64 a switch saves and restores only what the calling convention
// says a call keeps (rbx, rbp, r12-r15, the stack pointer, the SSE and x87
// control words): the program's own tasks share one signal mask, so the
// system call that swapcontext makes for it on every switch is waste.
// Elsewhere swapcontext does the work.
#if defined(__x86_64__)
#define PC_TASKS_OWN_SWITCH 1
#else
#define PC_TASKS_OWN_SWITCH 0
#endif

#if PC_TASKS_OWN_SWITCH
// Pushes the kept registers on the running stack, stores the stack pointer
// in *save, loads load and pops the same set from there; the ret resumes
// the other context where it once called this (or, the first time, at its
// entry, see MakeContext).
extern "C" void PcSwitchStacks(void** save, void* load);
asm(R"(
  .text
  .globl PcSwitchStacks
  .hidden PcSwitchStacks
  .type PcSwitchStacks, @function
PcSwitchStacks:
  .cfi_startproc
  pushq %rbp
  pushq %rbx
  pushq %r12
  pushq %r13
  pushq %r14
  pushq %r15
  subq $16, %rsp
  stmxcsr 8(%rsp)
  fnstcw (%rsp)
  movq %rsp, (%rdi)
  movq %rsi, %rsp
  fldcw (%rsp)
  ldmxcsr 8(%rsp)
  addq $16, %rsp
  popq %r15
  popq %r14
  popq %r13
  popq %r12
  popq %rbx
  popq %rbp
  ret
  .cfi_endproc
  .size PcSwitchStacks, .-PcSwitchStacks
)");
#endif

namespace pc {

struct TaskContext {
#if PC_TASKS_OWN_SWITCH
  void* stackPointer;  // where PcSwitchStacks left the suspended context
#else
  ucontext_t context;
#endif
  void (*entry)();
  // The stack's usable range. For the main context it is learnt at the
  // first switch away from it (only the sanitizer needs it).
  const void* stackBottom;
  size_t stackBytes;
  void* fakeStack;  // the sanitizer's shadow frames while this context is suspended
  TaskContext* older;  // the context created before this one
  void* mapping;       // the stack with its guard page, as mapped
  size_t mappingBytes;
};

static struct {
  TaskContext main = {};
  TaskContext* running = nullptr;   // null until the first switch: the main context
  TaskContext* previous = nullptr;  // the context that switched to the running one
  TaskContext* newest = nullptr;    // every context made and not freed
} tasks;

TaskContext* MainTaskContext() { return &tasks.main; }

// Called on a context's own stack after a switch arrived there: tells the
// sanitizer the switch is complete and notes where the old stack lies, so a
// later switch back can announce it.
static void FinishSwitch(TaskContext* self) {
#if PC_TASKS_ASAN
  const void* bottom = nullptr;
  size_t bytes = 0;
  __sanitizer_finish_switch_fiber(self ? self->fakeStack : nullptr, &bottom, &bytes);
  if (tasks.previous) {
    tasks.previous->stackBottom = bottom;
    tasks.previous->stackBytes = bytes;
  }
#else
  (void)self;
#endif
}

static void TaskStart() {
  FinishSwitch(nullptr);
  // A fresh task starts as if interrupted just before its first
  // instruction with interrupts on, whatever the switcher had turned off.
  EnableInterrupts();
  tasks.running->entry();
  // Nothing to return to: the context that started us is still suspended
  // somewhere in the middle of its own work.
  fprintf(stderr, "pc: a task's entry procedure returned\n");
  abort();
}

#if PC_TASKS_OWN_SWITCH
// The frame PcSwitchStacks pops, laid out at the top of a fresh stack, so
// that the first switch to it returns into TaskStart as if TaskStart had
// been called (the stack 16-byte aligned before the call, a null return
// address and frame pointer ending every backtrace there).
struct InitialFrame {
  uint16_t x87Control;
  uint8_t pad[6];
  uint32_t sseControl;
  uint32_t pad2;
  uint64_t r15, r14, r13, r12, rbx, rbp;
  void (*resume)();
  uint64_t returnAddress;
};
static_assert(sizeof(InitialFrame) == 80);
constexpr uint16_t kX87ControlDefault = 0x037F;  // all exceptions masked, 64-bit precision, round to nearest
constexpr uint32_t kSseControlDefault = 0x1F80;  // all exceptions masked, round to nearest

static bool MakeContext(TaskContext* task, char* stack, size_t stackBytes, void (*entry)()) {
#if PC_TASKS_ASAN
  // The mapping may reuse the addresses of a stack given back earlier,
  // whose frames the sanitizer still has marked.
  __asan_unpoison_memory_region(stack, stackBytes);
#endif
  uintptr_t top = (reinterpret_cast<uintptr_t>(stack) + stackBytes) & ~uintptr_t{15};
  auto* frame = reinterpret_cast<InitialFrame*>(top - sizeof(InitialFrame));
  *frame = InitialFrame{};
  frame->x87Control = kX87ControlDefault;
  frame->sseControl = kSseControlDefault;
  frame->resume = TaskStart;
  task->stackPointer = frame;
  task->entry = entry;
  task->stackBottom = stack;
  task->stackBytes = stackBytes;
  return true;
}
#else
// getcontext returns twice in principle: kept apart so that no variable
// changed before it is read after it.
static bool MakeContext(TaskContext* task, char* stack, size_t stackBytes, void (*entry)()) {
  if (getcontext(&task->context) != 0) return false;
  task->context.uc_stack.ss_sp = stack;
  task->context.uc_stack.ss_size = stackBytes;
  task->context.uc_link = nullptr;
  task->entry = entry;
  task->stackBottom = stack;
  task->stackBytes = stackBytes;
  makecontext(&task->context, TaskStart, 0);
  return true;
}
#endif

TaskContext* CreateTaskContext(size_t stackBytes, void (*entry)()) {
  if (!entry) return nullptr;
  size_t page = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  if (stackBytes < kMinimumTaskStack) stackBytes = kMinimumTaskStack;
  stackBytes = (stackBytes + page - 1) / page * page;

  // One page below the stack stays inaccessible, so an overflow faults at
  // once instead of writing over whatever lies below.
  void* block = mmap(nullptr, stackBytes + page, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_STACK,
                     -1, 0);
  if (block == MAP_FAILED) return nullptr;
  if (mprotect(block, page, PROT_NONE) != 0) {
    munmap(block, stackBytes + page);
    return nullptr;
  }
  auto* task = new (std::nothrow) TaskContext{};
  if (!task) {
    munmap(block, stackBytes + page);
    return nullptr;
  }
  char* stack = static_cast<char*>(block) + page;
  if (!MakeContext(task, stack, stackBytes, entry)) {
    delete task;
    munmap(block, stackBytes + page);
    return nullptr;
  }
  task->mapping = block;
  task->mappingBytes = stackBytes + page;
  task->older = tasks.newest;
  tasks.newest = task;
  // The new task has not run yet, so the program is not idle: its first
  // pass may have something to show or to ask to be woken for.
  KeepAwake();
  return task;
}

bool FreeTaskContext(TaskContext* task) {
  if (!task || task == &tasks.main || task == tasks.running) return false;
  TaskContext** link = &tasks.newest;
  while (*link && *link != task) link = &(*link)->older;
  if (!*link) return false;
  *link = task->older;
  if (tasks.previous == task) tasks.previous = nullptr;
#if PC_TASKS_ASAN
  // Whatever is mapped here next must not inherit this stack's marks.
  size_t guard = static_cast<size_t>(sysconf(_SC_PAGESIZE));
  __asan_unpoison_memory_region(static_cast<char*>(task->mapping) + guard, task->mappingBytes - guard);
#endif
  munmap(task->mapping, task->mappingBytes);
  delete task;
  return true;
}

void SwitchTaskContext(TaskContext* from, TaskContext* to) {
  if (from == to || !from || !to) return;
  tasks.previous = from;
  tasks.running = to;
#if PC_TASKS_ASAN
  __sanitizer_start_switch_fiber(&from->fakeStack, to->stackBottom, to->stackBytes);
#endif
#if PC_TASKS_OWN_SWITCH
  PcSwitchStacks(&from->stackPointer, to->stackPointer);
#else
  swapcontext(&from->context, &to->context);
#endif
  FinishSwitch(from);
}

}  // namespace pc
