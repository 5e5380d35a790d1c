// The command line's jobs on files: --show and --diff in the editor's words,
// --report byte for byte as F8 prints it (the checked-in reports), and the
// channel plan as CSV there and back. The real binary, in a folder of the
// test's own.
#include <gtest/gtest.h>

#include <cstdlib>
#include <ctime>
#include <string>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/tests/job_fixture.h"
#include "pc/testing/temp_dir.h"

namespace kaltune {
namespace {

namespace pt = pc::testing;
using Bytes = std::vector<uint8_t>;
using kaltune::testing::JobFolder;

// Plain substring search, so a multi-line part also pins that its lines follow each other
// directly; it says nothing about where in the text the part stands.
bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

// TEST_SOURCE_DIR comes from the build. Checked-in files are named through it because bare names
// such as radio.dat mean files in the test's folder.
std::string Source(const std::string& path) { return std::string(TEST_SOURCE_DIR) + "/" + path; }
std::string ReportFixture(const std::string& name) { return Source("kaltune/print/tests/fixtures/" + name); }
std::string AsText(const Bytes& bytes) { return std::string(bytes.begin(), bytes.end()); }

// Each test gets a fresh folder with radio.dat in it, and image_.dataFile keeps the same bytes in
// memory as the reference: tests that must leave a file alone, or restore it, compare the whole
// file with it.
class JobFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(folder_.Make("kaltune-files"));
    // Two parameter sets and four channels: 28 header bytes, 2 * 18 for the sets, 4 * 14 for the
    // channels and a check word of 2 make 122 bytes. The offsets the tests patch below rest on
    // this layout.
    image_ = kaltune::testing::MakeWorkshopImage();
    ASSERT_TRUE(folder_.Write("radio.dat", image_.dataFile));
  }
  void TearDown() override {
    // After a failure the folder stays, so that the files the program read and wrote can be looked
    // at.
    if (!HasFailure()) folder_.Remove();
  }
  // KALTUNE.CFG in the folder: printer strings and the tone display.
  void WriteConfig(const char* const strings[4], uint8_t toneDisplay) {
    // The config record is a global of the test process, used here just to build the file; the
    // program under test is another process and sees nothing but KALTUNE.CFG. Starting from a
    // fresh state keeps values of an earlier call out of the new file.
    config = ConfigState{};
    const int headers[4] = {kCfgReportHeader1, kCfgReportHeader2, kCfgReportHeader3, kCfgReportHeader4};
    for (int i = 0; i < 4; ++i) SetConfigString(headers[i], kConfigTextChars, strings[i]);
    SetConfigByte(kCfgToneDisplay, toneDisplay);
    SetConfigByte(kCfgPrinterPort, 1);
    // The file takes the first kConfigFileBytes of the record, not the whole array.
    ASSERT_TRUE(folder_.Write("KALTUNE.CFG", Bytes(config.record.begin(), config.record.begin() + kConfigFileBytes)));
  }
  pt::ChildRun Kaltune(const std::vector<std::string>& args) { return folder_.Kaltune(args); }

  JobFolder folder_;
  kaltune::testing::WorkshopImage image_;
};

