// Channel plans as CSV: the columns a plan travels in, read into the
// working records with the channel editor's rules (band, raster, tone
// table), refused whole with the first bad value, and written back so that
// an export imported again gives the same image bytes.
#include <gtest/gtest.h>

#include <algorithm>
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

// Ends in a bare LF, while exports end their lines in CRLF, so the tests between them put both
// line ends through the import.
constexpr const char* kHeader =
    "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,"
    "CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n";

// Reads the file as raw bytes, so its line ends and any byte order mark reach the import
// untouched. The string is returned by value; a temporary passed straight to the import lives
// until that call's full expression ends, which is long enough for its string_view parameter.
std::string Fixture(const char* name) {
  std::vector<uint8_t> bytes =
      pc::testing::ReadFileBytes(std::string(TEST_SOURCE_DIR) + "/persprog/personality/tests/fixtures/" + name);
  return std::string(bytes.begin(), bytes.end());
}

// The listing's words for a channel: "RX tone TX tone".
std::string Shown(int c) {
  // The separators are added even when the listing leaves a field empty. A receive-only channel
  // therefore reads "162.550000 off  | " and a cleared one " | ", and the expected texts must keep
  // those blanks.
  ChannelListing l = ListingOfChannel(c);
  return l.rxFreq + " " + l.rxTone + "|" + l.txFreq + " " + l.txTone;
}

class ChannelPlanCsvTest : public ::testing::Test {
 protected:
  // Also called by hand, between the cases of a loop and in the middle of a test, to get back to
  // an erased radio. The order matters: the plan is set first, then the image is erased and
  // unpacked. Unpacking erased channels clears their working records and marks them changed, so
  // the flags are reset last; otherwise a later check of channelChanged could not tell an import's
  // mark from this one.
  void SetUp() override {
    persprog_test::StartJob('1', '3');  // 132-174 MHz, 6.25 kHz raster
    RawImage.fill(0xFF);
    UnpackImage();
    channelChanged.fill(false);
  }
};

// The fixture names only some locations, so one import shows both what a row writes and what a
// missing row leaves alone.
TEST_F(ChannelPlanCsvTest, ImportsTheCommonKindsOfChannel) {
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv(Fixture("channel_plan.csv"), {}, &problem, nullptr)) << problem.row << " " << problem.reason;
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
  // The index is the low receive byte of the channel's record: channel 7 starts at byte 36,
  // channel 16 at byte 90. The working records of these channels were cleared to 0 by UnpackImage,
  // so finding FF here shows that the import did not pack those zeros over the erased bytes.
  for (int c : {7, 8, 10, 16}) EXPECT_EQ(RawImage[6 * (c - 1)], 0xFF) << "unnamed channel " << c << " stays erased";
  for (int c : {1, 5, 9}) {
    EXPECT_TRUE(channelChanged[c]);
    // Checksums lie one byte a channel from 60h, so channel 1 is at 60h and channel 9 at 68h.
    EXPECT_EQ(RawImage[0x5F + c], ChannelChecksum(channelRecords[c])) << "checksum of channel " << c;
  }
}

