// The options editor: every time-value encoding, the priority and scan
// list dialogs, the menus of the four radio cases, and the two checks of
// the flag byte.
#include <gtest/gtest.h>

#include "persprog/personality/listing.h"
#include "persprog/personality/options_editor.h"
#include "persprog/personality/tests/personality_fixture.h"

using namespace persprog;
using namespace persprog_test;

namespace {

using OptionsScreen = PersonalityScreen;
using OptionsThread = PersonalityThread;

TEST_F(OptionsScreen, TimerEncodings) {
  struct Case {
    const char* typed;
    uint8_t tens;
    bool flag;
  };
  // The value is clamped to 10 to 990 s and then counted in steps of 10 s, so 126 gives 12.6 steps
  // and code 13. With ".9" the clamp comes first, which gives 1 instead of 0.
  const Case cases[] = {
      {"126", 13, true},   // 130 s
      {"125", 12, true},   // exactly half a step rounds down
      {"5", 1, true},      // clamped to 10 s
      {"2000", 99, true},  // clamped to 990 s
      {"", 0, false},      // Enter alone: timer off
      {"/120.", 12, true},  // the box lets '/' through; a trailing point is tidied
      {".9", 1, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.typed);
    // The flag starts out as the opposite of what is expected, and the image byte as 55h, so a
    // case cannot pass unless TimerEntry writes both.
    options.optionFlags = c.flag ? 0x00 : 0x20;
    RawImage[kOptTimerTens] = 0x55;
    if (*c.typed) PushKeys({std::string("=") + c.typed});
    PushKeys({"Enter"});
    EXPECT_EQ(TimerEntry(), c.tens);
    EXPECT_FALSE(abortFlag);
    EXPECT_EQ(RawImage[kOptTimerTens], c.tens);
    EXPECT_EQ((options.optionFlags & 0x20) != 0, c.flag);
    EXPECT_FALSE(pt::KeysExhausted());
  }
}

TEST_F(OptionsScreen, TimerEscChangesNothing) {
  options.optionFlags = 0x20;
  options.timerTens = 12;
  RawImage[kOptTimerTens] = 12;
  PushKeys({"=99", "Esc"});
  // The return value is of no use after Esc; abortFlag tells the caller to leave the old time
  // alone.
  TimerEntry();
  EXPECT_TRUE(abortFlag);
  EXPECT_EQ(RawImage[kOptTimerTens], 12);
  EXPECT_EQ(options.optionFlags, 0x20);
}

TEST_F(OptionsScreen, UnreadableTimeBeepsAndAsksAgain) {
  // Two points in a row cannot be read as a number, so the box beeps once and stays for a new
  // value; 30 s is then 3 steps.
  PushKeys({"=1..5", "Enter", "=30", "Enter"});
  EXPECT_EQ(TimerEntry(), 3);
  EXPECT_EQ(Beeps(), 1);
  // The box is closed and the cursor hidden afterwards.
  EXPECT_FALSE(pt::CursorVisible());
  EXPECT_EQ(pt::ScreenRow(19), std::string(80, ' '));
}

TEST_F(OptionsThread, TimeValueBoxSitsOnRow18WithThePromptAsTitle) {
  const std::string prompt = "Enter Scan Delay 0.5 - 3.75 seconds or <CR> to disable";
  int16_t n = -1;
  // The dialog runs beside the test, which can look at the screen while it waits for the next key.
  // PushKeys scripts can only show the state after it has ended.
  Run([&] { n = TimeValueEntry(prompt, 0.25, 3.75, 0.25); });
  Feed({"=1.5"});
  const size_t found = pt::ScreenRow(18).find(prompt);
  ASSERT_NE(found, std::string::npos);
  // The field is the prompt's length plus 4 wide, so the title is centred
  // two columns in from each frame corner.
  const int title = static_cast<int>(found) + 1;
  const int width = static_cast<int>(prompt.size()) + 4;
  EXPECT_EQ(pt::CharAt(18, title - 3), DoubleFrame.topLeft);
  EXPECT_EQ(pt::CharAt(18, title - 2 + width), DoubleFrame.topRight);
  EXPECT_EQ(At(19, title - 2, 3), "1.5");
  Feed({"Esc"});
  Finish();
  // Esc returns 0, which by itself looks like a value; abortFlag is what marks it as abandoned.
  EXPECT_EQ(n, 0);
  EXPECT_TRUE(abortFlag);
  EXPECT_EQ(pt::ScreenRow(18), std::string(80, ' '));  // closed: what it covered is back
}

TEST_F(OptionsScreen, StepRoundingOfTimeValues) {
  struct Case {
    double value, step;
    int steps;
  };
  // Exact halves round down: 1.375 / 0.25 = 5.5 gives 5, while 1.376 gives 6. Values such as 0.15
  // and 0.05 have no exact binary form, so their quotient may land just beside 3 and must still
  // count as 3.
  const Case cases[] = {
      {1.3, 0.25, 5},  {1.375, 0.25, 5}, {1.376, 0.25, 6}, {0.25, 0.25, 1},  {3.75, 0.25, 15},
      {0.15, 0.05, 3}, {12.85, 0.05, 257}, {0.175, 0.05, 3}, {0.176, 0.05, 4}, {0.065, 0.01, 6},
      {0.2, 0.01, 20}, {125, 10, 12},    {126, 10, 13},    {8, 1, 8},        {1.5, 1, 1},
  };
  for (const Case& c : cases) EXPECT_EQ(TimeSteps(c.value, c.step), c.steps) << c.value << " / " << c.step;
}

TEST_F(OptionsScreen, ScanDelayAndWaitCodes) {
  struct Case {
    const char* delay;
    const char* wait;
    uint8_t delayCode, waitCode;
    bool flag;
  };
  // A code is the number of quarter seconds less one: 1.3 s rounds to 5 steps, code 4, and 3.75 s
  // is 15 steps, code 14. Enter alone and 0.25 s both give code 0, and the flag is set as soon as
  // either code is not 0.
  const Case cases[] = {
      {"1.3", "", 4, 0, true},
      {"1.375", "3.75", 4, 14, true},
      {"1.376", "0.5", 5, 1, true},
      {"", "", 0, 0, false},
      {"0.25", "0.25", 0, 0, false},  // 0.25 s at both is off as well
      {"9", "0.1", 14, 0, true},       // clamped at both ends
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.delay) + " / " + c.wait);
    options.optionFlags = c.flag ? 0x00 : 0x80;
    if (*c.delay) PushKeys({std::string("=") + c.delay});
    PushKeys({"Enter"});
    if (*c.wait) PushKeys({std::string("=") + c.wait});
    PushKeys({"Enter"});
    ScanTimesEntry();
    EXPECT_FALSE(abortFlag);
    EXPECT_EQ(options.scanDelayCode, c.delayCode);
    EXPECT_EQ(options.scanWaitCode, c.waitCode);
    // Both codes share one byte, wait in the high nibble: wait 14 and delay 4 make E4h.
    EXPECT_EQ(RawImage[kOptScanTimes], c.waitCode * 16 + c.delayCode);
    EXPECT_EQ((options.optionFlags & 0x80) != 0, c.flag);
  }
}