// The listing of a fixture against the text checked in beside these tests
// (KALTUNE_WRITE_REPORTS=1 writes it anew, for review like code).
TEST_F(JobFiles, ShowListsTheImageInTheEditorsWords) {
  pt::ChildRun show = Kaltune({"--show", ReportFixture("report_two_sets.dat")});
  ASSERT_EQ(show.status, 0) << show.err;
  std::string golden = Source("kaltune/tests/golden/show_report_two_sets.txt");
  // With the variable set, the golden text is replaced and the test ends as skipped, so neither
  // the comparison nor the checks after it run.
  if (getenv("KALTUNE_WRITE_REPORTS") != nullptr) {
    pt::WriteFileBytes(golden, Bytes(show.out.begin(), show.out.end()));
    GTEST_SKIP() << "wrote " << golden;
  }
  EXPECT_EQ(show.out, AsText(pt::ReadFileBytes(golden)));
  EXPECT_TRUE(show.err.empty()) << show.err;

  // A listing that does not reach standard output fails the job.
  pt::ChildOptions full = folder_.KaltuneOptions({"--show", "radio.dat"});
  // /dev/full opens normally but refuses the data with "no space left". With buffered output such
  // an error can first show at the flush, so the program has to check that too before it reports
  // success.
  full.stdoutPath = "/dev/full";
  pt::ChildRun lost;
  std::string error;
  ASSERT_TRUE(pt::RunChild(full, 30000, &lost, &error)) << error;
  EXPECT_EQ(lost.status, 1);
  EXPECT_TRUE(Has(lost.err, "kaltune: cannot write standard output: ")) << lost.err;

  pt::ChildRun workshop = Kaltune({"--show", "radio.dat"});
  ASSERT_EQ(workshop.status, 0) << workshop.err;
  // Each fragment is looked for on its own, so their order is not checked. The one with ERR
  // belongs to channel 4, whose label 1 and Prio 2 appear again in its row of the exported plan.
  // Channel 3 has no receive frequency, and its line must end without trailing blanks.
  for (const char* line : {"Channel 1\n  Parameter set         1\n  Transmit frequency    146.02500\n"
                           "  Receive frequency     146.62500\n  Own identity          OFF\n",
                           "  Transmit tone         67.0\n  Receive tone          OFF\n  Scan list             Off\n"
                           "  Channel label         10\n",
                           "Channel 2\n  Parameter set         2\n", "  Transmit tone         94.8\n",
                           "Channel 3\n  Parameter set         1\n  Transmit frequency    151.98750\n"
                           "  Receive frequency\n",
                           "  Transmit tone         ERR\n  Receive tone          97.4\n  Scan list             Prio 2\n"
                           "  Channel label          1\n",
                           "Parameter set 2\n", "  Date programmed       05-Mar-92\n"})
    EXPECT_TRUE(Has(workshop.out, line)) << line << "\n" << workshop.out;
}