TEST_F(ChannelPlanCsvTest, ABadValueRefusesTheWholeFileAndNamesRowColumnAndReason) {
  // Each row breaks one rule, and the numbers sit close to it. On the 6.25 kHz raster 146.525 MHz
  // is step 23444, while 146.520 would be step 23443.2; adding an offset of 0.003 gives 146.528,
  // again between steps. The marker code 4294967335 is 2^32 + 39, which would pass for 39 if it
  // were cut to 32 bits.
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
      // A transmit frequency of 0 would make the channel receive-only.
      {"2,,146.525000,split,0.000000,,,,,,,,,,,,,,,,", "Offset", "comes out at 0.000000 MHz (Duplex off"},
      {"2,,146.525000,-,146.525000,,,,,,,,,,,,,,,,", "Offset", "comes out at 0.000000 MHz"},
      {"2,,146.525000,-,150.000000,,,,,,,,,,,,,,,,", "Offset", "comes out at -3.475000 MHz"},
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
    // Each case starts from the erased radio again, so an import that wrongly succeeds in one case
    // cannot disturb the next.
    SetUp();
    // The row for channel 1 is good and comes before the bad one. An import that stored rows as it
    // read them would already have written channel 1 when it reached the error.
    std::string csv = std::string(kHeader) + "1,,150.000000,,,,,,,,,,,,,,,,,,\n" + c.row + "\n";
    RawImageBytes before = RawImage;
    CsvProblem problem;
    EXPECT_FALSE(ImportChannelPlanCsv(csv, {}, &problem, nullptr)) << c.row;
    EXPECT_EQ(problem.column, c.column) << c.row;
    EXPECT_NE(problem.reason.find(c.reason), std::string::npos) << c.row << ": " << problem.reason;
    // The header counts as row 1 and the good channel as row 2, so the bad row is row 3 or, in the
    // case that holds two rows, possibly later.
    EXPECT_GE(problem.row, 3) << c.row;
    EXPECT_TRUE(RawImage == before) << "half imported: " << c.row;
    // Channel 1 has the valid row, so its flag staying clear shows that checking finishes before
    // anything is stored.
    EXPECT_FALSE(channelChanged[1]) << c.row;
  }
}

TEST_F(ChannelPlanCsvTest, MissingColumnsTakeTheirDefaultsAndUnknownOnesAreIgnored) {
  CsvProblem problem;
  // The header begins with a UTF-8 byte order mark and a lower-case "location", and neither may
  // hide the column. The hex escape \xBF ends only because "l" is not a hex digit; a header
  // starting with a letter from a to f would be swallowed into the escape.
  ASSERT_TRUE(ImportChannelPlanCsv("\xEF\xBB\xBFlocation,Frequency,Favourite\r\n3,150.250000,yes\r\n", {}, &problem, nullptr))
      << problem.reason;
  // With no Duplex, Offset or Tone column the channel comes out simplex and without tones.
  EXPECT_EQ(Shown(3), "150.250000 off  |150.250000 off  ");
  EXPECT_FALSE(ImportChannelPlanCsv("Name,Frequency\nx,150.0\n", {}, &problem, nullptr));
  EXPECT_EQ(problem.column, "Location");
  EXPECT_FALSE(ImportChannelPlanCsv("", {}, &problem, nullptr));
  // The quote before "open" is never closed, so the quoted cell runs to the end of the file.
  EXPECT_FALSE(ImportChannelPlanCsv(std::string(kHeader) + "1,\"open,150.0\n", {}, &problem, nullptr));
}

TEST_F(ChannelPlanCsvTest, ExportThenImportGivesTheSameImageBytes) {
  // Every kind of channel the editor makes, and a channel of another
  // radio's erased neighbours left alone.
  auto put = [](int c, double rx, int rxCode, double tx, int txCode) {
    ChannelRecord& r = channelRecords[c];
    // The record must be zeroed before the words are set, because FreqToSynthWord sets bit 7 of
    // the option byte but never clears it; a bit left from earlier content would change the N
    // count.
    r = ChannelRecord{};
    r.SetRxWord(FreqToSynthWord(RxSynthFrequency(rx), r.bytes[kRecRxOpt]));
    // The tone code is added after the synthesiser word is made, so that bit 7, which may have
    // just been set, is kept. Codes fit in bits 0..6, so nothing carries: 80h + 124 is FCh.
    r.bytes[kRecRxOpt] = uint8_t(r.bytes[kRecRxOpt] + rxCode);
    r.SetTxWord(FreqToSynthWord(TxSynthFrequency(tx), r.bytes[kRecTxOpt]));
    r.bytes[kRecTxOpt] = uint8_t(r.bytes[kRecTxOpt] + txCode);
    // Taken last, since it covers all six bytes, tone codes included.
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
  // Both ends of the band: 173.99375 MHz is the last 6.25 kHz step below 174, and 132.0 is the
  // lower edge itself.
  put(11, 173.99375, ToneCodeOf(26), 132.0, ToneCodeOf(67.0));
  put(12, 151.0, 0, 151.0, 124);  // a code only other equipment writes
  // put changes only the working records and checksums. Packing brings RawImage into line with
  // them, so the copy taken next is what the import has to reproduce.
  PackImage();
  RawImageBytes original = RawImage;
  std::string csv = persprog::ChannelPlanCsv();
  // Done after the export, which reads these records. With them wiped, the channels have to come
  // back out of the CSV text.
  channelRecords.fill(ChannelRecord{});
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv(csv, {}, &problem, nullptr)) << problem.row << " " << problem.column << " " << problem.reason
                                                    << "\n" << csv;
  EXPECT_TRUE(RawImage == original) << csv;
  EXPECT_NE(csv.find("[RX ext]"), std::string::npos);
  // The listing shows codes above 123 as "ext", but the export must keep 124 apart from the
  // external tone, or the number would be lost on the way back.
  EXPECT_NE(csv.find("[TX code 124]"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",split,173.000000,"), std::string::npos) << csv;
}

