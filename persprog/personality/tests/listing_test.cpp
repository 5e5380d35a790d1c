// The personality listing: channel rows, tone fields, option lines per
// radio, the radio line, the scan and priority marks, and the ChannelView
// defaults it leaves behind.
#include <gtest/gtest.h>

#include "persprog/personality/listing.h"
#include "persprog/personality/tests/personality_fixture.h"
#include "persprog/personality/tones.h"

using namespace persprog;
using namespace persprog_test;

namespace {

using Listing = PersonalityScreen;

// Words are stored low byte first: the low seven bits are A, the rest N. Receive A0A0h gives N =
// 321 and A = 32, so (321 x 64 + 32) x 6250 Hz = 128.6 MHz, and 21.4 MHz on top makes 150.
// Transmit C1A0h gives N = 387 and A = 32, which is 155 MHz with nothing added.
TEST_F(Listing, ChannelRowsProgrammedClearedAndTransmitOnly) {
  PutChannel(1, {0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00});  // 150 / 155 MHz, 88.5 Hz
  PutChannel(2, {0, 0, 0, 0, 0, 0});                    // cleared
  PutChannel(3, {0, 0, 0x08, 0xA0, 0xC1, 0x29});        // transmit only, DCS 023
  PutChannel(4, {0xA0, 0xA0, 0x7F, 0, 0, 0x7F});        // external, no transmit
  ChannelView[2] = {1, 2, 3, 4};  // an unprogrammed channel keeps its view
  PersonalityListing();

  EXPECT_EQ(At(4, 1, 51), "        RX Frequency  Option   TX Frequency Option ");
  //                       col 10      col 24   col 32      col 47
  EXPECT_EQ(At(5, 1, 54), "C 1      150.000000    88.5    155.000000     off     ");
  EXPECT_EQ(At(6, 1, 54), "C 2" + std::string(51, ' '));
  EXPECT_EQ(At(7, 1, 54), "C 3                            155.000000      23     ");
  // The transmit option byte is 7Fh here too, but a zero transmit word leaves both transmit fields
  // blank.
  EXPECT_EQ(At(8, 1, 54), "C 4      150.000000    ext                            ");
  EXPECT_EQ(At(20, 1, 5), "C 16 ");

  EXPECT_DOUBLE_EQ(ChannelView[1].rxFreq, 150.0);
  EXPECT_DOUBLE_EQ(ChannelView[1].rxTone, 88.5);
  EXPECT_DOUBLE_EQ(ChannelView[1].txFreq, 155.0);
  EXPECT_DOUBLE_EQ(ChannelView[1].txTone, 0);
  EXPECT_DOUBLE_EQ(ChannelView[2].rxFreq, 1);
  EXPECT_DOUBLE_EQ(ChannelView[2].txTone, 4);
  EXPECT_DOUBLE_EQ(ChannelView[3].rxFreq, 0);
  EXPECT_DOUBLE_EQ(ChannelView[3].txTone, 23);
  // An external tone has no frequency of its own, so the view holds 999 for it.
  EXPECT_DOUBLE_EQ(ChannelView[4].rxTone, 999);

  // The offset counts from 0, so the text starts in column 19.
  EXPECT_EQ(pt::ScreenRow(22).find(" Press <ESC> key to return to previous menu "), 18u);
}

TEST_F(Listing, ToneFields) {
  struct Case {
    int code;
    const char* text;
  };
  // Codes 1 to 38 show a tone in Hz and code 41 starts the DCS numbers. Most texts are five
  // characters wide, but 250.3 with its trailing blank takes six.
  const Case cases[] = {{0, "off  "}, {1, "67.0 "}, {38, "250.3 "}, {41, " 23  "},
                        {123, "754  "}, {124, "ext  "}, {127, "ext  "}, {39, "994  "}};
  for (const Case& c : cases) EXPECT_EQ(ListingToneText(c.code), c.text) << "code " << c.code;
}

TEST_F(Listing, HighSideReceiveOnTheLowBandAndTheUhfBit) {
  StartJob('0', '3');
  // On this band the receive word stands 21.4 MHz above the channel: 3910h gives N = 114 and A =
  // 16, so (114 x 64 + 16) x 12500 Hz = 91.4 MHz, less 21.4 MHz is 70.
  PutChannel(1, {0x10, 0x39, 0x00, 0xA0, 0x2B, 0x00});  // 70 / 70 MHz
  PutChannel(2, {0x00, 0x00, 0x00, 0x00, 0x00, 0x00});  // receive -21.4 MHz: not programmed
  PersonalityListing();
  EXPECT_EQ(At(5, 10, 10), "70.000000 ");  // field of 7: no padding
  EXPECT_EQ(At(5, 32, 10), "70.000000 ");
  EXPECT_EQ(At(6, 4, 40), std::string(40, ' '));

  StartJob('4', '3');
  // Bit 7 of the receive option byte is bit 9 of N on this radio. Word 05A2h gives 11 and A = 34,
  // the bit adds 512, and (523 x 128 + 34) x 6250 Hz + 21.4 MHz = 440.0125 MHz.
  PutChannel(1, {0xA2, 0x05, 0x80, 0, 0, 0});
  PersonalityListing();
  EXPECT_EQ(At(5, 10, 10), "440.012500");
}

TEST_F(Listing, SecondVhfRadioDecodesByModelVariant) {
  StartJob('3', '3');  // plan: 5 kHz step
  PutChannel(1, {0xA0, 0xA0, 0x00, 0, 0, 0});
  // The step is picked anew at each listing, so changing the variant alone, with the same record,
  // moves the frequency shown.
  modelVariant = '1';  // the listing takes 6250 Hz
  PersonalityListing();
  EXPECT_EQ(At(5, 10, 10), "150.000000");
  modelVariant = '2';
  PersonalityListing();
  EXPECT_EQ(At(5, 10, 10), "124.280000");  // (321 x 64 + 32) x 5000 + 21.4 MHz
}

TEST_F(Listing, TimerDelayedTxAndLockoutLines) {
  struct Case {
    uint8_t flags;
    uint8_t tens;
    const char* row5;
    const char* row6;
    const char* row7;
  };
  // Flag bit 20h turns the timer on, 10h delayed transmit and 40h the lockout. The timer byte
  // counts tens of seconds, so 12 shows as 120.
  const Case cases[] = {
      {0x20, 12, "Tx Timer  = 120 Secs", "Delayed TX  Disabled", "Tx Lockout Disabled"},
      {0x20, 255, "", "Delayed TX  Disabled", "Tx Lockout Disabled"},  // erased byte
      {0x00, 255, "Tx Timer Disabled", "Delayed TX  Disabled", "Tx Lockout Disabled"},
      {0x70, 99, "Tx Timer  = 990 Secs", "Delayed TX  Enabled", "Tx Lockout Enabled"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.row5);
    options.optionFlags = c.flags;
    options.timerTens = c.tens;
    // The screen is not cleared between cases. The blank row 5 of the second case therefore also
    // proves that the 120 Secs text of the first is wiped.
    PersonalityListing();
    EXPECT_EQ(At(5, 55, 26), (c.row5 + std::string(26, ' ')).substr(0, 26));
    EXPECT_EQ(At(6, 55, 26), (c.row6 + std::string(26, ' ')).substr(0, 26));
    EXPECT_EQ(At(7, 55, 26), (c.row7 + std::string(26, ' ')).substr(0, 26));
  }
}

std::string Line(int row) {
  std::string text = At(row, 55, 26);
  // On a blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the result is an empty
  // string.
  return text.substr(0, text.find_last_not_of(' ') + 1);
}

TEST_F(Listing, ExtendedOptionLinesAndMarks) {
  extendedOptions = true;
  options.optionFlags = 0x80;
  // Scan codes count quarter seconds from 0.25, so code 4 is (4 + 1) x 0.25 = 1.25 s and code 15
  // is 4.00 s.
  options.scanDelayCode = 4;
  options.scanWaitCode = 15;
  options.lookbackCode = 0;
  // Bits 0, 8 and 15 stand for channels 1, 9 and 16, which are listed on rows 5, 13 and 20.
  options.scanMask = 0x8101;
  options.priority1On = 15;
  options.priority1Index = 2;
  options.priority2On = 15;
  options.priority2Index = 2;  // both on channel 3: P1 shows
  PersonalityListing();
  EXPECT_EQ(Line(8), "Delayed Scan = 1.25 Secs");
  EXPECT_EQ(Line(9), "        Wait = 4.00 Secs");
  EXPECT_EQ(Line(10), "Pr Lookback  = 0.25 Secs");
  EXPECT_EQ(At(5, 6, 3), "S  ");
  EXPECT_EQ(At(7, 6, 3), " P1");
  EXPECT_EQ(At(13, 6, 3), "S  ");
  EXPECT_EQ(At(20, 6, 3), "S  ");

  options.priority2Index = 5;
  // The delay and wait codes keep their values; the cleared bit 7 alone makes both lines read
  // Disabled.
  options.optionFlags = 0;
  PersonalityListing();
  EXPECT_EQ(At(10, 6, 3), " P2");
  EXPECT_EQ(Line(8), "Delayed Scan Disabled");
  EXPECT_EQ(Line(9), "        Wait Disabled");

  // Without the extended set the marks are not drawn.
  extendedOptions = false;
  PersonalityListing();
  EXPECT_EQ(At(5, 6, 3), "   ");
  EXPECT_EQ(Line(8), "");
}

TEST_F(Listing, SoftwareVersionLinesAndTheRadioLine) {
  StartJob('3', '3');
  swVersion = 'B';
  eepromType = '2';
  portIndex = 1;
  // The monitor bit works in reverse: set means disabled.
  options.optionFlags = 0x0E;  // band bit, marked idle, monitor off
  options.powerSaveOn = true;
  // The off time is (255 + 2) x 0.05 = 12.85 s, the on time (15 + 5) x 0.01 = 0.20 s and the delay
  // 7 + 1 = 8 s.
  options.rxOffCode = 255;
  options.rxOnCode = 15;
  options.psDelayCode = 7;
  PersonalityListing();
  EXPECT_EQ(At(25, 1, 54), "   DT90  132 - 174 MHz, sp = 25.0 KHz, sw ver B" + std::string(7, ' '));
  EXPECT_EQ(At(25, 55, 22), "prom = 2,  port = COM2");
  EXPECT_EQ(Line(8), "Marked Idle Enabled");
  EXPECT_EQ(Line(9), "Monitor Disabled");
  EXPECT_EQ(Line(10), "Power Save:");
  EXPECT_EQ(Line(11), " Rx OFF TIME = 12.85 S");
  EXPECT_EQ(Line(12), " Rx ON  TIME =  0.20 S");
  EXPECT_EQ(Line(13), " DELAY  TIME =  8    S");

  options.powerSaveOn = false;
  PersonalityListing();
  EXPECT_EQ(Line(11), " Rx OFF TIME Disabled");
  EXPECT_EQ(Line(12), " Rx ON  TIME Disabled");
  EXPECT_EQ(Line(13), " DELAY  TIME Disabled");

  swVersion = 'A';
  // In version A bit 1 means P-save, whereas in version B the same bit is the band bit.
  options.optionFlags = 0x02;
  PersonalityListing();
  EXPECT_EQ(Line(8), "Marked Idle Disabled");
  EXPECT_EQ(Line(9), "Monitor Enabled");
  EXPECT_EQ(Line(10), "P-save Enabled");
  EXPECT_EQ(Line(11), "");  // the version B rows are cleared

  StartJob('1', '1');
  PersonalityListing();
  EXPECT_EQ(At(25, 1, 37), "   RK400 132 - 174 MHz, sp = 12.5 KHz");
}

}  // namespace
