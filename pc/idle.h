// When the program may sleep, and until when.
//
// A program written for DOS waits by polling: the keyboard, the tick
// counter, a status register. The machine turns a poll that finds nothing
// into a sleep in the host (machine.h, WaitIdle) that lasts until a key, a
// serial byte, a printer that makes room, a signal, or the first moment the
// program could see something change. This unit keeps the list of those
// moments and whether the program has work pending:
//   - a tick the program watches: after BiosTicks (clock.h), until the next
//     sleep, the sleep ends by the next tick;
//   - the time of day: for 1.5 s after GetTime, a sleep ends by the first
//     tick at or after the next whole second (the DOS clock steps at ticks,
//     and a program that looks at the time once a tick sees it then);
//   - a moment the program names itself with WakeBy (a time-out counted in
//     milliseconds, a hint that comes after some seconds);
//   - work pending: each KeepAwake (the pc layer calls it for every byte
//     sent or taken at a serial port and every byte a printer took) lets
//     one later idle poll only look instead of sleeping, and so does a key
//     taken (NoteKeyTaken, once), so a
//     transfer or a spooler with a ready printer never waits on a sleep. It
//     counts: a burst of bytes that an interrupt handler moved into the
//     program's own buffer at once is worked off one poll a byte.
// Nothing here sleeps; times are the machine's (MachineMs).
#pragma once

#include <cstdint>

namespace pc {

constexpr uint64_t kNoDueMoment = UINT64_MAX;

// The program will look again at machine time ms: an idle sleep ends by
// then. Kept until that moment has passed; several may be pending. A moment
// already passed is ignored.
void WakeBy(uint64_t machineMs);

// The program has one more piece of work it will do (a byte moved): one
// more idle poll must not sleep.
void KeepAwake();

// A key was taken: the program will act on it, so the next idle poll only
// looks (once, however many keys came).
void NoteKeyTaken();

// For the pc layer: the program read the tick counter / the time of day.
void NoteTicksWatched();
void NoteTimeOfDayRead();

// For the machine: true, and one piece of work taken off, while any
// KeepAwake is not yet worked off; true once after NoteKeyTaken.
bool TakeKeepAwake();
bool TakeKeyTaken();

// The earliest moment an idle sleep that starts at machine time now must
// end, or kNoDueMoment when nothing is due (a key or a byte will end it).
// A moment already passed gives now.
uint64_t NextDueMoment(uint64_t now);

// For the machine: a sleep has ended; the watches that last only until the
// next sleep start again.
void NoteSlept();

// Forgets every moment and watch (machine start, tests).
void ResetIdle();

}  // namespace pc