// The two forms CHIRP writes, hand-written from its documented columns:
// the 18 columns of releases before 2023 (no RxDtcsCode, CrossMode or
// Power), memories from 0 as a new CHIRP file has them; and the 21
// columns of later ones.
struct Warned {
  int row;
  std::string column;
  // Compares row and column, which is what std::find and the vector comparisons below rely on.
  bool operator==(const Warned&) const = default;
};

// Drops the reason texts, so that a test can compare which cells were warned about and check the
// wording separately.
std::vector<Warned> WarnedCells(const std::vector<CsvProblem>& warnings) {
  std::vector<Warned> cells;
  for (const CsvProblem& w : warnings) cells.push_back({w.row, w.column});
  return cells;
}

// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of Warned.
// A failed comparison then prints "row 3 Skip" instead of raw bytes.
void PrintTo(const Warned& w, std::ostream* os) { *os << "row " << w.row << " " << w.column; }

TEST_F(ChannelPlanCsvTest, ACHIRPFileFromMemoryZeroNeedsRenumberAndTellsWhatIsLeftOut) {
  extendedOptions = true;  // this radio has a scan list
  CsvProblem problem;
  std::vector<CsvProblem> warnings;
  EXPECT_FALSE(ImportChannelPlanCsv(Fixture("chirp_18_columns.csv"), {}, &problem, &warnings));
  // Row 2 is the first line after the header, the memory numbered 0.
  EXPECT_EQ(problem.row, 2);
  EXPECT_EQ(problem.column, "Location");
  EXPECT_NE(problem.reason.find("\"0\" is not a channel of this radio (1 to 16); --renumber fills"),
            std::string::npos)
      << problem.reason;

  PlanImportOptions renumber;
  renumber.renumber = true;
  // Starts from an empty scan list, so every bit found afterwards was set by this import.
  options.scanMask = 0;
  ASSERT_TRUE(ImportChannelPlanCsv(Fixture("chirp_18_columns.csv"), renumber, &problem, &warnings))
      << problem.row << " " << problem.column << " " << problem.reason;
  struct Case {
    int channel;
    const char* shown;
  } cases[] = {
      {1, "146.525000 off  |146.525000 off  "},    // memory 0
      {2, "146.950000 off  |146.350000 100.0 "},
      {3, "147.000000 131.8 |147.600000 123.0 "},  // Cross without CrossMode: Tone->Tone
      {4, "145.375000 off  |145.375000 off  "},    // DV: the frequency kept, the calls not
      {5, "155.475000  23  |155.475000  23  "},
  };
  for (const Case& c : cases) EXPECT_EQ(Shown(c.channel), c.shown) << "channel " << c.channel;
  // Skip "S" keeps channel 2 out of the scan list; "P" scans (with a word).
  EXPECT_EQ(options.scanMask, 0x1D);
  // 1Dh is binary 00011101: channels 1, 3, 4 and 5 scan and channel 2 does not. The mask must
  // reach the image as well as the working value, and element 0 of channelChanged marks the option
  // block.
  EXPECT_EQ(RawImage[kOptScanMaskLo], 0x1D);
  EXPECT_EQ(RawImage[kOptScanMaskHi], 0);
  EXPECT_TRUE(channelChanged[0]);
  std::vector<Warned> want = {
      {2, "Name"},   {2, "TStep"},   {3, "Name"},     {3, "Comment"},  {4, "Name"},     {5, "Mode"},
      {5, "Name"},   {5, "URCALL"},  {5, "RPT1CALL"}, {5, "RPT2CALL"}, {6, "Skip"},
  };
  std::vector<Warned> got = WarnedCells(warnings);
  // Both lists are sorted by row and column, so the order in which the import gives its warnings
  // does not matter. The comparison is exact: a warning left over from the refused import, which
  // was given the same vector, would fail it too.
  std::sort(got.begin(), got.end(), [](const Warned& a, const Warned& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  std::sort(want.begin(), want.end(), [](const Warned& a, const Warned& b) {
    return a.row != b.row ? a.row < b.row : a.column < b.column;
  });
  EXPECT_EQ(got, want);
  std::vector<std::string> reasons;
  for (const CsvProblem& w : warnings) reasons.push_back(w.reason);
  for (const char* reason : {"\"DV\" not kept: the channel works in FM, as the radio's spacing gives",
                             "\"Tuesdays, 8 pm\" not kept: the radio keeps no comments",
                             "\"5.00\" not kept: the radio's channel raster is 6.25 kHz",
                             "\"CQCQCQ\" not kept: the radio has no digital voice"})
    EXPECT_NE(std::find(reasons.begin(), reasons.end(), reason), reasons.end()) << reason;

  // A radio without a scan list keeps no Skip: it says so.
  extendedOptions = false;
  ASSERT_TRUE(ImportChannelPlanCsv(Fixture("chirp_18_columns.csv"), renumber, &problem, &warnings));
  bool skipWarned = false;
  // Row 3 is channel 2, whose Skip is "S". The same cell gave no warning while the radio had a
  // scan list.
  for (const CsvProblem& w : warnings)
    skipWarned = skipWarned || (w.row == 3 && w.column == "Skip" && w.reason == "\"S\" not kept: this radio has no scan list");
  EXPECT_TRUE(skipWarned);
}

TEST_F(ChannelPlanCsvTest, CrossModeIsTakenFromItsColumnWhenTheFileHasOne) {
  CsvProblem problem;
  std::vector<CsvProblem> warnings;
  ASSERT_TRUE(ImportChannelPlanCsv(Fixture("chirp_21_columns.csv"), {}, &problem, &warnings))
      << problem.row << " " << problem.column << " " << problem.reason;
  // CrossMode reads sent->received, while Shown puts the receive side first. Tone->DTCS therefore
  // appears as DCS 131 received and 67.0 sent.
  EXPECT_EQ(Shown(1), "151.625000 131  |151.625000 67.0 ");  // Tone->DTCS
  EXPECT_EQ(Shown(3), "150.000000 off  |160.000000 754  ");  // DTCS->
  std::vector<Warned> got = WarnedCells(warnings);
  for (Warned w : {Warned{3, "Name"}, Warned{3, "Mode"}, Warned{3, "TStep"}, Warned{3, "Power"}, Warned{3, "Skip"}})
    EXPECT_NE(std::find(got.begin(), got.end(), w), got.end()) << w.row << " " << w.column;
  // The loop above only asks that certain cells of row 3 are among the warnings; this count rules
  // out a warning on any other row.
  EXPECT_EQ(std::count_if(got.begin(), got.end(), [](const Warned& w) { return w.row != 3; }), 0)
      << "rows 2 and 4 hold only what the radio holds";

  // A CrossMode column that is there must name the mode.
  const char* header21 =
      "Location,Frequency,Tone,rToneFreq,cToneFreq,DtcsCode,RxDtcsCode,CrossMode\n";
  struct Case {
    const char* row;
    const char* reason;
  } cases[] = {
      {"1,150.000000,Cross,67.0,88.5,023,023,", "empty, but a Cross row needs a cross mode"},
      {"1,150.000000,Cross,67.0,88.5,023,023,Tone->Tone->", "\"Tone->Tone->\" is not a cross mode"},
      {"1,150.000000,Cross,67.0,88.5,023,023,Tone", "\"Tone\" is not a cross mode"},
  };
  // An empty cell in a CrossMode column is refused, unlike a file that lacks the column, where a
  // Cross row is taken as Tone->Tone.
  for (const Case& c : cases) {
    EXPECT_FALSE(ImportChannelPlanCsv(std::string(header21) + c.row + "\n", {}, &problem, nullptr)) << c.row;
    EXPECT_EQ(problem.column, "CrossMode") << c.row;
    EXPECT_NE(problem.reason.find(c.reason), std::string::npos) << c.row << ": " << problem.reason;
  }
}

// Tools that write the older 18 columns keep Comment but drop CrossMode and
// RxDtcsCode; the cross marker brings both back.
TEST_F(ChannelPlanCsvTest, CrossModesComeBackThroughAFileWithoutTheirColumns) {
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv(Fixture("chirp_21_columns.csv"), {}, &problem, nullptr)) << problem.reason;
  std::string csv = ChannelPlanCsv();
  // The mode is written twice, in its own column and as a marker in Comment. The marker carries
  // the received DCS code 131 as well, because an older file has no RxDtcsCode column to hold it.
  // For DTCS-> no code is needed there, as the sent one is in DtcsCode.
  EXPECT_NE(csv.find(",Tone->DTCS,FM,6.25,,,[cross Tone->DTCS 131],"), std::string::npos) << csv;
  EXPECT_NE(csv.find(",DTCS->,FM,6.25,,,[cross DTCS->],"), std::string::npos) << csv;
  RawImageBytes imported = RawImage;

  // Back to an erased radio, so the channels checked below can only come from the older file.
  SetUp();
  const char* older =
      "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,Mode,TStep,Skip,"
      "Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE\n"
      "1,CH01,151.625000,,0.000000,Cross,67.0,88.5,023,NN,FM,6.25,,[cross Tone->DTCS 131],,,,\n"
      "2,CH02,156.800000,,0.000000,,88.5,88.5,023,NN,FM,6.25,,,,,,\n"
      "3,CH03,150.000000,split,160.000000,Cross,88.5,88.5,754,NN,FM,6.25,,[cross DTCS->],,,,\n";
  std::vector<CsvProblem> warnings;
  ASSERT_TRUE(ImportChannelPlanCsv(older, {}, &problem, &warnings)) << problem.reason;
  EXPECT_EQ(Shown(1), "151.625000 131  |151.625000 67.0 ");
  EXPECT_EQ(Shown(3), "150.000000 off  |160.000000 754  ");
  // Any warning is a failure here: the markers, the CHnn names, FM and 6.25 must all be accepted
  // without one.
  for (const CsvProblem& w : warnings) ADD_FAILURE() << "row " << w.row << ", " << w.column << ": " << w.reason;
  // Compares the 18 record bytes of channels 1 to 3 with those the 21-column file gave.
  for (int c = 1; c <= 3; ++c) {
    for (int i = 0; i < kChannelRecordSize; ++i)
      EXPECT_EQ(RawImage[kChannelRecordSize * (c - 1) + i], imported[kChannelRecordSize * (c - 1) + i]) << c;
  }
}

TEST_F(ChannelPlanCsvTest, RenumberFillsSixteenChannelsAndRefusesASeventeenth) {
  std::string csv = "Frequency\n";  // without --renumber a Location column is needed
  // The decimals run from 100 to 475 in steps of 25, so they have three digits throughout and need
  // no padding; the last row is 150.475 MHz, and each step of 25 kHz is four raster steps.
  for (int i = 0; i < 16; ++i) csv += "150." + std::to_string(100 + i * 25) + "\n";
  CsvProblem problem;
  PlanImportOptions renumber;
  renumber.renumber = true;
  EXPECT_FALSE(ImportChannelPlanCsv(csv, {}, &problem, nullptr));
  EXPECT_EQ(problem.column, "Location");
  ASSERT_TRUE(ImportChannelPlanCsv(csv, renumber, &problem, nullptr)) << problem.reason;
  EXPECT_EQ(Shown(16), "150.475000 off  |150.475000 off  ");
  RawImageBytes before = RawImage;
  EXPECT_FALSE(ImportChannelPlanCsv(csv + "151.000000\n", renumber, &problem, nullptr));
  // The header and sixteen channels take rows 1 to 17, so the extra one is row 18. The column is
  // empty because the row as a whole is too many, not one of its values.
  EXPECT_EQ(problem.row, 18);
  EXPECT_EQ(problem.column, "");
  EXPECT_NE(problem.reason.find("a 17th channel"), std::string::npos) << problem.reason;
  EXPECT_TRUE(RawImage == before);
}

TEST_F(ChannelPlanCsvTest, TheScanListTravelsInSkip) {
  extendedOptions = true;
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv(std::string(kHeader) + "1,,150.000000,,,,,,,,,,,,,,,,,,\n"
                                                          "2,,151.000000,,,,,,,,,,,,S,,,,,,\n"
                                                          "9,,152.000000,,,,,,,,,,,,,,,,,,\n",
                                   {}, &problem, nullptr))
      << problem.reason;
  // Bit 0 is channel 1 and bit 8 is channel 9; channel 2 has Skip "S", so bit 1 stays clear.
  EXPECT_EQ(options.scanMask, 0x0101);
  std::string csv = ChannelPlanCsv();
  EXPECT_NE(csv.find("\r\n1,CH01,150.000000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,6.25,,"), std::string::npos)
      << csv;
  EXPECT_NE(csv.find("\r\n2,CH02,151.000000,,0.000000,,88.5,88.5,023,NN,023,Tone->Tone,FM,6.25,S,"), std::string::npos)
      << csv;
  RawImageBytes imported = RawImage;
  // Every bit is set before the second import, so bits the file decides can be told from bits it
  // leaves alone.
  options.scanMask = 0xFFFF;
  ASSERT_TRUE(ImportChannelPlanCsv(csv, {}, &problem, nullptr));
  // 0103h covers the named channels 1, 2 and 9. Of these only channel 2 loses its bit, so the
  // whole mask goes from FFFFh to FFFDh and its low byte becomes 01h | FCh = FDh.
  EXPECT_EQ(options.scanMask & 0x0103, 0x0101) << "the channels named take their place from Skip";
  EXPECT_EQ(options.scanMask & ~0x0103, 0xFFFF & ~0x0103) << "the others keep theirs";
  EXPECT_EQ(RawImage[kOptScanMaskLo], imported[kOptScanMaskLo] | 0xFC);
}

TEST_F(ChannelPlanCsvTest, AChannelTheFileDoesNotNameIsCleared) {
  CsvProblem problem;
  ASSERT_TRUE(ImportChannelPlanCsv(std::string(kHeader) + "1,,150.000000,,,,,,,,,,,,,,,,,,\n", {}, &problem, nullptr));
  // The second file names only channel 2, so channel 1, programmed by the first, has to go.
  ASSERT_TRUE(ImportChannelPlanCsv(std::string(kHeader) + "2,,151.000000,,,,,,,,,,,,,,,,,,\n", {}, &problem, nullptr));
  EXPECT_EQ(Shown(1), " | ");
  // A cleared channel that was programmed becomes six zero bytes, not FFh; FFh is kept only where
  // the channel was still erased.
  for (int i = 0; i < 6; ++i) EXPECT_EQ(RawImage[i], 0) << "byte " << i;
  EXPECT_EQ(Shown(2), "151.000000 off  |151.000000 off  ");
}

}  // namespace
