/*
 * Plays short speaker tones; each call blocks for its delays and returns with the speaker off.
 */
#include "persprog/screenkit/sounds.h"

#include "pc/crt.h"

namespace persprog {

void ErrorBeep() {
  pc::crt::Sound(200);
  pc::crt::Delay(50);
  pc::crt::NoSound();
}

void AttentionChime() {
  for (unsigned hz : {813u, 1083u, 1354u}) {
    pc::crt::Sound(hz);
    pc::crt::Delay(50);
  }
  pc::crt::NoSound();
}

}  // namespace persprog