TEST_F(OptionsScreen, EscAtScanWaitPutsTheDelayBack) {
  options.scanDelayCode = 7;
  options.scanWaitCode = 2;
  RawImage[kOptScanTimes] = 0x27;
  // The delay of 1 s is accepted before Esc ends the wait prompt. The two values count as one
  // edit, so the accepted half must be undone too.
  PushKeys({"=1", "Enter", "Esc"});
  ScanTimesEntry();
  EXPECT_TRUE(abortFlag);
  EXPECT_EQ(options.scanDelayCode, 7);
  EXPECT_EQ(options.scanWaitCode, 2);
  EXPECT_EQ(RawImage[kOptScanTimes], 0x27);
}

TEST_F(OptionsScreen, LookbackCodeTakesTheHighNibble) {
  RawImage[kOptLookbackPs] = 0x0F;
  PushKeys({"=2", "Enter"});
  LookbackEntry();
  EXPECT_EQ(options.lookbackCode, 7);
  // 2 s is 8 steps, code 7. The whole byte is rewritten, so the low nibble, where version B keeps
  // its on time, drops to 0.
  EXPECT_EQ(RawImage[kOptLookbackPs], 0x70);
}

TEST_F(OptionsScreen, PowerSaveCodes) {
  struct Case {
    const char* off;
    const char* on;
    const char* delay;
    uint8_t offCode, onCode;
    bool powerSave;
    uint8_t byte74, byte75;
  };
  // The off code is steps of 0.05 s less 2, so 0.15 s gives 1 and 12.85 s gives 255. The on code
  // is steps of 0.01 s less 5, so 0.2 s gives 15. Byte 75h joins bit 7 for power save on, the
  // delay less one in bits 4 to 6 and the on code below: a delay of 3 s with on code 0 is 80h +
  // 20h = A0h.
  const Case cases[] = {
      {"0.15", "0.06", "1", 1, 1, true, 0x01, 0x81},
      {"12.85", "0.2", "8", 255, 15, true, 0xFF, 0xFF},
      {"", "", "3", 0, 0, true, 0x00, 0xA0},  // Enter: 100 ms and 50 ms
      {"1", "0.1", "", 18, 5, false, 0x00, 0x00},  // Enter at the delay: power save off
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.off) + " / " + c.on + " / " + c.delay);
    for (const char* typed : {c.off, c.on, c.delay}) {
      if (*typed) PushKeys({std::string("=") + typed});
      PushKeys({"Enter"});
    }
    PowerSaveEntry();
    EXPECT_FALSE(abortFlag);
    // When Enter at the delay turns power save off, both image bytes become 0, yet the working
    // codes keep what was typed, 18 and 5 in the last case.
    EXPECT_EQ(options.rxOffCode, c.offCode);
    EXPECT_EQ(options.rxOnCode, c.onCode);
    EXPECT_EQ(options.powerSaveOn, c.powerSave);
    EXPECT_EQ(RawImage[kOptScanTimes], c.byte74);
    EXPECT_EQ(RawImage[kOptLookbackPs], c.byte75);
  }
}

