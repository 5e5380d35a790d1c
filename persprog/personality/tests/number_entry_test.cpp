// Whole-number and decimal entry on the screen line: limits, leading
// zeros, signs, entry errors, key-count limits, Esc.
#include <gtest/gtest.h>

#include "persprog/personality/number_entry.h"
#include "persprog/personality/tests/personality_fixture.h"

using namespace persprog;
using namespace persprog_test;

namespace {

using NumberEntry = PersonalityScreen;

// Text after "=" is typed character by character, and other strings name a single key. An entry
// error waits for one key before the field restarts, which is why those scripts hold an extra
// Enter or blank.
TEST_F(NumberEntry, IntegerEntryLimitsZerosAndSigns) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    int length;
    char sign;
    int16_t limit;
    int16_t result;
    int beeps;
    bool aborted;
  };
  // A digit that takes the value over the limit beeps and empties the field, so 17 against 16
  // leaves nothing and the following 5 is the whole answer. A minus may stand anywhere and is
  // applied to the finished number. With length 2 the third key ends the field without Enter.
  const Case cases[] = {
      {"16 is the limit", {"=16", "Enter"}, 2, 'N', 16, 16, 0, false},
      {"17 restarts at the 7", {"=17", "=5", "Enter"}, 2, 'N', 16, 5, 1, false},
      {"leading 0 restarts", {"=0", "=3", "Enter"}, 2, 'N', 16, 3, 1, false},
      {"Enter alone is 0", {"Enter"}, 2, 'N', 16, 0, 0, false},
      {"no sign allowed", {"=-", "Enter", "=4", "Enter"}, 2, 'N', 16, 4, 1, false},
      {"letter is an entry error", {"=1x", "Space", "=12", "Enter"}, 2, 'N', 16, 12, 1, false},
      {"extended key is one error", {"Left", "Enter", "=9", "Enter"}, 2, 'N', 16, 9, 1, false},
      {"minus between digits", {"=1-2", "Enter"}, 3, ' ', 99, -12, 0, false},
      {"minus after the digits", {"=7-", "Enter"}, 3, ' ', 99, -7, 0, false},
      {"second minus", {"=-5-", "Enter", "=5", "Enter"}, 3, ' ', 99, 5, 1, false},
      {"more keys than the field ends it", {"=123"}, 2, 'N', 999, 123, 0, false},
      {"Esc", {"=1", "Esc"}, 2, 'N', 16, 0, 0, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::ClearSoundLog();
    abortFlag = false;
    std::vector<std::string> keys;
    for (const std::string& k : c.keys) keys.push_back(k == "Space" ? "= " : k);
    PushKeys(keys);
    int16_t value = IntegerEntry("Number ", 1, 23, c.length, c.sign, c.limit);
    EXPECT_EQ(abortFlag, c.aborted);
    // After Esc the returned number has no meaning, so only abortFlag is checked.
    if (!c.aborted) {
      EXPECT_EQ(value, c.result);
    }
    EXPECT_EQ(Beeps(), c.beeps);
    // An empty script answers with Esc. This check shows that the entry asked for no more keys
    // than the case supplies.
    EXPECT_FALSE(pt::KeysExhausted());
  }
}

// Each part lets the script run out on purpose, so that the final Esc leaves the restarted field
// on the screen for inspection.
TEST_F(NumberEntry, IntegerFieldShowsPromptUnderscoresAndErrorText) {
  pc::crt::GotoXY(1, 23);
  pc::crt::Write("old text on the line");
  PushKeys({"=17"});
  IntegerEntry("Channel ", 1, 23, 2, 'N', 16);  // then Esc from the empty script
  // After the beep the field is shown again with underscores.
  EXPECT_EQ(At(23, 1, 11), "Channel __ ");
  EXPECT_EQ(pt::ScreenRow(23).find("text"), std::string::npos);
  EXPECT_EQ(pt::AttrAt(23, 1), 0x0E);  // yellow on black
  EXPECT_EQ(pc::crt::TextAttr, 0x70);  // Esc leaves black on grey

  // Stopping and setting up again gives the next part a fresh start, sound log included: the
  // single beep counted below is its own.
  pt::StopHeadless();
  SetUp();
  PushKeys({"=x"});
  IntegerEntry("Channel ", 1, 23, 2, 'N', 16);  // Esc answers the error, then ends it
  EXPECT_EQ(At(23, 1, 11), "Channel    ");  // restarted with blanks, not underscores
  EXPECT_EQ(Beeps(), 1);

  pt::StopHeadless();
  SetUp();
  PushKeys({"=x"});
  IntegerEntry(" Channel ", 1, 23, 2, 'N', 16);
  // A prompt that starts with a blank is not written again after the error.
  EXPECT_EQ(pt::ScreenRow(23).find("ENTRY ERROR"), std::string::npos);
  EXPECT_EQ(pt::ScreenRow(23).find("Channel"), std::string::npos);

  pt::StopHeadless();
  SetUp();
  PushKeys({"=5", "Enter"});
  IntegerEntry("Channel ", 1, 23, 2, 'N', 16);
  // Leaving with Enter restores the base colours, unlike Esc above.
  EXPECT_EQ(pc::crt::TextAttr, BaseAttr);
}

