// Time: the BIOS tick counter (0040:006C, 18.2 Hz since midnight), DOS date
// and time, and the run-time library's Delay.
//
// The clock is real (host wall clock) or virtual (tests): a virtual clock
// starts at a chosen date and time and moves only when the program waits,
// so the programs' pauses cost no real time.
#pragma once

#include <cstdint>

namespace pc {

constexpr uint32_t kTicksPerDay = 0x1800B0;  // the BIOS's count at midnight

struct DosDate {
  uint16_t year;
  uint8_t month;      // 1..12
  uint8_t day;        // 1..31
  uint8_t dayOfWeek;  // 0 = Sunday
};

struct DosTime {
  uint8_t hour, minute, second, hundredths;
};

// The dword at 0040:006C: ticks since midnight. The program is taken to
// watch the counter: an idle sleep before its next read ends by the next
// tick (idle.h), and a run of reads that see no change is itself a wait
// (it sleeps until the next tick, a key or a serial byte).
uint32_t BiosTicks();

// The same counter for a loop that only paces itself by it and does not
// wait for it to change (kaltune's background pass): the read does not ask
// for a wake at the next tick.
uint32_t PeekBiosTicks();

// Milliseconds from now until the tick counter next changes, and until the
// first tick at or after the next whole second of the time of day (at
// least 1).
uint64_t MsUntilNextTick();
uint64_t MsUntilSecondTick();

// DOS functions 2Ah and 2Ch. Reading the time marks the clock as watched
// (idle.h): idle sleeps end when the second changes.
DosDate GetDate();
DosTime GetTime();

// Pauses ms milliseconds (the screen is refreshed, interrupts delivered).
void Delay(unsigned ms);

// Milliseconds since the machine started, on the machine's clock.
uint64_t MachineMs();

// Selects a virtual clock set to the given local date and time.
void UseVirtualClock(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                     uint8_t second);
// Moves a virtual clock on; ignored for the real clock.
void AdvanceClock(uint64_t ms);
bool ClockIsVirtual();

// Back to the real clock.
void UseRealClock();

}  // namespace pc
