// Reports of fixture images printed through the spooler into a printer
// file and compared byte for byte with the checked-in reports beside them
// (KALTUNE_WRITE_REPORTS=1 writes them anew, for review like code).
#include "kaltune/print/report.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/data/band_table.h"
#include "kaltune/data/clock_record.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/messages.h"
#include "kaltune/print/print_spooler.h"
#include "pc/lpt.h"
#include "pc/testing/temp_dir.h"

namespace kaltune {
namespace {

namespace pt = pc::testing;

std::string FixturePath(const std::string& name) {
  return std::string(TEST_SOURCE_DIR) + "/kaltune/print/tests/fixtures/" + name;
}

std::string AsText(const std::vector<uint8_t>& bytes) { return std::string(bytes.begin(), bytes.end()); }

size_t CountOf(const std::string& text, const std::string& part) {
  size_t n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + part.size())) ++n;
  return n;
}

struct PrinterStrings {
  const char* before;
  const char* valueStart;
  const char* valueEnd;
  const char* after;
};

class ReportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pt::EnterTempDir(&dir, "report"));
    const char* bin = getenv("BIN_DIR");
    ASSERT_NE(bin, nullptr);
    int count = kMessageIndexSize;
    ASSERT_EQ(LoadMessages(std::string(bin) + "/KALTUNE.MSG", &count), kMessagesLoaded);
    LoadBandTable();
    printerFile = dir.path + "/printer.out";
    setenv("LPT1", printerFile.c_str(), 1);
    pc::ResetPrinters();
    InitPrintSpooler();
    config = ConfigState{};
    SetConfigByte(kCfgPrinterPort, 1);  // 378h
    // Thursday 24 December 2026, 09:05:07.
    clockRecord = ClockRecord{7, 5, 9, 24, 12, 46};
  }
  void TearDown() override {
    pc::ResetPrinters();
    unsetenv("LPT1");
    CloseMessages();
    pt::LeaveTempDir(&dir);
  }
  // The image of a data file, as after F3.
  void LoadImage(const std::string& fixture) {
    std::vector<uint8_t> bytes = pt::ReadFileBytes(FixturePath(fixture));
    ASSERT_FALSE(bytes.empty()) << fixture;
    imageState = ImageState{};
    std::copy(bytes.begin(), bytes.end(), imageState.image.begin());
    BandAfterLoad();
  }
  void SetStrings(const PrinterStrings& s) {
    SetConfigString(kCfgReportHeader1, kConfigTextChars, s.before);
    SetConfigString(kCfgReportHeader2, kConfigTextChars, s.valueStart);
    SetConfigString(kCfgReportHeader3, kConfigTextChars, s.valueEnd);
    SetConfigString(kCfgReportHeader4, kConfigTextChars, s.after);
  }
  // Prints and lets the background steps drain the spooler.
  std::string PrintAndDrain() {
    PrintReport();
    size_t spooled = SpoolerUnsent();
    for (size_t i = 0; i <= spooled + 1; ++i) SpoolerStep();
    EXPECT_EQ(SpoolerUnsent(), 0u);
    EXPECT_EQ(SpoolerStatus(), kSpoolerIdle);
    std::string printed = AsText(pt::ReadFileBytes(printerFile));
    EXPECT_EQ(printed.size(), spooled) << "every spooled byte reached the printer";
    return printed;
  }
  void ExpectReport(const std::string& printed, const std::string& expectedName) {
    if (getenv("KALTUNE_WRITE_REPORTS") != nullptr) {
      pt::WriteFileBytes(FixturePath(expectedName), std::vector<uint8_t>(printed.begin(), printed.end()));
      GTEST_SKIP() << "wrote " << expectedName;
    }
    std::string expected = AsText(pt::ReadFileBytes(FixturePath(expectedName)));
    ASSERT_FALSE(expected.empty()) << expectedName;
    EXPECT_EQ(printed, expected) << expectedName;
  }
  pt::TempDir dir;
  std::string printerFile;
};

// Printer strings: ESC "@" and a doubled backslash before, ESC "E" and
// ESC "F" around every value, a form feed after.
const PrinterStrings kBoldValues = {"\\027@\\\\Start", "\\027E", "\\027F", "\\012"};

