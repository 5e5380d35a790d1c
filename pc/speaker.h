// The PC speaker, as the run-time library's Sound and NoSound drive it.
// Every change is recorded with the machine time so tests can check
// frequencies and durations; on the host a tone rings the terminal bell.
#pragma once

#include <cstdint>
#include <vector>

namespace pc {

struct SoundEvent {
  uint64_t atMs;  // MachineMs() when the speaker changed
  unsigned hz;    // 0 = silent
};

void Sound(unsigned hz);
void NoSound();

const std::vector<SoundEvent>& SoundLog();
void ClearSoundLog();

}  // namespace pc