TEST_F(NumberEntry, LongEntryCatchesTheTenthNineInsteadOfWrappingAround) {
  struct Case {
    const char* typed;
    int32_t result;
    int beeps;
  };
  // In 32 bits 9999999999 would wrap to 1410065407, which is below the limit and would pass, and
  // 2147483648 would turn negative. The overflow must be caught before the digit is added. The 0
  // expected in these cases comes from Enter on the emptied field.
  const Case cases[] = {
      {"9999999999", 0, 1},          // the tenth nine beeps and restarts
      {"2147483647", 2147483647, 0},
      {"2147483648", 0, 1},
      {"999999999", 999999999, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    pc::ClearSoundLog();
    abortFlag = false;
    PushKeys({std::string("=") + c.typed, "Enter"});
    EXPECT_EQ(LongEntry("Enter Radio Serial No ", 1, 23, 10, 'N', 2147483647), c.result);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_FALSE(abortFlag);
  }
}

// The width goes in as the field size and comes back as the number of digits before the point,
// sign not counted. That tells Enter alone (value 0, width 0) from a typed 0 (value 0, width 1).
TEST_F(NumberEntry, RealEntryDigitsPointsSignsAndTheZeroThatClears) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    double result;
    int integerDigits;
    int beeps;
  };
  // The range 66 to 88 is only displayed, not enforced: 150.00625 and 7 are both accepted. The
  // last script has thirteen characters, of which the first twelve make 123.45678901 and the final
  // 2 stays unread.
  const Case cases[] = {
      {"frequency", {"=150.00625", "Enter"}, 150.00625, 3, 0},
      {"Enter alone", {"Enter"}, 0, 0, 0},
      {"0 ends at once", {"=0"}, 0, 1, 0},
      {"point then 0 ends at once", {"=.0"}, 0, 0, 0},
      {"negative", {"=-12.5", "Enter"}, -12.5, 2, 0},
      {"second point", {"=1.2.", "Enter", "=7", "Enter"}, 7, 1, 1},
      {"second minus", {"=-1-", "Enter", "=8", "Enter"}, 8, 1, 1},
      {"letter", {"=15k", "Enter", "=66", "Enter"}, 66, 2, 1},
      {"the twelfth key ends the field", {"=123.456789012"}, 123.45678901, 3, 0},  // last: a key is left
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    pc::ClearSoundLog();
    abortFlag = false;
    PushKeys(c.keys);
    int width = 10;
    // Enter alone returns 0 and not the default of 77, so the caller has to supply the default
    // itself.
    double value = RealEntry("Enter ", width, 77, 10, 5, 6, 66, 88);
    EXPECT_FALSE(abortFlag);
    EXPECT_DOUBLE_EQ(value, c.result);
    EXPECT_EQ(width, c.integerDigits);
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_FALSE(pt::KeysExhausted());
  }
}

TEST_F(NumberEntry, RealEntryShowsRangeAndDefault) {
  PushKeys({"Esc"});
  int width = 10;
  RealEntry("Enter RX frequency <CR> to accept, 0 to clear ", width, 77, 10, 5, 6, 66, 88);
  EXPECT_TRUE(abortFlag);
  // The prompt takes 46 characters, and the two limits, each ten wide with six decimals, and the
  // dash take 21, together 67.
  EXPECT_EQ(pt::ScreenRow(23).substr(0, 67),
            "Enter RX frequency <CR> to accept, 0 to clear  66.000000- 88.000000");
  EXPECT_EQ(At(5, 10, 10), " 77.000000");
  EXPECT_EQ(pt::AttrAt(5, 10), 0x0E);
  EXPECT_EQ(pc::crt::TextAttr, 0x70);
}

TEST_F(NumberEntry, RealEntryErrorRestartsTheField) {
  // Enter answers the error message; the Esc of the empty script then ends the restarted field.
  PushKeys({"=1x", "Enter"});
  int width = 10;
  RealEntry("Enter ", width, 77, 10, 5, 6, 66, 88);  // Esc after the restart
  EXPECT_EQ(pt::ScreenRow(23).substr(0, 7), "Enter  ");  // range not shown again
  EXPECT_EQ(pt::ScreenRow(23).find("66.0"), std::string::npos);
  // The default of 77 is wiped as well once the field restarts.
  EXPECT_EQ(At(5, 10, 10), std::string(10, ' '));
}

}  // namespace
