/*
 * Keeps a table of handlers and an enabled flag; SoftwareInterrupt calls through the table even
 * while the flag is clear.
 */
#include "pc/interrupts.h"

#include <array>

namespace pc {

static struct {
  // One entry for each uint8_t value, so indexing needs no range check.
  std::array<InterruptHandler, 256> vectors{};
  bool enabled = true;
} interrupts;

InterruptHandler GetIntVec(uint8_t vector) { return interrupts.vectors[vector]; }

void SetIntVec(uint8_t vector, InterruptHandler handler) { interrupts.vectors[vector] = handler; }

void DisableInterrupts() { interrupts.enabled = false; }

void EnableInterrupts() { interrupts.enabled = true; }

bool InterruptsEnabled() { return interrupts.enabled; }

void SoftwareInterrupt(uint8_t vector) {
  // Read once, so the null test and the call use the same pointer.
  InterruptHandler handler = interrupts.vectors[vector];
  if (handler) handler();
}

void ResetInterrupts() {
  interrupts.vectors.fill(nullptr);
  interrupts.enabled = true;
}

}  // namespace pc
