// persprog waiting at its main menu in a real terminal: it sleeps until a
// key comes instead of polling, and ends cleanly (terminal given back) on a
// signal that arrives while it sleeps.
#include <gtest/gtest.h>

#include "pc/testing/idle_program.h"

namespace {

TEST(PersprogIdle, AtItsMainMenuSleepsUntilAKeyAndEndsCleanlyOnASignal) {
  pc::testing::CheckIdleProgram("persprog", "Set up Programming Parameters");
}

}  // namespace