TEST_F(ReportTest, EveryValueStandsBetweenThePrinterStrings) {
  LoadImage("report_two_sets.dat");
  SetStrings(kBoldValues);
  std::string printed = PrintAndDrain();
  ExpectReport(printed, "report_two_sets_bold.prn");

  EXPECT_EQ(printed.substr(0, 8), "\x1b@\\Start") << "the doubled backslash prints one";
  EXPECT_EQ(printed.back(), '\f');
  // 19 radio-wide lines (37 values), 12 lines (23 values) per set, one pair
  // per channel.
  size_t values = 37 + 2 * 23 + 3;
  EXPECT_EQ(CountOf(printed, "\x1b" "E"), values);
  EXPECT_EQ(CountOf(printed, "\x1b" "F"), values);
  for (size_t at = printed.find("\x1b" "E"); at != std::string::npos; at = printed.find("\x1b" "E", at + 1)) {
    size_t end = printed.find("\x1b" "F", at);
    ASSERT_NE(end, std::string::npos);
    EXPECT_LT(end, printed.find("\x1b" "E", at + 1)) << "at " << at;
  }
}

TEST_F(ReportTest, CodesOffTonesAsCodesAndNoPrinterStrings) {
  LoadImage("report_two_sets.dat");
  SetStrings({"", "", "", ""});
  SetConfigByte(kCfgToneDisplay, 1);
  std::string printed = PrintAndDrain();
  ExpectReport(printed, "report_two_sets_plain.prn");
  EXPECT_EQ(printed.find('\x1b'), std::string::npos);
  // Set 1's code of field 305 and channel 2's code at byte 2 have FFh or
  // F0h as first byte: both print OFF.
  EXPECT_GE(CountOf(printed, "OFF"), 2u);
}

TEST_F(ReportTest, NoSetsAndNoChannelsGiveTheHeadingAndTheRadioWideLinesOnly) {
  LoadImage("report_empty.dat");
  SetStrings(kBoldValues);
  std::string printed = PrintAndDrain();
  ExpectReport(printed, "report_empty.prn");
  EXPECT_EQ(CountOf(printed, "\x1b" "E"), 37u);
  EXPECT_EQ(printed.find(std::string(MessageText(kReportSetMessage))), std::string::npos);
  EXPECT_NE(printed.find(std::string(MessageText(kReportChannelHeadMessage))), std::string::npos);
}

// Far longer than the 16383 bytes of the old ring: printed whole.
TEST_F(ReportTest, TwoHundredFiftyFiveChannelsPrintWhole) {
  LoadImage("report_255_channels.dat");
  SetStrings(kBoldValues);
  std::string printed = PrintAndDrain();
  EXPECT_GT(printed.size(), 16383u);
  EXPECT_FALSE(SpoolerOverflow());
  ExpectReport(printed, "report_255_channels.prn");
  size_t at = 0;
  for (int c = 1; c <= 255; ++c) {
    char start[16];
    snprintf(start, sizeof start, "\r\n%2d  \x1b" "E", c);
    at = printed.find(start, at);
    ASSERT_NE(at, std::string::npos) << "channel " << c;
  }
}

TEST(ExpandEscapesTest, Cases) {
  struct Case {
    const char* text;
    int limit;
    std::string expanded;
  } cases[] = {
      {"\\027E", 41, "\x1b" "E"},
      {"a\\\\b", 41, "a\\b"},
      {"\\\\\\065", 41, "\\A"},
      {"\\0x7", 41, std::string("\x07")},      // non-digits inside the three are skipped
      {"\\999", 41, std::string(1, char(999 % 256))},  // kept modulo 256 as it is built
      {"\\300", 41, std::string(1, char(300 % 256))},
      {"ab\\02", 41, "ab"},                    // cut short by the end: nothing
      {"ab\\", 41, "ab"},
      {"abcdef", 4, "abc"},                    // limit - 1 characters
      {"ab\\027", 5, "ab"},                    // the cut comes before the escapes
      {"", 32, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExpandEscapes(c.text, c.limit), c.expanded) << c.text;
}

}  // namespace
}  // namespace kaltune

namespace kaltune {
namespace {

// The largest image (63 sets, 255 channels) with every printer string at
// its longest: the whole report is held and printed.
TEST_F(ReportTest, TheLargestImageWithTheLongestPrinterStringsPrintsWhole) {
  imageState = ImageState{};
  imageState.image[kHdrSetCount] = 63;
  imageState.image[kHdrChannelCount] = 255;
  for (int i = 28; i < ImageLength(); ++i) imageState.image[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7);
  BandAfterLoad();
  std::string longest(kConfigTextChars, 'x');
  SetStrings({longest.c_str(), longest.c_str(), longest.c_str(), longest.c_str()});
  std::string printed = PrintAndDrain();
  EXPECT_FALSE(SpoolerOverflow());
  const size_t values = 37 + 63 * 23 + 255;
  EXPECT_EQ(CountOf(printed, std::string(40, 'x')), 2 * values) << "two strings a value, each cut to 40";
  EXPECT_EQ(CountOf(printed, std::string(31, 'x')), 2 * values + 2) << "and the two outer ones, cut to 31";
  EXPECT_GT(printed.size(), 200000u) << "about 240 KB with the texts of this build";
}

}  // namespace
}  // namespace kaltune
