/*
 * Checks the tone table against an independently typed listing, then the conversions built on it:
 * text to slot index, index to text, and indexes packed into channel bytes. The table comes first
 * because the text conversions search it or print from it. Text output also depends on a display
 * setting in the global config, so tests switch it before calling, and the report text is read
 * from the global working channel. The fixture resets both globals before each test.
 */
#include "kaltune/data/tones.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "kaltune/config/config.h"
#include "kaltune/data/radio_image.h"

namespace kaltune {
namespace {

// The tone table as the radio documents it, typed out slot by slot: slot,
// Hz ("none" for no tone, "0" for off), code ("-" for none).
const char kToneListing[] = R"(
0 250.3 -    16 218.1 -    32 233.6 -    48 203.5 M1
1 none -     17 none -     33 none -     49 none -
2 241.8 -    18 210.7 -    34 225.7 -    50 192.8 7A
3 0 OF       19 none -     35 none -     51 none -
4 141.3 4A   20 123.0 3Z   36 131.8 3B   52 114.8 2A
5 none -     21 none -     37 none -     53 none -
6 136.5 4Z   22 118.8 2B   38 127.3 3A   54 110.9 2Z
7 none -     23 97.4 ZB    39 none -     55 91.5 ZZ
8 186.2 7Z   24 162.2 5B   40 173.8 6A   56 151.4 5Z
9 none -     25 none -     41 none -     57 none -
10 179.9 6B  26 156.7 5A   42 167.9 6Z   58 146.2 4B
11 none -    27 none -     43 none -     59 none -
12 107.2 1B  28 88.5 YB    44 100.0 1Z   60 77.0 XB
13 none -    29 none -     45 none -     61 none -
14 103.5 1A  30 82.5 YZ    46 94.8 ZA    62 71.9 XA
15 85.4 YA   31 74.4 UA    47 79.7 SP    63 67.0 XZ
)";

class TonesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    imageState = ImageState{};
    config = ConfigState{};
  }
  // The display setting is global, so a test that ends with codes switched on would otherwise
  // change what later tests see.
  void TearDown() override { config = ConfigState{}; }
  static void ShowCodes(bool on) { SetConfigByte(kCfgToneDisplay, on ? 1 : 0); }
};

TEST_F(TonesTest, TableMatchesTheRadiosListing) {
  std::istringstream in(kToneListing);
  int slot = 0;
  std::string hz, code;
  int seen = 0;
  bool present[kToneSlots] = {};
  while (in >> slot >> hz >> code) {
    SCOPED_TRACE("slot " + std::to_string(slot));
    ASSERT_GE(slot, 0);
    ASSERT_LT(slot, kToneSlots);
    present[slot] = true;
    ++seen;
    const ToneSlot& entry = ToneCodeTable[static_cast<size_t>(slot)];
    // Adding 0.5 before the cast rounds to the nearest tenth, so a product just under 2503 for
    // 250.3 is not cut to 2502.
    int16_t word = hz == "none" ? kNoTone : static_cast<int16_t>(std::stod(hz) * 10 + 0.5);
    EXPECT_EQ(entry.tenthsOfHz, word);
    EXPECT_EQ(std::string(entry.code), code == "-" ? "" : code);
  }
  // The count and the flags together prove that each slot is listed exactly once: a duplicate
  // would leave another slot's flag unset.
  EXPECT_EQ(seen, kToneSlots);
  for (int i = 0; i < kToneSlots; ++i) EXPECT_TRUE(present[i]) << i;
}

TEST_F(TonesTest, ToneByText) {
  // A number is rounded to tenths of Hz, halves away from zero, and must then equal a table entry:
  // 250.25 becomes 2503 and finds slot 0, while 250.36 becomes 2504 and finds nothing.
  struct {
    const char* text;
    int index;
  } cases[] = {
      {"XZ", 63}, {"67", 63}, {"67.0", 63}, {"67.00", 63}, {"ZA", 46}, {"ZB", 23}, {"OFF", 3},
      {"", 3},    {"OF", 3},  {"250.3", 0}, {"88.5", 28},  {"M1", 48}, {"69.3", kToneNotFound},
      // Neither a code nor a number: reads as 0, which is the off slot.
      {"HELLO", 3}, {"1.2.3", 3},
      // Decimal only: hexadecimal and the words of a C library's number
      // reader are not numbers either.
      {"0X43", 3}, {"0X1A", 3}, {"0X1P6", 3}, {"INF", 3}, {"NAN", 3}, {"6.7E1", 63},
      // A slot without a tone is never the answer, whatever is typed.
      {"-0.1", kToneNotFound}, {"250.25", 0}, {"250.34", 0}, {"250.36", kToneNotFound},
  };
  for (const auto& c : cases) EXPECT_EQ(ToneByText(c.text), c.index) << '"' << c.text << '"';
}

