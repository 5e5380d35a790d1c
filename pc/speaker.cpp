/*
 * Logs each Sound and NoSound call and keeps the current tone, which decides when the host bell
 * rings.
 */
#include "pc/speaker.h"

#include "pc/clock.h"
#include "pc/machine.h"

namespace pc {

void RingHostBell();  // machine.cpp

static struct {
  std::vector<SoundEvent> log;
  unsigned hz = 0;
} speaker;

void Sound(unsigned hz) {
  speaker.log.push_back(SoundEvent{MachineMs(), hz});
  // Rings only on leaving silence: from silence, Sound(440) then Sound(880) logs two events but
  // rings once.
  if (hz != 0 && speaker.hz == 0) RingHostBell();
  speaker.hz = hz;
}

void NoSound() {
  speaker.log.push_back(SoundEvent{MachineMs(), 0});
  speaker.hz = 0;
}

const std::vector<SoundEvent>& SoundLog() { return speaker.log; }

void ClearSoundLog() {
  speaker.log.clear();
  speaker.hz = 0;
}

}  // namespace pc
