// The tone table, the tone menu with its scrolling lists, the idle scroll
// hint, and the tone field the channel editor gets back.
#include <gtest/gtest.h>

#include <cmath>
#include <set>

#include "persprog/personality/tests/personality_fixture.h"
#include "persprog/personality/tones.h"

using namespace persprog;
using namespace persprog_test;

namespace {

TEST(ToneTableTest, CodesAndTheirValues) {
  BuildToneTable();
  // Every code, ten a row: no tone, the 38 CTCSS tones (Hz), two
  // placeholders, the 83 DCS codes written as their octal digits, three
  // placeholders and external.
  const double kTable[128] = {
      0,     67.0,  71.9,  74.4,  77.0,  79.7,  82.5,  85.4,  88.5,  91.5,   // 0..9
      94.8,  97.4,  100.0, 103.5, 107.2, 110.9, 114.8, 118.8, 123.0, 127.3,  // 10..19
      131.8, 136.5, 141.3, 146.2, 151.4, 156.7, 162.2, 167.9, 173.8, 179.9,  // 20..29
      186.2, 192.8, 203.5, 210.7, 218.1, 225.7, 233.6, 241.8, 250.3, 994,    // 30..39
      995,   23,    25,    26,    31,    32,    43,    47,    51,    54,     // 40..49
      65,    71,    72,    73,    74,    114,   115,   116,   125,   131,    // 50..59
      132,   134,   143,   152,   155,   156,   162,   165,   172,   174,    // 60..69
      205,   223,   226,   243,   244,   245,   251,   261,   263,   265,    // 70..79
      271,   306,   311,   315,   331,   343,   346,   351,   364,   365,    // 80..89
      371,   411,   412,   413,   423,   431,   432,   445,   464,   465,    // 90..99
      466,   503,   506,   516,   532,   546,   565,   606,   612,   624,    // 100..109
      627,   631,   632,   654,   662,   664,   703,   712,   723,   731,    // 110..119
      732,   734,   743,   754,   996,   997,   998,   999,                  // 120..127
  };
  for (int code = 0; code < kToneCodes; ++code) EXPECT_EQ(ToneTable[code], kTable[code]) << "code " << code;
  // Ascending inside each kind, and every value identifies its code.
  for (int i = kFirstCtcss + 1; i <= kLastCtcss; ++i) EXPECT_GT(ToneTable[i], ToneTable[i - 1]);
  for (int i = kFirstDcs + 1; i <= kLastDcs; ++i) EXPECT_GT(ToneTable[i], ToneTable[i - 1]);
  std::set<long> tenths;
  for (double v : ToneTable) tenths.insert(std::lround(v * 10));
  EXPECT_EQ(tenths.size(), static_cast<size_t>(kToneCodes));
  for (int i = 0; i < kToneCodes; ++i) EXPECT_EQ(ToneCodeOf(ToneTable[i]), i);
}

// The hint goes by the list's open time on the machine clock, not by how
// often the list polled: each mark is drawn once, when the time passes it.
TEST(ScrollHintTest, DrawsEachMarkOnceWhenTheListsTimePassesIt) {
  pt::StartHeadless();
  StartScreenKit();
  pc::crt::ClrScr();
  const std::string hint = std::string("Use ") + char(25) + " key to scroll past bottom of menu window for further options";
  const uint8_t blinking = static_cast<uint8_t>(DoubleFrame.barAttr + 128);
  const uint8_t none = pc::crt::TextAttr;
  struct Step {
    uint64_t advanceMs;
    int stepsThere;  // list steps at that moment
    uint8_t attr;    // row 23 afterwards (none: still blank)
  };
  const Step steps[] = {
      {0, 1, none},          {2999, 500, none},  // just before the first mark, however many polls
      {1, 1, blinking},      {0, 300, blinking},
      {1999, 1, blinking},   {1, 1, DoubleFrame.barAttr},
      {60000, 3, DoubleFrame.barAttr},
  };
  ScrollHintClock clock = StartScrollHint();
  for (const Step& step : steps) {
    pc::AdvanceClock(step.advanceMs);
    for (int i = 0; i < step.stepsThere; ++i) ScrollHint(clock);
    SCOPED_TRACE(pc::MachineMs() - clock.openedMs);
    if (step.attr == none) {
      EXPECT_EQ(pt::ScreenRow(23), std::string(80, ' '));
    } else {
      EXPECT_EQ(pt::ScreenRow(23).substr(0, hint.size()), hint);
      EXPECT_EQ(pt::AttrAt(23, 1), step.attr);
      EXPECT_EQ(pt::AttrAt(23, 80), step.attr);  // the cleared rest too
    }
    EXPECT_EQ(pc::crt::TextAttr, DoubleFrame.exitAttr);
  }
  // Drawn once per mark: a hint overwritten later stays overwritten.
  pc::crt::ClrScr();
  ScrollHint(clock);
  EXPECT_EQ(pt::ScreenRow(23), std::string(80, ' '));
  pt::StopHeadless();
}

// A list left open past both marks on a slow poll (one late step) shows the
// steady hint at once rather than the blinking one.
TEST(ScrollHintTest, AStepLateForBothMarksDrawsTheSteadyHint) {
  pt::StartHeadless();
  StartScreenKit();
  pc::crt::ClrScr();
  ScrollHintClock clock = StartScrollHint();
  pc::AdvanceClock(kHintSteadyMs + 10);
  ScrollHint(clock);
  EXPECT_EQ(pt::AttrAt(23, 1), DoubleFrame.barAttr);
  pt::StopHeadless();
}

// The list box of the RX menu: frame at column 37, row 5; list row r on
// screen row 5 + r from column 38.
constexpr int kListColumn = 38;
int ListRow(int r) { return 5 + r; }
std::string ListText(int r) { return At(ListRow(r), kListColumn, 5); }
bool Highlighted(int r) { return pt::AttrAt(ListRow(r), kListColumn) == SingleFrame.barAttr; }

using ToneMenuThread = PersonalityThread;

TEST_F(ToneMenuThread, CtcssListScrollsAtBothEnds) {
  double value = -1;
  Run([&] { value = ToneMenu("RX"); });
  Feed({"Down", "Enter"});
  EXPECT_EQ(ListText(1), "67.0 ");
  EXPECT_EQ(ListText(14), "107.2");
  EXPECT_TRUE(Highlighted(1));
  EXPECT_EQ(pt::ScreenRow(23).find("keys to select CTCSS option, press <CR> to accept"), 12u);

  Feed({"Up"});  // at the top of the table: stays on row 1, no wrap
  EXPECT_TRUE(Highlighted(1));
  EXPECT_FALSE(Highlighted(14));
  EXPECT_EQ(ListText(1), "67.0 ");

  Feed(Repeat("Down", 14));  // wraps once: scrolled by one, bar on the last row
  EXPECT_EQ(ListText(1), "71.9 ");
  EXPECT_EQ(ListText(14), "110.9");
  EXPECT_TRUE(Highlighted(14));

  Feed(Repeat("Down", 23));  // offset 24: the end of the CTCSS tones
  EXPECT_EQ(ListText(14), "250.3");
  Feed({"Down"});
  EXPECT_EQ(ListText(1), "156.7");
  EXPECT_EQ(ListText(14), "250.3");
  EXPECT_TRUE(Highlighted(14));

  Feed({"Up"});  // inside the list Up only moves the bar
  EXPECT_TRUE(Highlighted(13));
  EXPECT_EQ(ListText(13), "241.8");
  Feed({"Enter"});
  Finish();
  EXPECT_DOUBLE_EQ(value, 241.8);
  EXPECT_FALSE(abortFlag);
}

TEST_F(ToneMenuThread, DcsListRunsToTheLastCodeOfTheTable) {
  double value = -1;
  Run([&] { value = ToneMenu("RX"); });
  Feed({"Down", "Down", "Enter"});
  EXPECT_EQ(ListText(1).substr(0, 3), " 23");
  EXPECT_EQ(ListText(14).substr(0, 3), " 74");
  Feed(Repeat("Down", 13 + 26));  // offset 66
  EXPECT_EQ(ListText(14).substr(0, 3), "271");  // where the list once stopped
  Feed(Repeat("Down", 43));
  EXPECT_EQ(ListText(14).substr(0, 3), "754");
  EXPECT_EQ(ListText(1).substr(0, 3), "627");
  Feed({"Down"});
  EXPECT_EQ(ListText(14).substr(0, 3), "754");
  EXPECT_TRUE(Highlighted(14));
  Feed({"Enter"});
  Finish();
  EXPECT_DOUBLE_EQ(value, 754);
  EXPECT_EQ(ToneCodeOf(value), kLastDcs);
}

// The list's key polls sleep until a key or the hint's next mark: the hint
// comes after 3 s of an idle list, blinking, and turns steady at 5 s.
TEST_F(ToneMenuThread, ScrollHintComesAfterSecondsOfAnIdleList) {
  Run([] { ToneMenu("TX"); });
  Feed({"Down", "Enter"});
  const std::string selectHint = "keys to select CTCSS option,";
  const std::string scrollHint = "key to scroll past bottom of menu window";
  const uint8_t blinking = static_cast<uint8_t>(DoubleFrame.barAttr + 128);
  pt::Idle(2998);
  ASSERT_TRUE(pt::WaitIdle());
  EXPECT_NE(pt::ScreenRow(23).find(selectHint), std::string::npos);
  pt::Idle(2);
  ASSERT_TRUE(pt::WaitIdle());
  EXPECT_NE(pt::ScreenRow(23).find(scrollHint), std::string::npos);
  EXPECT_EQ(pt::AttrAt(23, 1), blinking);
  pt::Idle(1998);
  ASSERT_TRUE(pt::WaitIdle());
  EXPECT_EQ(pt::AttrAt(23, 1), blinking);
  pt::Idle(2);
  ASSERT_TRUE(pt::WaitIdle());
  EXPECT_NE(pt::ScreenRow(23).find(scrollHint), std::string::npos);
  EXPECT_EQ(pt::AttrAt(23, 1), DoubleFrame.barAttr);
  Finish();
}

TEST_F(ToneMenuThread, ValueBoxShowsTheChannelsToneOrOneHundred) {
  struct Case {
    double viewTone;
    const char* shown;
  };
  const Case cases[] = {{88.5, "88.5"}, {0, "100.0"}, {23, "23.0"}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    currentChannel = 1;
    ChannelView[1].rxTone = c.viewTone;
    int code = -1;
    Run([&] { code = ToneEntry("RX", 5, 24); });
    ASSERT_TRUE(pt::WaitIdle());
    EXPECT_EQ(At(5, 24, std::string(c.shown).size()), c.shown);
    EXPECT_EQ(pt::AttrAt(5, 24), SingleFrame.barAttr);
    EXPECT_EQ(pt::CharAt(4, 23), SingleFrame.topLeft);
    Finish();  // Esc in the menu
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(abortFlag);
  }
}

using ToneEntryScreen = PersonalityScreen;

TEST_F(ToneEntryScreen, ChoicesGiveCodeAndField) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    int code;
    const char* field;
  };
  const Case cases[] = {
      {"no option", {"Enter"}, 0, " 0.0 "},
      {"external", {"Down", "Down", "Down", "Enter"}, 127, "999   "},
      {"Up wraps to external", {"Up", "Enter"}, 127, "999   "},
      {"CTCSS 88.5", Join({{"Down", "Enter"}, Repeat("Down", 7), {"Enter"}}), 8, "88.5 "},
      {"DCS top row", {"Down", "Down", "Enter", "Enter"}, 41, " 23   "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    abortFlag = false;
    pc::crt::ClrScr();
    PushKeys(c.keys);
    int code = ToneEntry("TX", 6, 47);
    EXPECT_FALSE(pt::KeysExhausted());
    EXPECT_FALSE(abortFlag);
    EXPECT_EQ(code, c.code);
    EXPECT_EQ(At(6, 47, std::string(c.field).size()), c.field);
    EXPECT_EQ(pt::ScreenRow(23), std::string(80, ' '));  // hint line cleared
    EXPECT_EQ(menuItems[0], "");
  }
}

TEST_F(ToneEntryScreen, EscInTheListLeavesTheFieldAsItWas) {
  pc::crt::GotoXY(47, 6);
  pc::crt::Write("ext  ");
  PushKeys({"Down", "Enter", "Down", "Esc"});
  EXPECT_EQ(ToneEntry("TX", 6, 47), 0);
  EXPECT_TRUE(abortFlag);
  EXPECT_EQ(At(6, 47, 5), "ext  ");
  EXPECT_EQ(pt::CharAt(5, 46), ' ');  // the value box is gone
  EXPECT_FALSE(pt::KeysExhausted());
}

}  // namespace
