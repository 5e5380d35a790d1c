// The validated frequency dialog of a channel field: band, grid, clearing,
// keeping the default, and its three prompts.
#include <gtest/gtest.h>

#include "persprog/personality/frequency.h"
#include "persprog/personality/tests/personality_fixture.h"

using namespace persprog;
using namespace persprog_test;

namespace {

using FrequencyEntry = PersonalityScreen;

// Both band edges are accepted, and one grid step beyond them is refused. The grid depends on type
// and spacing together: with spacing '3', 150.00625 fits type '1' (6.25 kHz) but not type '3' (5
// kHz).
TEST_F(FrequencyEntry, RefusedAndAcceptedFrequencies) {
  struct Case {
    char type, spacing;
    const char* typed;
    bool accepted;
    const char* reprompt;  // row 23 after a refusal
  };
  const Case cases[] = {
      {'1', '3', "150.003125", false, "Wrong Spacing Re-Enter RX frequency "},
      {'1', '3', "150.00625", true, nullptr},
      {'1', '3', "131.99375", false, "Out of Range Re-Enter RX frequency "},
      {'1', '3', "174.00625", false, "Out of Range Re-Enter RX frequency "},
      {'1', '3', "174", true, nullptr},
      {'1', '3', "132", true, nullptr},
      {'3', '3', "150.00625", false, "Wrong Spacing Re-Enter RX frequency "},
      {'3', '3', "150.005", true, nullptr},
      {'0', '3', "88", true, nullptr},
      {'0', '3', "70.00625", false, "Wrong Spacing Re-Enter RX frequency "},
      {'0', '2', "70.01", true, nullptr},
      {'2', '1', "450.00625", true, nullptr},
      {'2', '1', "389.99375", false, "Out of Range Re-Enter RX frequency "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.type + " " + c.typed);
    StartJob(c.type, c.spacing);
    pc::ClearSoundLog();
    PushKeys({std::string("=") + c.typed, "Enter"});
    // A refusal keeps the dialog open for another try, so a refused case needs Esc to get out of
    // it.
    if (!c.accepted) PushKeys({"Esc"});
    double defaultMHz = 150;
    double f = EnterChannelFrequency("RX", 10, 5, defaultMHz);
    if (c.accepted) {
      EXPECT_FALSE(abortFlag);
      EXPECT_DOUBLE_EQ(f, std::stod(c.typed));
      EXPECT_DOUBLE_EQ(defaultMHz, f);  // typed digits become the default
      EXPECT_EQ(Beeps(), 0);
    } else {
      EXPECT_TRUE(abortFlag);
      EXPECT_EQ(pt::ScreenRow(23).substr(0, std::string(c.reprompt).size()), c.reprompt);
      EXPECT_EQ(Beeps(), 1);
      // A refused value must not become the default, or Enter alone would then accept it.
      EXPECT_DOUBLE_EQ(defaultMHz, 150);
    }
    EXPECT_FALSE(pt::KeysExhausted());
  }
}

// 13 lies below the band and 150.001 is 1 kHz off the grid, so each costs one beep before 160 is
// taken.
TEST_F(FrequencyEntry, RefusalsRepeatUntilAValueFits) {
  PushKeys({"=13", "Enter", "=150.001", "Enter", "=160", "Enter"});  // the 15 keys the BIOS holds
  double defaultMHz = 153;
  EXPECT_DOUBLE_EQ(EnterChannelFrequency("TX", 32, 6, defaultMHz), 160);
  EXPECT_EQ(Beeps(), 2);
  EXPECT_EQ(At(6, 32, 10), "160.000000");
  EXPECT_FALSE(abortFlag);
}

TEST_F(FrequencyEntry, ZeroClearsAndEnterKeepsTheDefault) {
  // No Enter follows: a typed 0 ends the dialog by itself.
  PushKeys({"=0"});
  double defaultMHz = 153;
  EXPECT_EQ(EnterChannelFrequency("RX", 10, 5, defaultMHz), 0);
  // A return of 0 means cleared only while abortFlag is false, so callers have to look at the flag
  // as well. The default survives the clearing and is offered again below.
  EXPECT_FALSE(abortFlag);
  EXPECT_EQ(At(5, 10, 10), std::string(10, ' '));
  EXPECT_EQ(defaultMHz, 153);

  PushKeys({"Enter"});
  EXPECT_EQ(EnterChannelFrequency("RX", 10, 5, defaultMHz), 153);
  EXPECT_EQ(At(5, 10, 10), "153.000000");

  // The default offered with Enter alone is not checked again.
  defaultMHz = 12.5;
  PushKeys({"Enter"});
  EXPECT_EQ(EnterChannelFrequency("TX", 32, 5, defaultMHz), 12.5);
  // The field is ten characters wide and right-aligned, so a frequency below 100 MHz starts with a
  // space.
  EXPECT_EQ(At(5, 32, 10), " 12.500000");
  EXPECT_EQ(Beeps(), 0);
}

TEST_F(FrequencyEntry, PromptNamesTheKindAndShowsTheBand) {
  StartJob('0', '3');
  double defaultMHz = 77;
  // Esc comes before any refusal, so row 23 still holds the first prompt when it is read below.
  PushKeys({"Esc"});
  EnterChannelFrequency("TX", 32, 5, defaultMHz);
  EXPECT_EQ(pt::ScreenRow(23).substr(0, 67),
            "Enter TX frequency <CR> to accept, 0 to clear  66.000000- 88.000000");
}

}  // namespace
