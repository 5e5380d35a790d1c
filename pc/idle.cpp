#include "pc/idle.h"

#include <array>

#include "pc/clock.h"

namespace pc {

// How long a read of the time of day keeps the program's clock watched: a
// program that shows the time reads it at least once a second.
constexpr uint64_t kTimeOfDayWatchMs = 1500;
constexpr int kMaxDueMoments = 8;
// Work counted ahead: as many bytes as a receive queue holds.
constexpr uint32_t kMostPendingWork = 16384;

static struct {
  std::array<uint64_t, kMaxDueMoments> moments{};
  int momentCount = 0;
  uint32_t pendingWork = 0;
  bool keyTaken = false;
  bool ticksWatched = false;
  bool timeOfDayRead = false;
  uint64_t timeOfDayReadMs = 0;
} idle;

void WakeBy(uint64_t machineMs) {
  // A moment already passed asks for nothing: the program is awake now.
  if (machineMs <= MachineMs()) return;
  for (int i = 0; i < idle.momentCount; ++i)
    if (idle.moments[i] == machineMs) return;
  if (idle.momentCount < kMaxDueMoments) {
    idle.moments[idle.momentCount++] = machineMs;
    return;
  }
  // Full: the latest moment gives way to an earlier one; waking early is
  // harmless, waking late is not.
  int latest = 0;
  for (int i = 1; i < idle.momentCount; ++i)
    if (idle.moments[i] > idle.moments[latest]) latest = i;
  if (machineMs < idle.moments[latest]) idle.moments[latest] = machineMs;
}

void KeepAwake() {
  if (idle.pendingWork < kMostPendingWork) ++idle.pendingWork;
}

void NoteTicksWatched() { idle.ticksWatched = true; }

void NoteTimeOfDayRead() {
  idle.timeOfDayRead = true;
  idle.timeOfDayReadMs = MachineMs();
}

void NoteKeyTaken() { idle.keyTaken = true; }

bool TakeKeyTaken() {
  bool taken = idle.keyTaken;
  idle.keyTaken = false;
  return taken;
}

bool TakeKeepAwake() {
  if (idle.pendingWork == 0) return false;
  --idle.pendingWork;
  return true;
}

static void DropPassedMoments(uint64_t now) {
  int kept = 0;
  for (int i = 0; i < idle.momentCount; ++i)
    if (idle.moments[i] > now) idle.moments[kept++] = idle.moments[i];
  idle.momentCount = kept;
}

uint64_t NextDueMoment(uint64_t now) {
  uint64_t due = kNoDueMoment;
  for (int i = 0; i < idle.momentCount; ++i)
    if (idle.moments[i] < due) due = idle.moments[i];
  if (due <= now) return now;
  if (idle.ticksWatched) {
    uint64_t tick = now + MsUntilNextTick();
    if (tick < due) due = tick;
  }
  if (idle.timeOfDayRead && now - idle.timeOfDayReadMs <= kTimeOfDayWatchMs) {
    uint64_t second = now + MsUntilSecondTick();
    if (second < due) due = second;
  }
  return due;
}

void NoteSlept() {
  idle.ticksWatched = false;
  DropPassedMoments(MachineMs());
}

void ResetIdle() { idle = {}; }

}  // namespace pc
