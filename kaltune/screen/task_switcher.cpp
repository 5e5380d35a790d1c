#include "kaltune/screen/task_switcher.h"

#include <cstdio>
#include <cstdlib>
#include <memory>
#include <vector>

#include "pc/interrupts.h"
#include "pc/tasks.h"

namespace kaltune {

namespace {

struct TaskRecord {
  TaskRecord* next = nullptr;  // the following task in the ring
  pc::TaskContext* context = nullptr;  // stack and registers while not running
  TaskProcedure procedure = nullptr;
};

struct {
  TaskRecord mainTask;  // the program on its own stack
  TaskRecord* current = nullptr;
  TaskRecord* last = nullptr;  // new tasks go after it, in front of the first
  pc::InterruptHandler savedVector = nullptr;
  bool vectorTaken = false;
  std::vector<std::unique_ptr<TaskRecord>> records;  // tasks are never removed
} ts;

// The interrupt 7 handler.
void SwitchHandler() {
  pc::DisableInterrupts();
  TaskRecord* from = ts.current;
  ts.current = from->next;
  if (ts.current != from) pc::SwitchTaskContext(from->context, ts.current->context);
  pc::EnableInterrupts();
}

// First code of every started task, on its own stack.
void TaskEntry() {
  ts.current->procedure();
  for (;;) Yield();
}

}  // namespace

void InitTasks() {
  // Tasks of an earlier start (tests run the program many times in one
  // process) are never switched to again: their stacks go back.
  for (std::unique_ptr<TaskRecord>& record : ts.records) pc::FreeTaskContext(record->context);
  ts.records.clear();
  ts.mainTask.next = &ts.mainTask;
  ts.mainTask.context = pc::MainTaskContext();
  ts.current = ts.last = &ts.mainTask;
  if (!ts.vectorTaken) ts.savedVector = pc::GetIntVec(pc::kYieldVector);
  ts.vectorTaken = true;
  pc::SetIntVec(pc::kYieldVector, SwitchHandler);
}

void StartTask(size_t stackBytes, TaskProcedure procedure) {
  pc::DisableInterrupts();
  auto record = std::make_unique<TaskRecord>();
  record->procedure = procedure;
  record->context = pc::CreateTaskContext(stackBytes, TaskEntry);
  if (record->context == nullptr) {
    fprintf(stderr, "kaltune: out of memory for a task stack\n");
    exit(1);
  }
  record->next = ts.last->next;
  ts.last->next = record.get();
  ts.last = record.get();
  ts.records.push_back(std::move(record));
  pc::EnableInterrupts();
}

void Yield() { pc::SoftwareInterrupt(pc::kYieldVector); }

void RestoreYieldVector() {
  if (!ts.vectorTaken) return;
  pc::SetIntVec(pc::kYieldVector, ts.savedVector);
  ts.vectorTaken = false;
}

}  // namespace kaltune
