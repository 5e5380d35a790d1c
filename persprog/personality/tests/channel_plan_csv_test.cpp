// Channel plans as CSV: the columns a plan travels in, read into the
// working records with the channel editor's rules (band, raster, tone
// table), refused whole with the first bad value, and written back so that
// an export imported again gives the same image bytes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/testing/temp_dir.h"
#include "persprog/personality/channel_plan_csv.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/personality/listing.h"
#include "persprog/personality/tones.h"
#include "persprog/personality/tests/personality_fixture.h"

using namespace persprog;

namespace {

constexpr const char* kHeader =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,"
    "CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n";

std::string Fixture(const char* name) {
  std::vector<uint8_t> bytes =
      pc::testing::ReadFileBytes(std::string(TEST_SOURCE_DIR) + "/persprog/personality/tests/fixtures/" + name);
  return std::string(bytes.begin(), bytes.end());
}

// The listing's words for a channel: "RX tone TX tone".
std::string Shown(int c) {
  ChannelListing l = ListingOfChannel(c);
  return l.rxFreq + " " + l.rxTone + "|" + l.txFreq + " " + l.txTone;
}

class ChannelPlanCsvTest : public ::testing::Test {
 protected:
  void SetUp() override {
    persprog_test::StartJob('1', '3');  // 132-174 MHz, 6.25 kHz raster
    RawImage.fill(0xFF);
    UnpackImage();
    channelChanged.fill(false);
  }
};

TEST_F(ChannelPlanCsvTest, ImportsTheCommonKindsOfChannel) {
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv(Fixture("channel_plan.csv"), &problem)) << problem.row << " " << problem.reason;
  struct Case {
    int channel;
    const char* shown;
  } cases[] = {
      {1, "146.525000 off  |146.525000 off  "},   // simplex, no tone
      {2, "146.950000 off  |146.350000 100.0 "},  // minus offset, tone sent
      {3, "147.000000 123.0 |147.600000 123.0 "}, // plus offset, tone both ways
      {4, "155.475000  23  |155.475000  23  "},   // DCS both ways
      {5, "150.000000 off  |160.000000 754  "},   // split, DCS sent only
      {6, "162.550000 off  | "},                  // receive only
      {9, "151.625000 131  |151.625000 67.0 "},   // cross: CTCSS out, DCS in
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.channel), c.shown) << "channel " << c.channel;
  for (int c : {7, 8, 10, 16}) EXPECT_EQ(RawImage[6 * (c - 1)], 0xFF) << "unnamed channel " << c << " stays erased";
  for (int c : {1, 5, 9}) {
    EXPECT_TRUE(channelChanged[c]);
    EXPECT_EQ(RawImage[0x5F + c], ChannelChecksum(channelRecords[c])) << "checksum of channel " << c;
  }
}

TEST_F(ChannelPlanCsvTest, ABadValueRefusesTheWholeFileAndNamesRowColumnAndReason) {
  struct Case {
    const char* row;
    const char* column;
    const char* reason;  // a part of it
  } cases[] = {
      {"2,,180.000000,,,,,,,,,,,,,,,,,,", "Frequency", "outside the band"},
      {"2,,146.520000,,,,,,,,,,,,,,,,,,", "Frequency", "off the channel raster"},
      {"2,,146.525000,+,0.003000,,,,,,,,,,,,,,,,", "Offset", "off the channel raster"},
      {"2,,146.525000,,,Tone,69.3,,,,,,,,,,,,,,", "rToneFreq", "not a CTCSS tone"},
      {"2,,146.525000,,,DTCS,,,024,NN,,,,,,,,,,,", "DtcsCode", "not a DCS code"},
      {"2,,146.525000,,,DTCS,,,023,RN,,,,,,,,,,,", "DtcsPolarity", "normal DCS polarity only"},
      {"2,,146.525000,,,DTCS-R,,,,,,,,,,,,,,,", "Tone", "not a tone mode"},
      {"2,,146.525000,,,Cross,,,,,,Tone->Tone->,,,,,,,,,", "CrossMode", "not a cross mode"},
      {"2,,146.525000,x,,,,,,,,,,,,,,,,,", "Duplex", "not blank, +, -, split or off"},
      {"17,,146.525000,,,,,,,,,,,,,,,,,,", "Location", "1 to 16"},
      {"1,,146.525000,,,,,,,,,,,,,,,,,,\n1,,146.550000,,,,,,,,,,,,,,,,,,", "Location", "named twice"},
      {"2,,abc,,,,,,,,,,,,,,,,,,", "Frequency", "not a frequency"},
      // Too large to hold in hertz: refused, not wrapped round into a number.
      {"2,,1e300,,,,,,,,,,,,,,,,,,", "Frequency", "not a frequency"},
      {"2,,146.950000,-,6e53,,,,,,,,,,,,,,,,", "Offset", "not a frequency"},
      // Only digits and a point, as the editor's fields take them.
      {"2,,0x96,,,,,,,,,,,,,,,,,,", "Frequency", "not a frequency"},
      {"2,,1.5e2,,,,,,,,,,,,,,,,,,", "Frequency", "not a frequency"},
      {"2,,+150.000000,,,,,,,,,,,,,,,,,,", "Frequency", "not a frequency"},
      {"2,,150.000.000,,,,,,,,,,,,,,,,,,", "Frequency", "not a frequency"},
      {"0x2,,150.000000,,,,,,,,,,,,,,,,,,", "Location", "1 to 16"},
      {"2,,150.000000,,,Tone,+88.5,,,,,,,,,,,,,,", "rToneFreq", "not a CTCSS tone"},
      // A tone marker names a code of one to three digits.
      {"2,,150.000000,,,,,,,,,,,,,,[RX code -1],,,,", "Comment", "names no code"},
      {"2,,150.000000,,,,,,,,,,,,,,[TX code 4294967335],,,,", "Comment", "names no code"},
  };
  for (const Case& c : cases) {
    SetUp();
    std::string csv = std::string(kHeader) + "1,,150.000000,,,,,,,,,,,,,,,,,,\n" + c.row + "\n";
    RawImageBytes before = RawImage;
    CsvProblem problem;
    EXPECT_FALSE(ImportChannelPlanCsv(csv, &problem)) << c.row;
    EXPECT_EQ(problem.column, c.column) << c.row;
    EXPECT_NE(problem.reason.find(c.reason), std::string::npos) << c.row << ": " << problem.reason;
    EXPECT_GE(problem.row, 3) << c.row;
    EXPECT_TRUE(RawImage == before) << "half imported: " << c.row;
    EXPECT_FALSE(channelChanged[1]) << c.row;
  }
}

