#include "pc/clock.h"

#include <chrono>
#include <ctime>

#include "pc/host/file_system.h"
#include "pc/idle.h"
#include "pc/machine.h"

namespace pc {

static struct {
  bool virtualClock = false;
  int64_t virtualBase = 0;     // seconds, as a UTC calendar (no time zone, no DST)
  uint64_t virtualMs = 0;      // since the virtual clock was set
  std::chrono::steady_clock::time_point realStart = std::chrono::steady_clock::now();
  uint32_t lastTicks = 0;
  unsigned unchangedTickReads = 0;
} clock;

// Broken-down local time of the machine's clock, with milliseconds.
static void ClockNow(std::tm* tm, unsigned* ms) {
  if (clock.virtualClock) {
    time_t seconds = static_cast<time_t>(clock.virtualBase + static_cast<int64_t>(clock.virtualMs / 1000));
    host::UtcTime(seconds, tm);
    *ms = static_cast<unsigned>(clock.virtualMs % 1000);
    return;
  }
  auto now = std::chrono::system_clock::now();
  time_t seconds = std::chrono::system_clock::to_time_t(now);
  host::LocalTime(seconds, tm);
  auto sinceEpoch = now.time_since_epoch();
  *ms = static_cast<unsigned>(std::chrono::duration_cast<std::chrono::milliseconds>(sinceEpoch).count() % 1000);
}

constexpr uint64_t kMsPerDay = 86400000;

static uint64_t MsOfDayNow() {
  std::tm tm{};
  unsigned ms = 0;
  ClockNow(&tm, &ms);
  return (static_cast<uint64_t>(tm.tm_hour) * 3600 + tm.tm_min * 60 + tm.tm_sec) * 1000 + ms;
}

static uint32_t TickAt(uint64_t msOfDay) { return static_cast<uint32_t>(msOfDay * kTicksPerDay / kMsPerDay); }

static uint32_t TicksNow() { return TickAt(MsOfDayNow()); }

// The first millisecond of the day at which the counter reads tick.
static uint64_t TickStartMs(uint64_t tick) { return (tick * kMsPerDay + kTicksPerDay - 1) / kTicksPerDay; }

uint64_t MsUntilNextTick() {
  uint64_t now = MsOfDayNow();
  uint64_t next = TickStartMs(uint64_t{TickAt(now)} + 1);
  return next > now ? next - now : 1;
}

uint64_t MsUntilSecondTick() {
  uint64_t now = MsOfDayNow();
  uint64_t second = (now / 1000 + 1) * 1000;
  uint64_t tick = (second * kTicksPerDay + kMsPerDay - 1) / kMsPerDay;  // first tick starting at or after it
  uint64_t start = TickStartMs(tick);
  return start > now ? start - now : 1;
}

uint32_t PeekBiosTicks() {
  Service();
  return TicksNow();
}

uint32_t BiosTicks() {
  Service();
  NoteTicksWatched();
  uint32_t ticks = TicksNow();
  // A loop that does nothing but watch the counter is a wait: after a few
  // reads that saw no change, sleep until the next tick (returning at once
  // when a key or serial input arrives) instead of spinning. A virtual
  // clock moves on a millisecond at a time, so that a peer on a real
  // device gets the real time it needs to answer.
  if (ticks == clock.lastTicks) {
    if (++clock.unchangedTickReads >= 3) {
      if (ClockIsVirtual()) {
        DeviceWait(1);
      } else {
        WaitIdle();
      }
      ticks = TicksNow();
    }
  } else {
    clock.unchangedTickReads = 0;
  }
  clock.lastTicks = ticks;
  return ticks;
}

DosDate GetDate() {
  std::tm tm{};
  unsigned ms = 0;
  ClockNow(&tm, &ms);
  return DosDate{static_cast<uint16_t>(tm.tm_year + 1900), static_cast<uint8_t>(tm.tm_mon + 1),
                 static_cast<uint8_t>(tm.tm_mday), static_cast<uint8_t>(tm.tm_wday)};
}

DosTime GetTime() {
  NoteTimeOfDayRead();
  std::tm tm{};
  unsigned ms = 0;
  ClockNow(&tm, &ms);
  return DosTime{static_cast<uint8_t>(tm.tm_hour), static_cast<uint8_t>(tm.tm_min),
                 static_cast<uint8_t>(tm.tm_sec), static_cast<uint8_t>(ms / 10)};
}

uint64_t MachineMs() {
  if (clock.virtualClock) return clock.virtualMs;
  auto elapsed = std::chrono::steady_clock::now() - clock.realStart;
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(elapsed).count());
}

void Delay(unsigned ms) {
  if (clock.virtualClock) {
    Service();
    AdvanceClock(ms);
    Service();
    return;
  }
  SleepUntil(MachineMs() + ms);
}

void UseVirtualClock(uint16_t year, uint8_t month, uint8_t day, uint8_t hour, uint8_t minute,
                     uint8_t second) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mon = month - 1;
  tm.tm_mday = day;
  tm.tm_hour = hour;
  tm.tm_min = minute;
  tm.tm_sec = second;
  clock.virtualBase = static_cast<int64_t>(host::SecondsOfUtc(&tm));
  clock.virtualMs = 0;
  clock.virtualClock = true;
  clock.unchangedTickReads = 0;
}

void AdvanceClock(uint64_t ms) {
  if (clock.virtualClock) clock.virtualMs += ms;
}

bool ClockIsVirtual() { return clock.virtualClock; }

void UseRealClock() {
  clock.virtualClock = false;
  clock.realStart = std::chrono::steady_clock::now();
  clock.unchangedTickReads = 0;
}

}  // namespace pc
