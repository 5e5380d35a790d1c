// What an idle sleep of the pc layer wakes on, and until when.
//
// The machine, the UART model and the printer model name the host objects
// that can end a sleep (standard input, a serial device, a printer pipe,
// the wake-up of end_signals.h) in a WaitSet, each with what to wake on,
// and sleep on the set with a time limit. The set says nothing about how a
// host waits: on POSIX a handle is a file descriptor and the wait is
// poll(); another host keeps its own handles in the same field.
//
// What callers may rely on:
//   - WaitOnSet returns when an entry is ready as asked, or gone (hung up,
//     in error: a wait on it would not block), or when the time is up, or
//     when a signal cut it short; it fills each entry's ready bits.
//   - An entry whose handle is kNoWaitHandle is never added.
#pragma once

#include <cstdint>

namespace pc::host {

using WaitHandle = intptr_t;  // POSIX: a file descriptor
constexpr WaitHandle kNoWaitHandle = -1;

// What to wake on (WaitEntry::wakeOn) and what was found (WaitEntry::ready).
constexpr uint8_t kWaitInput = 0x01;   // something can be read
constexpr uint8_t kWaitOutput = 0x02;  // something can be written
constexpr uint8_t kWaitGone = 0x04;    // ready only: hung up or in error

struct WaitEntry {
  WaitHandle handle;
  uint8_t wakeOn;
  uint8_t ready;
};

constexpr int kMaxWaitEntries = 16;
constexpr int kWaitForever = -1;

struct WaitSet {
  WaitEntry entries[kMaxWaitEntries];
  int count = 0;
};

// False when the handle is none, nothing is asked, or the set is full.
bool AddWait(WaitSet* set, WaitHandle handle, uint8_t wakeOn);

// Sleeps until an entry is ready, timeoutMs passed (kWaitForever: no limit)
// or a signal came. The number of ready entries; 0 on time-out; -1 when a
// signal cut the wait short (or the host could not wait).
int WaitOnSet(WaitSet* set, int timeoutMs);

// The ready bits the last wait found for handle (0 when it is not in the set).
uint8_t WaitReadiness(const WaitSet& set, WaitHandle handle);

// Sleeps ms on the real clock, with nothing to wake on.
void SleepMs(unsigned ms);

}  // namespace pc::host
