// Interrupt vectors, the interrupt flag and software interrupts.
//
// A handler is a plain function; it runs on the program's own stack at the
// next point where the program touches the machine (see machine.h), never
// in the middle of a statement. IRQ n of the 8259 uses vector 08h + n, so
// COM1's IRQ 4 is vector 0Ch and COM2's IRQ 3 is vector 0Bh.
#pragma once

#include <cstdint>

namespace pc {

using InterruptHandler = void (*)();

constexpr uint8_t kYieldVector = 0x07;
constexpr uint8_t kIrqBaseVector = 0x08;
constexpr uint8_t kCom2Vector = 0x0B;  // IRQ 3
constexpr uint8_t kCom1Vector = 0x0C;  // IRQ 4

// DOS functions 35h and 25h. A vector nobody set is null: a software
// interrupt through it does nothing, an IRQ through it is dropped with EOI.
InterruptHandler GetIntVec(uint8_t vector);
void SetIntVec(uint8_t vector, InterruptHandler handler);

// CLI and STI. Hardware interrupts wait while the flag is clear.
void DisableInterrupts();
void EnableInterrupts();
bool InterruptsEnabled();

// INT n: calls the handler of vector n at once.
void SoftwareInterrupt(uint8_t vector);

// Clears every vector and sets the interrupt flag.
void ResetInterrupts();

}  // namespace pc