TEST_F(ChannelPlanCsvTest, MissingColumnsTakeTheirDefaultsAndUnknownOnesAreIgnored) {
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv("\xEF\xBB\xBFlocation,Frequency,Favourite\r\n3,150.250000,yes\r\n", &problem))
      << problem.reason;
  EXPECT_EQ(Shown(3), "150.250000 off  |150.250000 off  ");
  EXPECT_FALSE(ImportChannelPlanCsv("Name,Frequency\nx,150.0\n", &problem));
  EXPECT_EQ(problem.column, "Location");
  EXPECT_FALSE(ImportChannelPlanCsv("", &problem));
  EXPECT_FALSE(ImportChannelPlanCsv(std::string(kHeader) + "1,\"open,150.0\n", &problem));
}

TEST_F(ChannelPlanCsvTest, ExportThenImportGivesTheSameImageBytes) {
  // Every kind of channel the editor makes, and a channel of another
  // radio's erased neighbours left alone.
  auto put = [](int c, double rx, int rxCode, double tx, int txCode) {
    ChannelRecord& r = channelRecords[c];
    r = ChannelRecord{};
    r.SetRxWord(FreqToSynthWord(RxSynthFrequency(rx), r.bytes[kRecRxOpt]));
    r.bytes[kRecRxOpt] = uint8_t(r.bytes[kRecRxOpt] + rxCode);
    r.SetTxWord(FreqToSynthWord(TxSynthFrequency(tx), r.bytes[kRecTxOpt]));
    r.bytes[kRecTxOpt] = uint8_t(r.bytes[kRecTxOpt] + txCode);
    channelChecksum[c] = ChannelChecksum(r);
  };
  put(1, 146.525, 0, 146.525, 0);
  put(2, 146.95, 0, 146.35, ToneCodeOf(100.0));
  put(3, 147.0, ToneCodeOf(123.0), 147.6, ToneCodeOf(123.0));
  put(4, 155.475, ToneCodeOf(23), 155.475, ToneCodeOf(23));
  put(5, 150.0, ToneCodeOf(67.0), 173.0, ToneCodeOf(754));  // a split with cross tones
  put(6, 162.55, ToneCodeOf(71.9), 0, 0);
  put(7, 0, 0, 140.0, ToneCodeOf(250.3));                    // transmit only
  put(8, 133.0125, kToneExternal, 133.0125, ToneCodeOf(25));  // the external tone
  put(11, 173.99375, ToneCodeOf(26), 132.0, ToneCodeOf(67.0));
  put(12, 151.0, 0, 151.0, 124);  // a code only other equipment writes
  PackImage();
  RawImageBytes original = RawImage;
  std::string csv = persprog::ChannelPlanCsv();
  channelRecords.fill(ChannelRecord{});
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv(csv, &problem)) << problem.row << " " << problem.column << " " << problem.reason
                                                    << "\n" << csv;
  EXPECT_TRUE(RawImage == original) << csv;
  EXPECT_NE(csv.find("[RX ext]"), std::string::npos);
  EXPECT_NE(csv.find("[TX code 124]"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",split,173.000000,"), std::string::npos) << csv;
}

TEST_F(ChannelPlanCsvTest, AChannelTheFileDoesNotNameIsCleared) {
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv(std::string(kHeader) + "1,,150.000000,,,,,,,,,,,,,,,,,,\n", &problem));
  ASSERT_TRUE(ImportChannelPlanCsv(std::string(kHeader) + "2,,151.000000,,,,,,,,,,,,,,,,,,\n", &problem));
  EXPECT_EQ(Shown(1), " | ");
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RawImage[i], 0) << "byte " << i;
  EXPECT_EQ(Shown(2), "151.000000 off  |151.000000 off  ");
}

}  // namespace