TEST_F(OptionsScreen, PowerSaveEscKeepsTheOldCodes) {
  options.rxOffCode = 9;
  options.rxOnCode = 3;
  options.powerSaveOn = true;
  // Esc comes at the third prompt, after two accepted values, and all three settings must return
  // to their old state.
  PushKeys({"=1", "Enter", "=0.1", "Enter", "Esc"});
  PowerSaveEntry();
  EXPECT_TRUE(abortFlag);
  EXPECT_EQ(options.rxOffCode, 9);
  EXPECT_EQ(options.rxOnCode, 3);
  EXPECT_TRUE(options.powerSaveOn);
}

TEST_F(OptionsScreen, PriorityChannels) {
  struct Case {
    const char* what;
    uint8_t on1, index1;
    std::vector<std::string> keys;
    uint8_t byte7C, byte7D;
  };
  // The choices run from OFF at the top through channel 16 down to channel 1, without wrapping.
  // Twelve steps down from OFF therefore end at channel 5, stored as index 4 under a high nibble
  // of F: F4h. Each script needs two Enters, one per priority channel.
  const Case cases[] = {
      {"OFF down to channel 5", 0, 0, Join({Repeat("Down", 12), {"Enter", "Enter"}}), 0xF4, 0x00},
      {"channel 5 up to OFF", 15, 4, Join({Repeat("Up", 12), {"Enter", "Enter"}}), 0x00, 0x00},
      {"Up at OFF stays", 0, 0, {"Up", "Enter", "Enter"}, 0x00, 0x00},
      {"Down at channel 1 stays", 15, 0, {"Down", "Enter", "Down", "Enter"}, 0xF0, 0xFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    options.priority1On = c.on1;
    options.priority1Index = c.index1;
    options.priority2On = 0;
    // The second priority is off but has an old index of 9. The expected 00h shows that a channel
    // that is off is stored without its index.
    options.priority2Index = 9;
    PushKeys(c.keys);
    PriorityDialog();
    EXPECT_FALSE(pt::KeysExhausted());
    EXPECT_EQ(RawImage[kOptPriority1], c.byte7C);
    EXPECT_EQ(RawImage[kOptPriority2], c.byte7D);
    EXPECT_EQ(pt::ScreenRow(23), std::string(80, ' '));
  }
}

TEST_F(OptionsScreen, PriorityEscStoresNothing) {
  extendedOptions = true;
  options.priority1On = 15;
  options.priority1Index = 2;
  RawImage[kOptPriority1] = 0xF2;
  PersonalityListing();
  // Channel 3 is moved to 2 and accepted, then Esc ends the second half. Neither choice may reach
  // the options or the image, as the pair is stored together.
  PushKeys({"Down", "Enter", "Down", "Esc"});
  PriorityDialog();
  EXPECT_EQ(options.priority1On, 15);
  EXPECT_EQ(options.priority1Index, 2);
  EXPECT_EQ(options.priority2On, 0);
  EXPECT_EQ(RawImage[kOptPriority1], 0xF2);
  EXPECT_EQ(RawImage[kOptPriority2], 0x00);
  // The listing's marks are those of the kept channels again.
  EXPECT_EQ(At(7, 7, 2), "P1");
  EXPECT_EQ(At(8, 7, 2), "  ");
  EXPECT_EQ(At(20, 7, 2), "  ");
}

TEST_F(OptionsThread, PriorityDialogShowsItsBoxAndMarks) {
  extendedOptions = true;
  Run([] {
    PersonalityListing();
    PriorityDialog();
  });
  Feed({"Down"});
  const std::string hint = std::string(1, char(24)) + " or " + char(25) + " to select, <CR> to accept";
  EXPECT_NE(pt::ScreenRow(23).find(hint), std::string::npos);
  EXPECT_NE(pt::ScreenRow(6).find(" PRIORITY CHANNEL 1 =  16"), std::string::npos);
  // The mark moves in the listing with each step, before Enter: one Down from OFF is channel 16,
  // on row 20.
  EXPECT_EQ(At(20, 7, 2), "P1");
  Feed({"Enter", "Down", "Down"});
  EXPECT_NE(pt::ScreenRow(6).find(" PRIORITY CHANNEL 2 =  15"), std::string::npos);
  EXPECT_EQ(At(19, 7, 2), "P2");
  Feed({"Enter"});
  Finish();
  EXPECT_EQ(RawImage[kOptPriority1], 0xFF);
  // Two steps down from OFF give channel 15, index 14, hence FEh.
  EXPECT_EQ(RawImage[kOptPriority2], 0xFE);
}

TEST_F(OptionsThread, ScanListChannelsOneAndNine) {
  extendedOptions = true;
  options.scanMask = 0xFFFF;
  Run([] {
    PersonalityListing();
    ScanListDialog();
  });
  // Up switches the shown channel on, Down switches it off, and Enter goes to the next one.
  // Starting from a full mask, these keys leave 1 on, turn 2 to 8 off and leave 9 on, so the box
  // then shows channel 10, still on.
  std::vector<std::string> keys = {"Up", "Enter"};
  for (int c = 2; c <= 8; ++c) keys.insert(keys.end(), {"Down", "Enter"});
  keys.insert(keys.end(), {"Up", "Enter"});
  Feed(keys);
  EXPECT_NE(pt::ScreenRow(6).find(" SCAN CHANNEL  10 ON "), std::string::npos);
  EXPECT_EQ(At(5, 6, 1), "S");  // channel 1
  EXPECT_EQ(At(6, 6, 1), " ");
  EXPECT_EQ(At(13, 6, 1), "S");  // channel 9
  for (int c = 10; c <= 16; ++c) keys.insert(keys.end(), {"Down", "Enter"});
  // The first 18 keys (2 + 7 x 2 + 2) have been fed already; only those for channels 10 to 16
  // follow. The Enter at channel 16 ends the dialog.
  Feed(std::vector<std::string>(keys.begin() + 18, keys.end()));
  Finish();
  EXPECT_EQ(RawImage[kOptScanMaskLo], 0x01);
  EXPECT_EQ(RawImage[kOptScanMaskHi], 0x01);
  EXPECT_EQ(options.scanMask, 0x0101);
}

TEST_F(OptionsScreen, ScanListEscPutsTheMaskBack) {
  extendedOptions = true;
  options.scanMask = 0x00F0;
  RawImage[kOptScanMaskLo] = 0xF0;
  PersonalityListing();
  // Channel 1 is accepted and channel 2 merely switched on when Esc comes. Mask 00F0h, channels 5
  // to 8, has to return along with its marks.
  PushKeys({"Up", "Enter", "Up", "Esc"});
  ScanListDialog();
  EXPECT_EQ(options.scanMask, 0x00F0);
  EXPECT_EQ(RawImage[kOptScanMaskLo], 0xF0);
  EXPECT_EQ(At(5, 6, 1), " ");  // channels 1 and 2 were switched on, then abandoned
  EXPECT_EQ(At(6, 6, 1), " ");
  EXPECT_EQ(At(9, 6, 1), "S");
}

TEST_F(OptionsScreen, FixBandFlagKeepsTheVersionBBandInStep) {
  struct Case {
    char type, version;
    uint8_t flags;
    uint8_t after;
    bool changed;
  };
  // Under version B bit 1 has to be set for type 3 and clear for type 4. Version A uses that bit
  // for P-save, so its flags must pass untouched, as must those of a radio without a version. The
  // block is marked changed only if the bit really moved.
  const Case cases[] = {
      {'3', 'B', 0x00, 0x02, true},  {'3', 'B', 0x02, 0x02, false}, {'4', 'B', 0x06, 0x04, true},
      {'4', 'B', 0x00, 0x00, false}, {'4', 'A', 0x02, 0x02, false}, {'3', 0, 0x00, 0x00, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string("type ") + c.type + " version " + (c.version ? c.version : '-'));
    radioType = c.type;
    swVersion = c.version;
    options.optionFlags = c.flags;
    channelChanged[0] = false;
    FixBandFlag();
    EXPECT_EQ(options.optionFlags, c.after);
    EXPECT_EQ(channelChanged[0], c.changed);
  }
  // The correction is silent: no sound and no message on row 23.
  EXPECT_TRUE(pc::SoundLog().empty());
  EXPECT_EQ(pt::ScreenRow(23), std::string(80, ' '));
}

TEST_F(OptionsScreen, CheckFlagsForType) {
  struct Case {
    const char* what;
    char version;
    uint8_t flags;
    const char* key;  // nullptr: no question
    uint8_t after;
    bool changed;
  };
  // The question appears only when there is no software version and a bit of 0Eh is set. Clearing
  // takes just those three bits, so FEh becomes F0h.
  const Case cases[] = {
      {"Esc keeps the bit", 0, 0x04, "Esc", 0x04, false},
      {"any key clears bits 1 to 3", 0, 0xFE, "=y", 0xF0, true},
      {"an arrow counts as any key", 0, 0x08, "Down", 0x00, true},
      {"bits 1 to 3 clear: no question", 0, 0xF1, nullptr, 0xF1, false},
      {"software version A: no question", 'A', 0x0E, nullptr, 0x0E, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without clearing, the message of an earlier case would still stand on row 23 and fail the
    // cases that expect no question.
    pc::crt::ClrScr();
    pc::ClearSoundLog();
    swVersion = c.version;
    options.optionFlags = c.flags;
    channelChanged[0] = false;
    if (c.key) PushKeys({c.key});
    CheckFlagsForType();
    EXPECT_FALSE(pt::KeysExhausted());
    EXPECT_EQ(options.optionFlags, c.after);
    EXPECT_EQ(channelChanged[0], c.changed);
    EXPECT_EQ(pc::crt::TextAttr, BaseAttr);
    EXPECT_EQ(Chimed(), c.key != nullptr);
    if (c.key) {
      EXPECT_EQ(At(23, 1, 70), "  Flags set inappropriate to type - any key to correct <Esc> to leave ");
      EXPECT_EQ(pt::AttrAt(23, 3), 0x8C);  // blinking light red on black
    } else {
      EXPECT_EQ(pt::ScreenRow(23), std::string(80, ' '));
    }
  }
}

// The menu rows as the box shows them (column 52 on, width 26).
std::string MenuRow(int i) { return At(4 + i, 52, 26); }
// Padding to the full width of 26 makes leftovers of a longer, older text show up as a difference.
std::string Padded(const std::string& text) { return (text + std::string(26, ' ')).substr(0, 26); }

TEST_F(OptionsScreen, ExtendedMenuRowsAndEscInTheMenu) {
  extendedOptions = true;
  // B0h is delayed scan (80h), timer (20h) and delayed transmit (10h); the lockout bit 40h is
  // clear.
  options.optionFlags = 0xB0;
  options.timerTens = 12;
  options.scanDelayCode = 4;
  options.scanWaitCode = 1;
  options.lookbackCode = 2;
  PushKeys({"Enter", "Esc"});  // channel editor, then the menu
  OptionsEditor();
  EXPECT_TRUE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted());
  EXPECT_EQ(At(4, 51, 28).find(" Select Options "), 6u);
  // Item 4 takes two rows, so from there on the item number is one behind the row number.
  const char* rows[] = {"1. Tx Timer = 120 Secs",   "2. Delayed TX  Enabled", "3. Tx Lockout Disabled",
                        "4. Delayed Scan = 1.25 Secs", "           Wait = 0.50 Secs", "5. Pr Lookback  = 0.75 Secs",
                        "6. Priority Channel",      "7. Scan List",           "8. Program"};
  for (int i = 0; i < 9; ++i) EXPECT_EQ(MenuRow(i + 1), Padded(rows[i])) << "row " << i + 1;
  // The flag byte is expected in the image even though the menu is left with Esc, and looking
  // alone does not mark the block changed.
  EXPECT_EQ(RawImage[kOptFlags], 0xB0);
  EXPECT_FALSE(channelChanged[0]);
}

TEST_F(OptionsScreen, MenuRowsOfEveryCase) {
  struct Case {
    const char* what;
    char type, version;
    bool extended;
    uint8_t flags;
    bool powerSave;
    std::vector<const char*> rows;
  };
  const Case cases[] = {
      {"extended, timer and delayed scan off", '1', 0, true, 0x00, false,
       {"1. Tx Timer Disabled", "2. Delayed TX  Disabled", "3. Tx Lockout Disabled", "4. Delayed Scan Disabled",
        "           Wait Disabled", "5. Pr Lookback  = 1.00 Secs", "6. Priority Channel", "7. Scan List",
        "8. Program"}},
      {"version B, power save on", '4', 'B', false, 0x0C, true,
       {"1. Tx Timer Disabled", "2. Delayed TX  Disabled", "3. Tx Lockout Disabled", "4. Marked Idle Enabled",
        "5. Monitor Disabled", "6. Power Save:", "    Rx OFF TIME =  0.10 S", "    Rx ON  TIME =  0.08 S",
        "    DELAY  TIME =  8    S", "8. Program"}},
      {"version A", '3', 'A', false, 0x52, false,
       {"1. Tx Timer Disabled", "2. Delayed TX  Enabled", "3. Tx Lockout Enabled", "4. Marked Idle Disabled",
        "5. Monitor Enabled", "6. P-save Enabled", "7. Program"}},
      {"basic", '2', 0, false, 0x20, false,
       {"1. Tx Timer =  50 Secs", "2. Delayed TX  Disabled", "3. Tx Lockout Disabled", "4. Program"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    StartJob(c.type, '3');
    swVersion = c.version;
    extendedOptions = c.extended;
    options.optionFlags = c.flags;
    // The same values go to every radio, also where they must not show: with the timer bit clear
    // the row has to say Disabled despite the 5.
    options.timerTens = 5;
    options.lookbackCode = 3;
    options.powerSaveOn = c.powerSave;
    options.rxOffCode = 0;  // Enter at the prompt: 100 ms
    options.rxOnCode = 3;
    options.psDelayCode = 7;
    pc::crt::ClrScr();
    PushKeys({"Enter", "Esc"});
    OptionsEditor();
    EXPECT_TRUE(abortFlag);
    EXPECT_FALSE(pt::KeysExhausted());
    for (size_t i = 0; i < c.rows.size(); ++i)
      EXPECT_EQ(MenuRow(static_cast<int>(i) + 1), Padded(c.rows[i])) << "row " << i + 1;
    // The frame's top is on row 4 and the items start on row 5, so the bottom line follows
    // directly after the last item. This catches surplus rows that the loop would miss.
    EXPECT_EQ(pt::CharAt(5 + static_cast<int>(c.rows.size()), 52), DoubleFrame.bottomLine);  // no more rows
  }
}

TEST_F(OptionsScreen, BasicMenuProgramRowOnlyLeaves) {
  options.optionFlags = 0xD0;  // bit 7 has no place without the extended set
  RawImage[kOptScanTimes] = 0x12;
  RawImage[kOptLookbackPs] = 0x34;
  // The first Enter leaves the channel editor; three steps down reach row 4, Program.
  PushKeys({"Enter", "Down", "Down", "Down", "Enter"});
  OptionsEditor();
  EXPECT_FALSE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted());
  EXPECT_EQ(options.optionFlags, 0x50);
  EXPECT_EQ(RawImage[kOptFlags], 0x50);
  // Bytes 74h and 75h hold scan times, lookback or power save, none of which this radio has, so
  // the old 12h and 34h are zeroed. This tidying does not count as an edit.
  EXPECT_EQ(RawImage[kOptScanTimes], 0);
  EXPECT_EQ(RawImage[kOptLookbackPs], 0);
  EXPECT_FALSE(channelChanged[0]);
  EXPECT_EQ(At(5, 51, 28), std::string(28, ' '));  // the menu area is put back
}

TEST_F(OptionsScreen, TogglesMarkTheOptionBlockChanged) {
  StartJob('3', '3');
  swVersion = 'A';
  options.optionFlags = 0x01;  // bit 0 is cleared by any selection
  // Delayed TX, lockout, marked idle, monitor, P-save, then Program (row 7).
  PushKeys({"Enter", "=2", "=3", "=4", "=5", "=6", "=7"});
  OptionsEditor();
  EXPECT_FALSE(pt::KeysExhausted());
  EXPECT_EQ(options.optionFlags, 0x5E);
  EXPECT_EQ(RawImage[kOptFlags], 0x5E);
  EXPECT_TRUE(channelChanged[0]);
}

TEST_F(OptionsScreen, VersionBPowerSaveEnterTurnsItOffAndTheRowsSayDisabled) {
  StartJob('4', '3');
  swVersion = 'B';
  options.powerSaveOn = true;
  options.rxOffCode = 2;
  RawImage[kOptScanTimes] = 2;
  RawImage[kOptLookbackPs] = 0x95;
  // Of the three Enters after the 6, the one at the delay prompt turns power save off. The last
  // Esc only leaves the menu and does not undo what the dialog has stored.
  PushKeys({"Enter", "=6", "Enter", "Enter", "Enter", "Esc"});  // "6. Power Save:" runs the dialog
  OptionsEditor();
  EXPECT_TRUE(abortFlag);
  EXPECT_FALSE(options.powerSaveOn);
  EXPECT_EQ(RawImage[kOptScanTimes], 0);
  EXPECT_EQ(RawImage[kOptLookbackPs], 0);
  EXPECT_TRUE(channelChanged[0]);
  const char* rows[] = {"4. Marked Idle Disabled", "5. Monitor Enabled", "6. Power Save:", "    Rx OFF TIME Disabled",
                        "    Rx ON  TIME Disabled", "    DELAY  TIME Disabled", "8. Program"};
  for (int i = 0; i < 7; ++i) EXPECT_EQ(MenuRow(i + 4), Padded(rows[i])) << "row " << i + 4;
}

TEST_F(OptionsScreen, DiagnosticRowsShowTheOptionBytes) {
  diagFlag = '1';
  options.optionFlags = 0x24;
  RawImage[kOptTimerTens] = 12;
  PushKeys({"Enter", "Esc"});
  OptionsEditor();
  // Each label is a word address, half the byte address: 39H covers bytes 72h (flags) and 73h
  // (timer tens), 3AH bytes 74h and 75h. The 12 is put into the image only, so the rows show the
  // image and not the working options.
  EXPECT_EQ(At(18, 54, 17), "39H lo = 00100100");
  EXPECT_EQ(At(19, 54, 17), "39H hi = 00001100");
  EXPECT_EQ(At(20, 54, 17), "3AH lo = 00000000");
  EXPECT_EQ(At(21, 54, 17), "3AH hi = 00000000");
}

}  // namespace
