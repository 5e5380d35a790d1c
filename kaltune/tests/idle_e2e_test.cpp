// kaltune waiting at its main screen in a real terminal: it wakes for its
// clock once a second instead of polling, and ends cleanly (terminal given
// back) on a signal that arrives while it sleeps.
#include <gtest/gtest.h>

#include "pc/testing/idle_program.h"

namespace {

TEST(KaltuneIdle, AtItsMainScreenWakesOnlyForItsClockAndEndsCleanlyOnASignal) {
  pc::testing::CheckIdleProgram("kaltune", "V2.08");
}

}  // namespace