TEST_F(JobFiles, DiffSaysWhatDiffersFieldByField) {
  // For equal files standard output stays empty and the remark goes to standard error, so a script
  // can take the output as the list of differences. Status 1 stands for differences as well as for
  // a file that cannot be read; the messages tell the two apart.
  ASSERT_TRUE(folder_.Write("same.dat", image_.dataFile));
  pt::ChildRun same = Kaltune({"--diff", "radio.dat", "same.dat"});
  EXPECT_EQ(same.status, 0) << same.out << same.err;
  EXPECT_TRUE(same.out.empty()) << same.out;
  EXPECT_TRUE(Has(same.err, "radio.dat and same.dat hold the same radio data")) << same.err;

  // Channel 2's transmit tone and the customer number changed; a third
  // file differs only in its check word, which no field shows.
  pt::ChildRun exported = Kaltune({"--export-csv", "radio.dat", "plan.csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::string plan = AsText(folder_.Read("plan.csv"));
  // The line end in the search text ties the match to the start of a row; a bare "2," would also
  // be found inside other values.
  size_t row2 = plan.find("\r\n2,");
  ASSERT_NE(row2, std::string::npos) << plan;
  // The first round turns one 94.8 of the row into 100.0, so the second round finds the next one.
  // row2 stays valid although the text grows, because the edits lie behind it.
  for (int both = 0; both < 2; ++both) plan.replace(plan.find("94.8", row2), 4, "100.0");  // TSQL: both tones
  ASSERT_TRUE(folder_.Write("plan2.csv", Bytes(plan.begin(), plan.end())));
  // The import goes into a copy of radio.dat, so what the plan does not touch stays equal and the
  // diff shows the two tones alone.
  ASSERT_TRUE(folder_.Write("changed.dat", image_.dataFile));
  ASSERT_EQ(Kaltune({"--import-csv", "plan2.csv", "changed.dat"}).status, 0);
  pt::ChildRun diff = Kaltune({"--diff", "radio.dat", "changed.dat"});
  EXPECT_EQ(diff.status, 1) << diff.err;
  EXPECT_EQ(diff.out,
            "Channel 2:\n"
            "  < Transmit tone         94.8\n  > Transmit tone         100.0\n"
            "  < Receive tone          94.8\n  > Receive tone          100.0\n");

  // One channel fewer: the channel the other file lacks, line by line.
  Bytes three(image_.dataFile.begin(), image_.dataFile.end() - 16);
  three[7] = 3;
  three.push_back(0);
  three.push_back(0);
  ASSERT_TRUE(folder_.Write("three.dat", three));
  pt::ChildRun fewer = Kaltune({"--diff", "radio.dat", "three.dat"});
  EXPECT_EQ(fewer.status, 1);
  // rfind with start position 0 can match at the very beginning only, which makes this a "starts
  // with" test.
  EXPECT_EQ(fewer.out.rfind("Channel 4:\n  < Parameter set         2\n  > (none)\n  < Transmit frequency\n"
                            "  > (none)\n  < Receive frequency     150.10000\n  > (none)\n", 0), 0u)
      << fewer.out;
  EXPECT_TRUE(Has(fewer.out, "  < Channel label          1\n  > (none)\n")) << fewer.out;

  Bytes checkWord = image_.dataFile;
  // One flipped bit in the last byte leaves every field equal, so the diff has to fall back to
  // comparing bytes. With 122 bytes the line names byte 0079. The file still loads, with a warning
  // on standard error.
  checkWord.back() ^= 0x01;
  ASSERT_TRUE(folder_.Write("check.dat", checkWord));
  pt::ChildRun bytes = Kaltune({"--diff", "radio.dat", "check.dat"});
  EXPECT_EQ(bytes.status, 1);
  char line[80];
  snprintf(line, sizeof line, "data file:\n  < byte %04X = %02X\n  > byte %04X = %02X\n", unsigned(checkWord.size() - 1),
           image_.dataFile.back(), unsigned(checkWord.size() - 1), checkWord.back());
  EXPECT_EQ(bytes.out, line);
  EXPECT_TRUE(Has(bytes.err, "check.dat: The data have been loaded, but their check word does not match")) << bytes.err;

  pt::ChildRun missing = Kaltune({"--diff", "radio.dat", "nothere.dat"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_TRUE(Has(missing.err, "cannot read nothere.dat: file not found")) << missing.err;
  // 20 bytes do not even fill the 28-byte header.
  ASSERT_TRUE(folder_.Write("short.dat", Bytes(20, 0)));
  pt::ChildRun cut = Kaltune({"--show", "short.dat"});
  EXPECT_EQ(cut.status, 1);
  EXPECT_TRUE(Has(cut.err, "cannot load short.dat: It is shorter than its own data say")) << cut.err;
}

// "Printed dd-Mon-yyyy, hh:mm:ss" is the time of the run; everything else
// is the checked-in report that F8 prints of the fixture.
void ExpectReport(const std::string& printed, const std::string& fixture) {
  std::string expected = AsText(pt::ReadFileBytes(ReportFixture(fixture)));
  // Guards against a fixture that could not be read. A failed ASSERT in this helper leaves the
  // helper, not the test that called it.
  ASSERT_FALSE(expected.empty()) << fixture;
  size_t at = expected.find("Printed ");
  ASSERT_NE(at, std::string::npos);
  // Only the length of this sample counts: 8 for "Printed ", 11 for the date, 2 for the comma and
  // blank, 8 for the time, 29 in all.
  const size_t stamp = std::string("Printed 24-Dec-2026, 09:05:07").size();
  // Without this check a report that is too short would make substr throw instead of failing with
  // a message.
  ASSERT_GE(printed.size(), at + stamp);
  std::string printedStamp = printed.substr(at, stamp);
  time_t now = time(nullptr);
  char today[16];
  strftime(today, sizeof today, "%d-%b-%Y", localtime(&now));
  // Characters 8 to 18 of the stamp are the date. The time of day is not compared, as it differs
  // from run to run.
  EXPECT_EQ(printedStamp.substr(8, 11), today) << printedStamp;
  // The stamp is cut from both texts at the offset found in the fixture, so a report whose stamp
  // stands elsewhere does not match either.
  EXPECT_EQ(printed.substr(0, at) + printed.substr(at + stamp), expected.substr(0, at) + expected.substr(at + stamp))
      << fixture;
}

TEST_F(JobFiles, ReportIsWhatF8Prints) {
  // The doubled backslashes put the escapes into the file as text: the first string is stored as
  // \027@\\Start, a backslash and three digits rather than a control byte.
  const char* const bold[4] = {"\\027@\\\\Start", "\\027E", "\\027F", "\\012"};
  WriteConfig(bold, 0);
  pt::ChildRun toFile = Kaltune({"--report", ReportFixture("report_two_sets.dat"), "two.prn"});
  ASSERT_EQ(toFile.status, 0) << toFile.err;
  ExpectReport(AsText(folder_.Read("two.prn")), "report_two_sets_bold.prn");
  // Without a second file name the report goes to standard output.
  pt::ChildRun toOutput = Kaltune({"--report", ReportFixture("report_255_channels.dat")});
  ASSERT_EQ(toOutput.status, 0) << toOutput.err;
  ExpectReport(toOutput.out, "report_255_channels.prn");
  pt::ChildRun empty = Kaltune({"--report", ReportFixture("report_empty.dat")});
  ExpectReport(empty.out, "report_empty.prn");

  // --plain leaves the printer strings out; the tones as codes, as the
  // configuration says.
  WriteConfig(bold, 1);
  // The printer strings are still in the configuration, so their absence from this report is the
  // work of --plain and not of empty settings.
  pt::ChildRun plain = Kaltune({"--report", ReportFixture("report_two_sets.dat"), "--plain"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  ExpectReport(plain.out, "report_two_sets_plain.prn");
}

TEST_F(JobFiles, AChannelPlanExportedAndImportedGivesBackTheSameFile) {
  pt::ChildRun exported = Kaltune({"--export-csv", "radio.dat", "plan.csv"});
  ASSERT_EQ(exported.status, 0) << exported.err;
  std::string plan = AsText(folder_.Read("plan.csv"));
  EXPECT_EQ(plan.substr(0, plan.find("\r\n")),
            "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,DtcsPolarity,RxDtcsCode,"
            "CrossMode,Mode,TStep,Skip,Power,Comment,URCALL,RPT1CALL,RPT2CALL,DVCODE");
  // Frequency is the receive side, and Duplex with Offset gives the transmit side. Channel 1:
  // 146.625 minus 0.600 is the 146.025 of the listing. With split, Offset is the transmit
  // frequency itself (channel 3: 151.9875, receive 0); off means that the channel does not
  // transmit (channel 4).
  for (const char* row : {"\r\n1,10,146.625000,-,0.600000,Tone,67.0,88.5,023,NN,023,Tone->Tone,FM,6.25,S,,"
                          "[set 1][scan Off][own -1",
                          "\r\n2,21,156.000000,,0.000000,TSQL,94.8,94.8,",
                          "\r\n3,32,0.000000,split,151.987500,Cross,88.5,250.3,023,NN,023,->Tone,FM,6.25,P,,"
                          "[set 1][scan Prio 1]",
                          "\r\n4, 1,150.100000,off,0.000000,Cross,88.5,97.4,023,NN,023,->Tone,FM,6.25,P,,"
                          "[set 2][scan Prio 2]"})
    EXPECT_TRUE(Has(plan, row)) << row << "\n" << plan;
  // Channel 4's transmit tone lists as ERR and its tone columns name a receive tone only, so the
  // slot number travels in a tag of the comment.
  EXPECT_TRUE(Has(plan, "[label  1][TX tone slot 1]")) << plan;

  // Into a copy whose channels are something else: the same file again.
  Bytes other = image_.dataFile;
  // Byte 65 is the label of channel 1: 28 for the header, 36 for two sets, then byte 1 of the
  // record. The flip turns label 10 into 01, and the import has to put it back.
  other[28 + 36 + 1] ^= 0x11;
  ASSERT_TRUE(folder_.Write("copy.dat", other));
  pt::ChildRun imported = Kaltune({"--import-csv", "plan.csv", "copy.dat"});
  ASSERT_EQ(imported.status, 0) << imported.err;
  EXPECT_EQ(folder_.Read("copy.dat"), image_.dataFile);
  EXPECT_TRUE(Has(imported.err, "imported 4 channels from plan.csv into copy.dat")) << imported.err;
  pt::ChildRun toOutput = Kaltune({"--export-csv", "copy.dat"});
  EXPECT_EQ(toOutput.out, plan);
  pt::ChildRun noFolder = Kaltune({"--export-csv", "copy.dat", "no-such-folder/plan.csv"});
  EXPECT_EQ(noFolder.status, 1);
  EXPECT_TRUE(Has(noFolder.err, "cannot write no-such-folder/plan.csv: path not found")) << noFolder.err;

  // Into a new file: an empty image (one set) takes the plan's channels,
  // its first frequency choosing the band.
  std::string oneSet = plan;
  // A new image has one parameter set, so a row naming set 2 would be refused. Each replacement
  // removes a match, which ends the loop.
  for (size_t at = oneSet.find("[set 2]"); at != std::string::npos; at = oneSet.find("[set 2]")) oneSet.replace(at, 7, "[set 1]");
  ASSERT_TRUE(folder_.Write("one.csv", Bytes(oneSet.begin(), oneSet.end())));
  pt::ChildRun fresh = Kaltune({"--import-csv", "one.csv", "new.dat"});
  ASSERT_EQ(fresh.status, 0) << fresh.err;
  EXPECT_EQ(folder_.Read("new.dat").size(), 28u + 18 + 4 * 14 + 2);
  EXPECT_EQ(Kaltune({"--export-csv", "new.dat"}).out.substr(0, 400).find("146.625000"), plan.substr(0, 400).find("146.625000"));
}

// Plans as CHIRP's own CSV writer leaves them (its 18 columns, without
// CrossMode and RxDtcsCode): one it saved after loading an export of
// radio.dat, and one made in it, whose memories count from 0.
TEST_F(JobFiles, PlansThatCHIRPWroteComeIn) {
  Bytes other = image_.dataFile;
  // Byte 13 is the last of a channel's 14, and its low six bits are a tone number; flipping them
  // all is sure to give another tone for the import to correct.
  other[28 + 36 + 14 * 2 + 13] ^= 0x3F;  // channel 3's tones
  ASSERT_TRUE(folder_.Write("copy.dat", other));
  pt::ChildRun saved = Kaltune({"--import-csv", Source("kaltune/tests/fixtures/chirp_saved_workshop_plan.csv"), "copy.dat"});
  ASSERT_EQ(saved.status, 0) << saved.err;
  EXPECT_EQ(folder_.Read("copy.dat"), image_.dataFile) << "the Cross rows keep which side has a tone";

  std::string made = Source("kaltune/tests/fixtures/chirp_made_plan.csv");
  // The header counts as row 1, so the first memory, numbered 0, is reported as row 2.
  pt::ChildRun counted = Kaltune({"--import-csv", made, "new.dat"});
  EXPECT_EQ(counted.status, 1);
  EXPECT_TRUE(Has(counted.err, "row 2, column Location: \"0\" is not a channel number from 1 to 255 (--renumber "
                               "numbers the rows in order)"))
      << counted.err;
  pt::ChildRun renumbered = Kaltune({"--import-csv", made, "new.dat", "--renumber"});
  ASSERT_EQ(renumbered.status, 0) << renumbered.err;
  EXPECT_TRUE(Has(renumbered.err, "imported 5 channels")) << renumbered.err;
  std::string show = Kaltune({"--show", "new.dat"}).out;
  for (const char* part : {"Channel 3\n  Parameter set         1\n  Transmit frequency    146.05000\n"
                           "  Receive frequency     146.65000\n",
                           "  Transmit tone         100.0\n  Receive tone          OFF\n  Scan list             Scan\n"
                           "  Channel label         B2\n",
                           "  Transmit tone         123.0\n  Receive tone          123.0\n  Scan list             Off\n",
                           "Channel 5\n  Parameter set         1\n  Transmit frequency    155.00000\n"
                           "  Receive frequency     150.00000\n",
                           "  Transmit tone         67.0\n  Receive tone          250.3\n"})
    EXPECT_TRUE(Has(show, part)) << part << "\n" << show;
}

// A row the editor would not take refuses the whole file, naming the row,
// the column and why; the data file stays as it was.
TEST_F(JobFiles, ImportRefusesAPlanWithTheFirstBadValue) {
  // Ten columns are enough for a plan. CrossMode is among those left out, which one of the cases
  // relies on.
  const std::string head = "Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,Skip,Comment\r\n";
  const std::string good = "1,01,146.025000,,,,,,,\r\n";
  struct Case {
    std::string row;  // the plan's second row
    std::string problem;
  } cases[] = {
      {"2,02,146.0x,,,,,,,", "row 3, column Frequency: \"146.0x\" is not a frequency in MHz"},
      {"2,02,99.000000,,,,,,,", "row 3, column Frequency: 99.000000 MHz: The frequency is not a number or lies"},
      {"2,02,440.000000,,,,,,,", "row 3, column Frequency: 440.000000 MHz lies outside the band 136 - 174 MHz"},
      {"2,02,146.026000,,,,,,,", "row 3, column Frequency: 146.026000 MHz is not on the channel step of 6.250 kHz"},
      {"2,02,146.025000,+,1.001000,,,,,", "row 3, column Offset: 147.026000 MHz is not on the channel step"},
      // Hertz beyond the 32 bits of the frequency table.
      {"2,02,3000.000000,,,,,,,", "row 3, column Frequency: \"3000.000000\" is not a frequency in MHz"},
      {"2,02,999.000000,+,999.000000,,,,,", "row 3, column Offset: the transmit frequency comes out above 1000 MHz"},
      {"2,02,146.025000,up,,,,,,", "row 3, column Duplex: \"up\" is not blank, +, -, split or off"},
      {"2,02,146.025000,,,Tone,69.3,,,", "row 3, column rToneFreq: \"69.3\" is not a tone of the tone table"},
      {"2,02,146.025000,,,DTCS,,,,", "row 3, column Tone: this radio has no DCS tones"},
      {"2,02,146.025000,,,Cross,,,,", ""},  // no CrossMode column: Tone->Tone, and rToneFreq is empty
      {"2,0E,146.025000,,,,,,,", "row 3, column Name: \"0E\" is not a channel label"},
      {"2,02,146.025000,,,,,,X,", "row 3, column Skip: \"X\" is not blank, S or P"},
      {"2,02,146.025000,,,,,,,[set 3]", "row 3, column Comment: [set 3] names no parameter set of the data file (it has 2)"},
      {"2,02,146.025000,,,,,,,[own 12G45]", "row 3, column Comment: [own 12G45] is not a five-digit code"},
      {"2,02,146.025000,,,,,,,[scan Often]", "row 3, column Comment: [scan Often] is not a scan list choice"},
      {"1,02,146.025000,,,,,,,", "row 3, column Location: channel 1 is given twice (also on line 2)"},
      {"3,02,146.025000,,,,,,,", "column Location: channel 2 is missing: the locations run from 1 to 2 without a gap"},
      {"256,02,146.025000,,,,,,,", "row 3, column Location: \"256\" is not a channel number from 1 to 255"},
      {"2,\"02,146.025000,,,,,,,", "row 4: a quoted field does not end"},
  };
  // radio.dat is the target in each round, so the comparison at the end of the loop also makes
  // sure that the next case starts from the original file.
  for (const Case& c : cases) {
    // In the case with the open quote the line end added here falls inside the quoted field, and
    // the error is reported for row 4.
    std::string csv = head + good + c.row + "\r\n";
    ASSERT_TRUE(folder_.Write("bad.csv", Bytes(csv.begin(), csv.end())));
    pt::ChildRun run = Kaltune({"--import-csv", "bad.csv", "radio.dat"});
    // An empty problem marks the Cross row, whose message is checked without the file name and row
    // in front.
    if (c.problem.empty()) {
      EXPECT_EQ(run.status, 1) << c.row;
      EXPECT_TRUE(Has(run.err, "column rToneFreq: \"\" is not a tone of the tone table")) << c.row << run.err;
    } else {
      EXPECT_EQ(run.status, 1) << c.row << run.err;
      EXPECT_TRUE(Has(run.err, "bad.csv: " + c.problem)) << c.row << "\n" << run.err;
      EXPECT_TRUE(Has(run.err, "; nothing imported")) << run.err;
    }
    EXPECT_EQ(folder_.Read("radio.dat"), image_.dataFile) << c.row;
  }
  // The spread of one slot's frequencies is more than the 12-bit offsets hold.
  std::string wide = head + good + "2,02,173.987500,,,,,,,\r\n";
  // Both rows are good one by one, inside the band and on the step, and fail just as a pair:
  // 173.9875 - 146.025 is 27.9625 MHz, or 4474 steps of 6.25 kHz, against a limit of 4094.
  ASSERT_TRUE(folder_.Write("wide.csv", Bytes(wide.begin(), wide.end())));
  pt::ChildRun spread = Kaltune({"--import-csv", "wide.csv", "radio.dat"});
  EXPECT_EQ(spread.status, 1);
  EXPECT_TRUE(Has(spread.err, "column Frequency: the frequencies of a slot lie more than 4094 channel steps apart"))
      << spread.err;
  EXPECT_EQ(folder_.Read("radio.dat"), image_.dataFile);

  // Channels that only receive: a data file's band follows its lowest
  // transmit frequency, so without one it would load in another band and
  // the receive frequencies would come back as others.
  std::string receiveOnly = head + "1,01,136.000000,off,,,,,,\r\n";
  ASSERT_TRUE(folder_.Write("rx.csv", Bytes(receiveOnly.begin(), receiveOnly.end())));
  pt::ChildRun rx = Kaltune({"--import-csv", "rx.csv", "new.dat"});
  EXPECT_EQ(rx.status, 1);
  EXPECT_TRUE(Has(rx.err, "column Frequency: the data file would load in the band 400 - 470 MHz instead of 136 - 174 MHz"))
      << rx.err;
  // An empty result here means that the refused import left no new.dat behind.
  EXPECT_TRUE(folder_.Read("new.dat").empty());
}

}  // namespace
}  // namespace kaltune