TEST_F(TonesTest, ToneTextAsFrequenciesAndAsCodes) {
  // Index 3 reads OFF in both modes although its table code is OF. Slot 0 has a tone but no code,
  // so it shows empty as a code; -1 and 64 lie outside the table, and 1 and 61 hold no tone.
  struct {
    int index;
    const char* frequency;
    const char* code;
  } cases[] = {
      {63, " 67.0", "XZ"}, {0, "250.3", ""},   {3, "OFF", "OFF"}, {44, "100.0", "1Z"},
      {64, "ERR", "ERR"},  {1, "ERR", "ERR"},  {61, "ERR", "ERR"}, {-1, "ERR", "ERR"},
  };
  for (const auto& c : cases) {
    ShowCodes(false);
    EXPECT_EQ(ToneText(c.index, false), c.frequency) << c.index;
    std::string padded = std::string(c.frequency) + "     ";
    EXPECT_EQ(ToneText(c.index, true), padded.substr(0, 5)) << c.index;
    ShowCodes(true);
    EXPECT_EQ(ToneText(c.index, false), c.code) << c.index;
    padded = std::string(c.code) + "     ";
    EXPECT_EQ(ToneText(c.index, true), padded.substr(0, 5)) << c.index;
  }
}

TEST_F(TonesTest, EveryToneTextReadsBackAsItsSlot) {
  for (bool codes : {false, true}) {
    ShowCodes(codes);
    for (int i = 0; i < kToneSlots; ++i) {
      if (ToneCodeTable[static_cast<size_t>(i)].tenthsOfHz == kNoTone) continue;
      std::string text = ToneText(i, false);
      if (codes && text.empty()) continue;  // slots without a code show nothing
      size_t first = text.find_first_not_of(' ');
      // Leading blanks must go first: ToneByText does not accept them in a number, so " 67.0"
      // would read as 0 and give the off slot.
      EXPECT_EQ(ToneByText(text.substr(first)), i) << text;
    }
  }
}

TEST_F(TonesTest, IndexesInTheChannelBytes) {
  uint8_t channel[14] = {};
  channel[12] = 0xA0;  // high nibble: the five-digit code before
  SetToneIndexes(channel, 63, 3);
  // Index 63 is split: its upper four bits, 15, fill the low nibble here, and its lower two go to
  // the top of the next byte, above index 3, giving 0xC3.
  EXPECT_EQ(channel[12], 0xAF);
  EXPECT_EQ(channel[13], 0xC3);
  EXPECT_EQ(ToneIndexA(channel), 63);
  EXPECT_EQ(ToneIndexB(channel), 3);
  // The same buffer is reused, so bits left from the previous pair would show up as a wrong index.
  for (int a : {0, 1, 2, 5, 46, 62}) {
    for (int b : {0, 23, 63}) {
      SetToneIndexes(channel, a, b);
      EXPECT_EQ(ToneIndexA(channel), a);
      EXPECT_EQ(ToneIndexB(channel), b);
      EXPECT_EQ(channel[12] & 0xF0, 0xA0);
    }
  }
}

TEST_F(TonesTest, ReportTextIsBothShortFormsWithTwoBlanks) {
  SetToneIndexes(imageState.workChannel.data(), 63, 3);
  // Each tone is padded to five characters before its two blanks, so OFF is followed by four.
  EXPECT_EQ(ToneReportText(), " 67.0  OFF    ");
  ShowCodes(true);
  EXPECT_EQ(ToneReportText(), "XZ     OFF    ");
}

}  // namespace
}  // namespace kaltune
