// The command line as a workshop script uses it: the real binary against
// boxsim on a pseudo-terminal, with its exit status, standard error and the
// files it leaves (the channel file, the backups, the box's EEPROM).
#include <gtest/gtest.h>

#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/testing/child_process.h"
#include "pc/testing/temp_dir.h"
#include "persprog/common/settings.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/shell/channel_file.h"
#include "persprog/tests/box_fixture.h"

namespace fs = std::filesystem;
namespace pt = pc::testing;
using Bytes = std::vector<uint8_t>;
using persprog_test::BinPath;
using persprog_test::ProgrammedImage;

namespace {

using JobRun = pt::ChildRun;

// A channel file of that image for an RK400 132-174 MHz radio, EEPROM 2.
Bytes ChannelFile(const Bytes& image, const std::string& info) {
  // Built in memory, so a test needs no earlier run of the program to get a file. The image must
  // be 128 bytes long: the fill further down starts at byte 128 behind kCfImage and would
  // overwrite a longer one.
  persprog::ChannelFileRecord record;
  persprog::SetupRecord head = persprog::DefaultSetupRecord();
  // With '2' here a write of this file must land in the second half of the box's EEPROM file,
  // which is why the write tests read Eeprom(1) and not Eeprom(0).
  head.bytes[persprog::kSetupEepromType] = '2';
  persprog::PutPString(head.bytes.data(), persprog::kSetupModelNumber, persprog::kSetupModelNumberMax, "8240SX");
  persprog::SetChannelFileHead(record, head);
  std::copy(image.begin(), image.end(), record.bytes.begin() + persprog::kCfImage);
  // The stretch between the image and the file information gets a fixed value, because tests
  // compare whole files: after the import into e.chn the result must equal a fresh ChannelFile
  // byte for byte, this stretch included.
  std::fill(record.bytes.begin() + persprog::kCfImage + 128, record.bytes.begin() + persprog::kCfFileInfo, 0xFF);
  persprog::SetChannelFileInfo(record, info);
  return Bytes(record.bytes.begin(), record.bytes.end());
}

// Gives each test a temporary folder of its own and the helpers to start a box there and run the
// program against it. A test that cares what the radio holds writes eeprom_ before StartBox, then
// runs Persprog and looks at its status, its messages and the files left in dir_. The box is not
// started by SetUp, so tests of files and usage run without one.
class CommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    // A fatal failure in SetUp skips the test body but TearDown still runs, so TearDown has to
    // cope with a box that was not started and with an empty dir_.
    ASSERT_TRUE(fs::exists(BinPath("persprog")));
    ASSERT_TRUE(fs::exists(BinPath("boxsim")));
    // mkdtemp replaces the X characters in place, so this has to be a writable array and not a
    // pointer to a literal.
    char dir[] = "/tmp/persprog-cli-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    // These two repeat the names that BoxSim::PlaceIn uses, because tests write the EEPROM file
    // before StartBox calls PlaceIn. A name changed there must change here too, or the box starts
    // without the image the test prepared.
    link_ = dir_ + "/COM1";
    eeprom_ = dir_ + "/eeprom.bin";
  }
  void TearDown() override {
    // The box goes first: its link, EEPROM file and log are in the folder that is removed next.
    StopBox();
    // After a failure the folder stays, with the box's log and the files the job left.
    if (!HasFailure()) fs::remove_all(dir_);
  }

  // May be called again after StopBox, as the checksum test does for each of its cases. The
  // assertion returns from this function alone: when the box does not start, the failure is
  // recorded and the calling test goes on with its next line.
  void StartBox(std::vector<std::string> extra = {}) {
    box_.PlaceIn(dir_);
    std::string error;
    ASSERT_TRUE(box_.Start(extra, &error)) << error;
  }
  void StopBox() { box_.Stop(); }
  // The selector counts from 0: 0 gives bytes 0 to 127 of the file and 1 gives bytes 128 to 255,
  // so EEPROM 2 of the settings is Eeprom(1). A file shorter than both halves gives an empty
  // result, so a caller checks the size before it indexes.
  Bytes Eeprom(int selector) {
    Bytes file = pt::ReadFileBytes(eeprom_);
    if (file.size() < 256) return {};
    return Bytes(file.begin() + selector * 128, file.begin() + (selector + 1) * 128);
  }

  // persprog with args in the test's directory, without a terminal.
  JobRun Persprog(std::vector<std::string> args, std::vector<std::string> env = {},
                  std::string out = "", std::string in = "") {
    // Runs the program to its end and returns its status, output and run time. Tests that must act
    // while the job is running, or run two at once, use StartChild and WaitChild themselves.
    pt::ChildOptions options;
    options.command = {BinPath("persprog")};
    options.command.insert(options.command.end(), args.begin(), args.end());
    options.workDir = dir_;
    // With no backup folder given by the test, backups are expected in BACKUP below dir_, where
    // the read tests look for them.
    options.environment = {"COM1=" + link_, "PERSPROG_BACKUP"};
    // The test's entries follow the defaults, and the tests count on the later entry for a name
    // taking effect: one passes COM1 with a device that does not exist and expects the job to fail
    // on that device.
    options.environment.insert(options.environment.end(), env.begin(), env.end());
    options.stdoutPath = out;  // else captured; a device such as /dev/full is never read
    options.stdinPath = in;
    JobRun run;
    std::string error;
    // An EXPECT, because the fatal assertions of googletest return without a value and so cannot
    // stand in a function that returns one.
    EXPECT_TRUE(pt::RunChild(options, 60000, &run, &error)) << error;
    return run;
  }
  std::vector<std::string> Backups(const std::string& folder) {
    std::vector<std::string> names;
    // Iterating over a folder that does not exist would throw, so a job that made no backup folder
    // gives an empty list.
    if (!fs::exists(folder)) return names;
    for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename());
    // A directory is listed in no particular order. Callers take backups[0] and backups[1] as the
    // first and second name, which holds only after sorting.
    std::sort(names.begin(), names.end());
    return names;
  }

  std::string dir_, link_, eeprom_;
  persprog_test::BoxSim box_;
};

// Checks the plain case from the radio to the disk: the 128 bytes the box holds must be found
// unchanged both in the saved file and in the backup.
TEST_F(CommandLine, ReadSavesTheChannelFileAndABackupOfEachRead) {
  Bytes image = ProgrammedImage();
  // Both halves of the EEPROM file get the same image, so the bytes expected do not depend on
  // which of the two the job reads.
  Bytes both(image);
  both.insert(both.end(), image.begin(), image.end());
  ASSERT_TRUE(pt::WriteFileBytes(eeprom_, both));
  StartBox();
  JobRun run = Persprog({"--read", "radio.chn", "--model", "8240SX"});
  ASSERT_EQ(run.status, 0) << run.err;
  EXPECT_EQ(run.err.find("checksum"), std::string::npos) << run.err;
  // Created as typed, not as the DOS name.
  EXPECT_FALSE(fs::exists(dir_ + "/RADIO.CHN"));
  Bytes saved = pt::ReadFileBytes(dir_ + "/radio.chn");
  ASSERT_EQ(saved.size(), 436u) << run.err;
  // Compares the 128 image bytes alone; the settings and the file information around them come
  // from the program and not from the radio.
  EXPECT_TRUE(std::equal(image.begin(), image.end(), saved.begin() + persprog::kCfImage));
  EXPECT_NE(run.err.find("saved radio.chn"), std::string::npos) << run.err;

  // A second read in the same minute gets the next name; both are
  // channel files the job can load, saying when and from which model.
  ASSERT_EQ(Persprog({"--read", "again.chn", "--model", "8240SX"}).status, 0);
  std::vector<std::string> backups = Backups(dir_ + "/BACKUP");
  ASSERT_EQ(backups.size(), 2u);
  // A backup's name is six characters followed by a two-digit count, so what starts at position 6
  // is the count and the extension.
  EXPECT_EQ(backups[0].substr(6), "01.CHN");
  EXPECT_EQ(backups[1].substr(6), "02.CHN");
  EXPECT_EQ(backups[0].substr(0, 6), backups[1].substr(0, 6));
  persprog::ChannelFileRecord record;
  Bytes backup = pt::ReadFileBytes(dir_ + "/BACKUP/" + backups[0]);
  // This has to be fatal: the copy below goes into the record's own array and does no bounds
  // check.
  ASSERT_EQ(backup.size(), 436u);
  std::copy(backup.begin(), backup.end(), record.bytes.begin());
  std::string info = persprog::ChannelFileInfo(record);
  // rfind with position 0 can match nowhere but at the start, so this tests for a prefix.
  EXPECT_EQ(info.rfind("Read from radio ", 0), 0u) << info;
  EXPECT_NE(info.find("8240SX"), std::string::npos) << info;
  EXPECT_TRUE(std::equal(image.begin(), image.end(), backup.begin() + persprog::kCfImage));
}

// A read whose channels fail their checksum fails, but loses nothing: the
// file and the backup keep what came (garbage of the right length, as a
// line that garbles delivers it, fails the same way).
TEST_F(CommandLine, AReadWithChecksumErrorsFailsAndKeepsTheImage) {
  // channelsOff counts channels from 1, as the message does. The second case lists all 16, so it
  // also covers the separators of a long list and the semicolon that closes it.
  struct Case {
    const char* name;
    std::vector<int> channelsOff;
    const char* said;
  } cases[] = {
      {"one channel", {7}, "read failed: the checksum does not match on channel(s) 7; radio.chn and the backup"},
      {"every channel", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}, "channel(s) 1, 2, 3, 4, 5, 6, 7, 8, 9, "
                                                                                 "10, 11, 12, 13, 14, 15, 16;"},
  };
  for (const Case& c : cases) {
    Bytes image = ProgrammedImage();
    // The checksum of channel c is at 0x5F + c, so channel 1 has 0x60, channel 7 has 0x66 and
    // channel 16 has 0x6F. Turning over one bit of the stored value makes it differ from the right
    // one while the channel's six bytes stay as they were.
    for (int channel : c.channelsOff) image[0x5F + channel] ^= 1;
    Bytes both(image);
    both.insert(both.end(), image.begin(), image.end());
    ASSERT_TRUE(pt::WriteFileBytes(eeprom_, both));
    // What the case before left has to go, or the count of one backup would be wrong and an old
    // radio.chn could pass for this run's file.
    fs::remove_all(dir_ + "/BACKUP");
    fs::remove(dir_ + "/radio.chn");
    // The box is started anew for each case, after its EEPROM file has been written, and stopped
    // before the next case overwrites that file.
    StartBox();
    JobRun run = Persprog({"--read", "radio.chn", "--model", "8240SX"});
    StopBox();
    // Status 1 and a complete file belong together here: a script learns that the read is bad, and
    // the image is still there to look at.
    EXPECT_EQ(run.status, 1) << c.name << "\n" << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.name << "\n" << run.err;
    Bytes saved = pt::ReadFileBytes(dir_ + "/radio.chn");
    ASSERT_EQ(saved.size(), 436u) << c.name;
    EXPECT_TRUE(std::equal(image.begin(), image.end(), saved.begin() + persprog::kCfImage)) << c.name;
    EXPECT_EQ(Backups(dir_ + "/BACKUP").size(), 1u) << c.name;
  }
}

// Two radios read at once, on COM1 and COM2, into one backup folder that
// is not there yet: every round, both reads keep a backup of their own.
TEST_F(CommandLine, ParallelReadsKeepEveryBackup) {
  // A second BoxSim needs a folder of its own, since PlaceIn gives the same three file names in
  // whatever folder it gets. Its link is therefore also called COM1 and becomes COM2 only through
  // the environment of the jobs.
  persprog_test::BoxSim second;
  fs::create_directory(dir_ + "/second");
  second.PlaceIn(dir_ + "/second");
  Bytes image = ProgrammedImage();
  Bytes both(image);
  both.insert(both.end(), image.begin(), image.end());
  ASSERT_TRUE(pt::WriteFileBytes(eeprom_, both));
  ASSERT_TRUE(pt::WriteFileBytes(second.eeprom, both));
  // Paced at the line rate, both reads take the same wire time and their
  // backups fall together, as two benches' do.
  StartBox({"--pace"});
  std::string error;
  ASSERT_TRUE(second.Start({"--pace"}, &error)) << error;
  constexpr int kRounds = 8;
  for (int round = 0; round < kRounds; ++round) {
    // A new name each round, so that in every round both jobs find the folder missing and may try
    // to make it at the same moment.
    std::string folder = dir_ + "/backups-" + std::to_string(round);
    pt::Child jobs[2];
    for (int port = 0; port < 2; ++port) {
      pt::ChildOptions options;
      // The two jobs save to radio1.chn and radio2.chn, so the backup folder is the one place
      // where their output files can meet.
      options.command = {BinPath("persprog"), "--read", "radio" + std::to_string(port + 1) + ".chn", "--model",
                         "8240SX", "--port", port == 0 ? "COM1" : "COM2"};
      options.workDir = dir_;
      options.environment = {"COM1=" + link_, "COM2=" + second.link, "PERSPROG_BACKUP=" + folder};
      options.stderrPath = dir_ + "/job" + std::to_string(port + 1) + ".err";
      ASSERT_TRUE(pt::StartChild(options, &jobs[port], &error)) << error;
    }
    // Waiting is a loop of its own: both jobs must be started before the first wait, or they would
    // run one after the other and never compete for a name.
    for (int port = 0; port < 2; ++port) {
      int status = -1;
      ASSERT_TRUE(pt::WaitChild(&jobs[port], 30000, &status));
      Bytes err = pt::ReadFileBytes(dir_ + "/job" + std::to_string(port + 1) + ".err");
      EXPECT_EQ(status, 0) << "round " << round << "\n" << std::string(err.begin(), err.end());
    }
    std::vector<std::string> backups = Backups(folder);
    // Two entries in the folder mean that neither job took the other's name. Had both chosen the
    // same one, the later file would have replaced the earlier and one entry would be left.
    ASSERT_EQ(backups.size(), 2u) << "round " << round << ": a backup was lost";
    EXPECT_NE(backups[0], backups[1]);
  }
  // TearDown stops box_ alone, so the box made in this test is stopped here, before its folder is
  // removed.
  second.Stop();
}

TEST_F(CommandLine, TheBackupHoldsTheImageAsTheBoxSentIt) {
  // An erased radio: the job fills in the option block, the backup does not.
  ASSERT_TRUE(pt::WriteFileBytes(eeprom_, Bytes(256, 0xFF)));
  StartBox();
  ASSERT_EQ(Persprog({"--read", "erased.chn", "--model", "8240SX"}).status, 0);
  std::vector<std::string> backups = Backups(dir_ + "/BACKUP");
  ASSERT_EQ(backups.size(), 1u);
  Bytes backup = pt::ReadFileBytes(dir_ + "/BACKUP/" + backups[0]);
  ASSERT_EQ(backup.size(), 436u);
  // All 128 bytes must still be FFh, which shows that the backup is taken from the received bytes
  // and not from the image after the job has worked on it.
  EXPECT_EQ(Bytes(backup.begin() + persprog::kCfImage, backup.begin() + persprog::kCfImage + 128), Bytes(128, 0xFF));
}

// The backup is an extra: when it fails, the read must still end with 0 and save its file, and the
// reason must be reported.
TEST_F(CommandLine, ABackupThatCannotBeWrittenDoesNotStopTheJob) {
  StartBox();
  // A file where the folder would be: the folder cannot be made, even by root.
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/blocked", {1}));
  JobRun run = Persprog({"--read", "radio.chn", "--model", "8240SX"}, {"PERSPROG_BACKUP=" + dir_ + "/blocked"});
  EXPECT_EQ(run.status, 0) << run.err;
  EXPECT_NE(run.err.find("backup not saved: " + dir_ + "/blocked: access denied"), std::string::npos) << run.err;
  EXPECT_EQ(pt::ReadFileBytes(dir_ + "/radio.chn").size(), 436u);

  JobRun off = Persprog({"--read", "second.chn", "--model", "8240SX"}, {"PERSPROG_BACKUP=off"});
  EXPECT_EQ(off.status, 0) << off.err;
  // Neither run may fall back to the default folder: the first was sent to a path that cannot
  // become a folder, the second had backups switched off.
  EXPECT_FALSE(fs::exists(dir_ + "/BACKUP"));
  EXPECT_EQ(off.err.find("backup"), std::string::npos) << off.err;
}

TEST_F(CommandLine, WriteSendsTheWholeFileToTheBox) {
  Bytes image = ProgrammedImage();
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/plan.chn", ChannelFile(image, "bench 2")));
  StartBox();
  JobRun run = Persprog({"--write", "plan.chn", "--serial", "123456"});
  ASSERT_EQ(run.status, 0) << run.err;
  // Equality over all 128 bytes also requires that the write leaves the option bytes of this image
  // as they are. The option test further down covers images whose bytes are changed on the way.
  EXPECT_EQ(Eeprom(1), image) << run.err;  // EEPROM 2 of the file's settings
  EXPECT_NE(run.err.find("radio serial number 123456"), std::string::npos) << run.err;
}

// A write cut short by a signal says how far it got, and what it says is
// what the box holds: the channels it names as written hold the file's
// bytes, those it names as untouched the old ones.
TEST_F(CommandLine, AWriteEndedByASignalSaysWhatTheRadioNowHolds) {
  Bytes old = ProgrammedImage();
  Bytes plan = old;
  // Channel 1 goes from 150.1 to 160.1 MHz and channel 16 from 151.6 to 161.6 MHz. No channel may
  // keep its old bytes, or the comparison at the end could not tell a written channel from an
  // untouched one.
  for (int c = 1; c <= 16; ++c) {
    persprog::ChannelRecord r;  // every channel 1 MHz up, so old and new differ
    r.SetRxWord(persprog::FreqToSynthWord(persprog::RxSynthFrequency(160.0 + c * 0.1), r.bytes[2]));
    r.SetTxWord(persprog::FreqToSynthWord(persprog::TxSynthFrequency(160.0 + c * 0.1), r.bytes[5]));
    // Channel c takes the six bytes from 6 * (c - 1): channel 1 has bytes 0 to 5 and channel 16
    // has 90 to 95. The checksums follow directly at 0x60, which is 96.
    for (int i = 0; i < 6; ++i) plan[6 * (c - 1) + i] = r.bytes[i];
    // Comes after both words are set, since the checksum is computed from the finished record.
    plan[0x5F + c] = persprog::ChannelChecksum(r);
  }
  Bytes both(old);
  both.insert(both.end(), old.begin(), old.end());
  ASSERT_TRUE(pt::WriteFileBytes(eeprom_, both));
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/plan.chn", ChannelFile(plan, "new plan")));
  StartBox({"--word-ms", "150"});  // a slow programming time: the write takes seconds

  // Started without waiting, because the Persprog helper returns only after the job has ended and
  // the signal has to arrive in the middle of the write.
  pt::ChildOptions options;
  options.command = {BinPath("persprog"), "--write", "plan.chn"};
  options.workDir = dir_;
  options.environment = {"COM1=" + link_};
  options.stderrPath = dir_ + "/write.err";
  pt::Child child;
  std::string error;
  ASSERT_TRUE(pt::StartChild(options, &child, &error)) << error;
  // Five channels and a half: the frame of channel 6 acknowledged, its
  // checksum word not yet.
  std::string log;
  // Each channel takes two frames, its data and then its checksum, so channel c begins with frame
  // 2c - 1 and frame 11 is the data of channel 6. The loop rereads the whole log every 10 ms and
  // gives up after 400 passes, about 4 seconds.
  for (int i = 0; i < 400 && log.find("frame 11:") == std::string::npos; ++i) {
    usleep(10000);
    Bytes bytes = pt::ReadFileBytes(box_.log);
    log.assign(bytes.begin(), bytes.end());
  }
  // Fatal, so that no signal is sent to a job that never got this far; the test would then examine
  // a different situation.
  ASSERT_NE(log.find("frame 11:"), std::string::npos) << log;
  pt::SignalChild(child, SIGTERM);
  int status = -1;
  ASSERT_TRUE(pt::WaitChild(&child, 10000, &status));
  Bytes errBytes = pt::ReadFileBytes(dir_ + "/write.err");
  std::string err(errBytes.begin(), errBytes.end());
  // 128 plus the signal number is what a shell reports for a command ended by a signal; with
  // SIGTERM as 15 that makes 143.
  EXPECT_EQ(status, 128 + SIGTERM) << err;
  size_t at = err.find("interrupted by SIGTERM during the write of plan.chn: the radio now holds channel(s) 1 to ");
  ASSERT_NE(at, std::string::npos) << err;
  // The count is read from the message, since the job may get further between the log entry and
  // the signal. atoi starts right behind the phrase and stops at the first character that is no
  // digit, so this phrase must stay the same as the one searched for above.
  int written = atoi(err.c_str() + at + strlen("interrupted by SIGTERM during the write of plan.chn: the radio now "
                                               "holds channel(s) 1 to "));
  // Frame 11 was seen, so the five channels before it are complete. The upper limit keeps at least
  // one channel untouched: with 14 written, 15 is in progress and "16 to 16" is left, while with
  // 15 written the wording expected below would no longer fit.
  ASSERT_GE(written, 5) << err;
  ASSERT_LT(written, 15) << err;
  // With 5 channels written this expects channel 6 as the one in progress and channels 7 to 16 as
  // untouched.
  std::string rest = "channel " + std::to_string(written + 1) + " was being written and may hold neither setting; " +
                     "channel(s) " + std::to_string(written + 2) + " to 16 still hold what the radio had; " +
                     "the option block still holds what the radio had. Write the file again";
  EXPECT_NE(err.find(rest), std::string::npos) << err;
  // Stopped before its EEPROM file is read, so that the file cannot change during the comparison.
  StopBox();
  Bytes eeprom = Eeprom(1);
  ASSERT_EQ(eeprom.size(), 128u);
  for (int c = 1; c <= 16; ++c) {
    // The message promises nothing about the channel in progress, so its bytes are not compared.
    if (c == written + 1) continue;
    const Bytes& want = c <= written ? plan : old;
    EXPECT_TRUE(std::equal(want.begin() + 6 * (c - 1), want.begin() + 6 * c, eeprom.begin() + 6 * (c - 1)))
        << "channel " << c << " is not as said\n" << err;
  }
}

// The same file must give the same radio whether it is written from a script or through the menus,
// so the command line has to make the corrections the options editor would make.
TEST_F(CommandLine, WriteSendsTheOptionBytesAnUneditedInteractiveWriteSends) {
  // The band flag mended, flag bit 0 cleared, the delayed scan flag and the
  // scan timing of a radio without the extended set cleared, as the
  // options editor leaves them when it is left at once through Program.
  struct Case {
    // In the first case 0x81 loses bits 7 and 0 and gains bit 1, which gives 0x02, and both timing
    // bytes pass unchanged. In the third 0x83 loses bits 7 and 0 but keeps bit 1, again 0x02, and
    // the timing bytes become 0.
    char radioType, swVersion;
    uint8_t flags, byte74, byte75;  // in the file
    uint8_t sentFlags, sent74, sent75;
  } cases[] = {
      {'3', 'B', 0x81, 0x12, 0x34, 0x02, 0x12, 0x34},  // VHF: band bit 1 set
      {'4', 'B', 0x03, 0x12, 0x34, 0x00, 0x12, 0x34},  // UHF: band bit 1 clear
      {'4', 'A', 0x83, 0x12, 0x34, 0x02, 0x00, 0x00},  // P-save kept, no scan timing
  };
  // One box serves all cases, since each write sends the whole image and so replaces what the case
  // before it left.
  StartBox();
  for (const Case& c : cases) {
    Bytes image = ProgrammedImage();
    image[0x72] = c.flags;
    image[0x74] = c.byte74;
    image[0x75] = c.byte75;
    Bytes file = ChannelFile(image, "");
    // The setup record stands at the start of a channel file, so its offsets can be used on the
    // file's bytes directly.
    file[persprog::kSetupRadioType] = uint8_t(c.radioType);
    file[persprog::kSetupSwVersion] = uint8_t(c.swVersion);
    ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/plan.chn", file));
    JobRun run = Persprog({"--write", "plan.chn"});
    ASSERT_EQ(run.status, 0) << c.radioType << c.swVersion << run.err;
    Bytes sent = Eeprom(1);
    // Eeprom returns an empty vector for a file that is too short, so the size is settled before
    // the bytes are indexed.
    ASSERT_EQ(sent.size(), 128u);
    EXPECT_EQ(sent[0x72], c.sentFlags) << c.radioType << c.swVersion;
    EXPECT_EQ(sent[0x74], c.sent74) << c.radioType << c.swVersion;
    EXPECT_EQ(sent[0x75], c.sent75) << c.radioType << c.swVersion;
  }
}

// Each failure must end with status 1 and a message that names the port or the file and the point
// reached, since a script has nothing else to go by.
TEST_F(CommandLine, AFailedJobEndsWithOneAndSaysWhereItStopped) {
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/plan.chn", ChannelFile(ProgrammedImage(), "")));
  StartBox({"--silent"});
  JobRun read = Persprog({"--read", "radio.chn", "--model", "8240SX"});
  EXPECT_EQ(read.status, 1);
  EXPECT_NE(read.err.find("read failed: COM1: the box sent 0 of the 128 image bytes"), std::string::npos) << read.err;
  // With no image bytes received there is nothing to keep, so no file appears. This differs from a
  // checksum error, where a full image came and is saved.
  EXPECT_FALSE(fs::exists(dir_ + "/radio.chn"));
  // The box never answers, so the job has to give up by its own time limits; the bound catches one
  // that waits on and on.
  EXPECT_LT(read.seconds, 10.0);
  JobRun write = Persprog({"--write", "plan.chn"});
  EXPECT_EQ(write.status, 1);
  EXPECT_NE(write.err.find("write failed: COM1: no acknowledgement (ETX) for the frame of channel 1"),
            std::string::npos)
      << write.err;
  EXPECT_LT(write.seconds, 10.0);

  JobRun missing = Persprog({"--write", "nothere.chn"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read nothere.chn: file not found"), std::string::npos) << missing.err;
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/short.chn", Bytes(100, 0)));
  JobRun shortFile = Persprog({"--show", "short.chn"});
  EXPECT_EQ(shortFile.status, 1);
  EXPECT_NE(shortFile.err.find("is not a channel file"), std::string::npos) << shortFile.err;
  // This entry replaces the working COM1 that the helper sets, so the failure comes from opening
  // the device and not from the silent box.
  JobRun noPort = Persprog({"--read", "x.chn", "--model", "8240SX"}, {"COM1=" + dir_ + "/no-such-port"});
  EXPECT_EQ(noPort.status, 1);
  EXPECT_NE(noPort.err.find("read failed: COM1: "), std::string::npos) << noPort.err;
  EXPECT_NE(noPort.err.find("no-such-port"), std::string::npos) << noPort.err;
}

// --port names the device (or the port) for one run, whatever the
// environment says; the listing shows where the ports go.
TEST_F(CommandLine, PortChoosesTheDeviceForTheRun) {
  StartBox();
  std::string missing = dir_ + "/no-such-port";
  // In both cases the environment's COM1 leads to a device that does not exist, so the read can
  // succeed only when --port decides. The first gives a device path, which is reported as COM1;
  // the second gives a port name, whose device still comes from the environment.
  struct Case {
    std::vector<std::string> port;
    std::vector<std::string> env;
    std::string shown;  // how the job names the port
  } cases[] = {
      {{"--port", link_}, {"COM1=" + missing}, "COM1 (" + link_ + ")"},
      {{"--port", "COM2"}, {"COM1=" + missing, "COM2=" + link_}, "COM2 (" + link_ + ")"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shown);
    std::vector<std::string> args = {"--read", "radio.chn", "--model", "8240SX"};
    args.insert(args.end(), c.port.begin(), c.port.end());
    JobRun run = Persprog(args, c.env);
    EXPECT_EQ(run.status, 0) << run.err;
    EXPECT_NE(run.err.find("through the box on " + c.shown), std::string::npos) << run.err;
    EXPECT_EQ(pt::ReadFileBytes(dir_ + "/radio.chn").size(), 436u);
    // Removed so that the size check of the next case cannot pass on this case's file.
    fs::remove(dir_ + "/radio.chn");
  }
  JobRun gone = Persprog({"--read", "radio.chn", "--model", "8240SX", "--port", missing});
  EXPECT_EQ(gone.status, 1);
  EXPECT_NE(gone.err.find("read failed: COM1: Serial device " + missing + " not found"), std::string::npos) << gone.err;

  // A device path given with --port is shown for both ports, and the listing ends with 0 although
  // the device does not exist, because nothing is opened for a transfer.
  JobRun list = Persprog({"--list-ports", "--port", missing});
  EXPECT_EQ(list.status, 0) << list.err;
  EXPECT_NE(list.out.find("COM1 = " + missing + " (not among the serial ports"), std::string::npos) << list.out;
  EXPECT_NE(list.out.find("COM2 = " + missing + " (not among the serial ports"), std::string::npos) << list.out;
}

// File arguments are host paths: found and made exactly as typed, and
// reported as they are on disk, with what is wrong with them in words.
TEST_F(CommandLine, FilesAreTakenAsTypedAndTheirProblemsNamed) {
  // The name is in lower case and the first case asks for A.CHN: on a file system that tells case
  // apart, that has to be reported as not found and not quietly matched to a.chn.
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/a.chn", ChannelFile(ProgrammedImage(), "plan")));
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/big.chn", Bytes(10 << 20, 0)));
  fs::create_directory(dir_ + "/folder");
  const std::string plan = "Location,Frequency\n1,150.000000\n";
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/plan.csv", Bytes(plan.begin(), plan.end())));
  StartBox();
  // Each case has at least two arguments, as the failure messages print args[0] and args[1]. The
  // folder is tried both as input and as output, since reading and saving word the problem
  // differently.
  struct Case {
    std::vector<std::string> args;
    const char* said;
  } cases[] = {
      {{"--show", "A.CHN"}, "cannot read A.CHN: file not found"},
      {{"--show", "big.chn"}, "big.chn is not a channel file: 10485760 bytes, a channel file has 436"},
      {{"--show", "folder"}, "cannot read folder: is a directory"},
      {{"--export-csv", "a.chn", "folder"}, "cannot save folder: is a directory"},
      {{"--read", "folder", "--model", "8240SX"}, "cannot save folder: is a directory"},
      {{"--import-csv", "folder", "a.chn"}, "cannot read folder: is a directory"},
      {{"--import-csv", "plan.csv", "folder", "--model", "8240SX"}, "cannot save folder: is a directory"},
  };
  for (const Case& c : cases) {
    JobRun run = Persprog(c.args, {"PERSPROG_BACKUP=off"});
    EXPECT_EQ(run.status, 1) << c.args[0] << " " << c.args[1] << "\n" << run.err;
    EXPECT_NE(run.err.find(c.said), std::string::npos) << c.args[0] << " " << c.args[1] << "\n" << run.err;
  }

  // The mixed-case file name and the lower-case folder must both appear on disk and in the
  // messages just as given.
  JobRun read = Persprog({"--read", "Radio.chn", "--model", "8240SX"}, {"PERSPROG_BACKUP=" + dir_ + "/radio-backups"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_NE(read.err.find("saved Radio.chn"), std::string::npos) << read.err;
  EXPECT_TRUE(fs::exists(dir_ + "/Radio.chn"));
  std::vector<std::string> backups = Backups(dir_ + "/radio-backups");
  ASSERT_EQ(backups.size(), 1u) << read.err;
  EXPECT_FALSE(fs::exists(dir_ + "/RADIO-BACKUPS"));
  EXPECT_NE(read.err.find("backup kept as " + dir_ + "/radio-backups/" + backups[0]), std::string::npos) << read.err;
}

TEST_F(CommandLine, UsageErrorsEndWithTwo) {
  // No box runs and a.chn does not exist yet, so status 2 also shows that the arguments are judged
  // before a file or port is touched; otherwise these runs would end with 1. The serial number
  // 2147483648 is one more than a signed 32-bit integer holds.
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--read"},
      {"--read", "a.chn", "b.chn"},
      {"--read", "a.chn", "--port", "COM3"},
      {"--read", "a.chn", "--model", "NOSUCHMODEL"},
      {"--write", "a.chn", "--serial", "12a"},
      {"--write", "a.chn", "--serial", "2147483648"},
      {"--show", "a.chn", "--read", "b.chn"},
      {"--diff", "a.chn"},
      {"--show", "a.chn", "--serial", "5"},
      {"--read", "a.chn", "--port", ""},
      {"--show", "a.chn", "--port", "/dev/ttyUSB0"},
      {"--port", "COM2"},  // the interactive program chooses ports in its setup menu
      {"plain"},
  };
  for (const auto& args : cases) {
    JobRun run = Persprog(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown << run.err;
    EXPECT_NE(run.err.find("usage: persprog"), std::string::npos) << shown << run.err;
    // The usage text belongs on standard error here, so that a script that redirects the output
    // does not take it for data. With --help it is the result asked for and goes to standard
    // output.
    EXPECT_TRUE(run.out.empty()) << shown;
  }
  // A plan exported over its own channel file, also by another name.
  Bytes file = ChannelFile(ProgrammedImage(), "plan");
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/a.chn", file));
  // The link makes two different names lead to one file, so comparing the names as text would not
  // be enough to notice the overwrite.
  fs::create_symlink("a.chn", dir_ + "/same.chn");
  for (const char* out : {"a.chn", "./same.chn"}) {
    JobRun run = Persprog({"--export-csv", "a.chn", out});
    EXPECT_EQ(run.status, 2) << out << run.err;
    EXPECT_NE(run.err.find("itself: the output would replace the data"), std::string::npos) << out << run.err;
  }
  // The refusal must come before the output is opened, since opening it for writing would already
  // have emptied the channel file.
  EXPECT_EQ(pt::ReadFileBytes(dir_ + "/a.chn"), file);
  // Removed so that the last check on a.chn can show that the read without a model created
  // nothing.
  fs::remove(dir_ + "/a.chn");
  fs::remove(dir_ + "/same.chn");
  // A read needs a model: TRV.INI's default names none.
  JobRun noModel = Persprog({"--read", "a.chn"});
  EXPECT_EQ(noModel.status, 2) << noModel.err;
  EXPECT_NE(noModel.err.find("no radio model: TRV.INI names none (\"Model Number not selected\"); give --model"),
            std::string::npos)
      << noModel.err;
  EXPECT_FALSE(fs::exists(dir_ + "/a.chn"));

  JobRun help = Persprog({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("--import-csv"), std::string::npos);
  EXPECT_TRUE(help.err.empty());
  JobRun version = Persprog({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_EQ(version.out.rfind("persprog V4.30", 0), 0u) << version.out;
}

TEST_F(CommandLine, ShowListsAndDiffComparesInTheListingsWords) {
  Bytes image = ProgrammedImage();
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/a.chn", ChannelFile(image, "first")));
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/same.chn", ChannelFile(image, "first")));
  Bytes changed = image;
  // Works on a record of its own and copies it into bytes 12 to 17, the place of channel 3. The
  // order matters: the words first, then the tone, then the checksum over the finished record.
  persprog::ChannelRecord r;  // channel 3 moved to 160.0 MHz with a 67.0 Hz tone sent
  r.SetRxWord(persprog::FreqToSynthWord(persprog::RxSynthFrequency(160.0), r.bytes[2]));
  r.SetTxWord(persprog::FreqToSynthWord(persprog::TxSynthFrequency(160.0), r.bytes[5]));
  // One step up in this byte turns the transmit tone from off to 67.0, as the expected listing
  // below shows; the receive side stays without a tone.
  r.bytes[5] = uint8_t(r.bytes[5] + 1);
  for (int i = 0; i < 6; ++i) changed[12 + i] = r.bytes[i];
  changed[0x5F + 3] = persprog::ChannelChecksum(r);
  // The timer counts in steps of 10 seconds, so 6 is listed as 60 Secs. It shows only together
  // with the flag set in the next line; without it the listing says Disabled.
  changed[0x73] = 6;     // transmit timer 60 s
  changed[0x72] = 0x20;  // and on
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/b.chn", ChannelFile(changed, "first")));

  JobRun show = Persprog({"--show", "a.chn"});
  ASSERT_EQ(show.status, 0) << show.err;
  EXPECT_NE(show.out.find("Model: 8240SX"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("\nRadio: RK400 132 - 174 MHz, sp = 25"), std::string::npos) << "no list number\n" << show.out;
  EXPECT_NE(show.out.find("C 1        RX 150.100000  off    TX 150.100000  off"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("C 16       RX 151.600000  off    TX 151.600000  off"), std::string::npos) << show.out;
  EXPECT_NE(show.out.find("Tx Timer Disabled"), std::string::npos) << show.out;

  // The exit status follows the diff utility: 0 with no output for equal files, 1 when they
  // differ. The 1 is a result here and not a failed job.
  JobRun equal = Persprog({"--diff", "a.chn", "same.chn"});
  EXPECT_EQ(equal.status, 0) << equal.err;
  EXPECT_TRUE(equal.out.empty()) << equal.out;
  JobRun differ = Persprog({"--diff", "a.chn", "b.chn"});
  EXPECT_EQ(differ.status, 1) << differ.err;
  EXPECT_NE(differ.out.find("channel 3:\n  < C 3        RX 150.300000  off    TX 150.300000  off\n"
                            "  > C 3        RX 160.000000  off    TX 160.000000  67.0\n"),
            std::string::npos)
      << differ.out;
  EXPECT_NE(differ.out.find("  < Tx Timer Disabled\n  > Tx Timer  = 60 Secs\n"), std::string::npos) << differ.out;
  // Channel 4 is the same in both files, so a heading for it would mean that unchanged channels
  // are listed.
  EXPECT_EQ(differ.out.find("channel 4:"), std::string::npos) << differ.out;

  // A checksum the listing does not show still goes to the radio.
  Bytes checksum = image;
  // This is the checksum of channel 5, at 0x5F + 5 = 0x64. The channel's own six bytes stay the
  // same, so its line in the listing would be equal in both files and the difference has to be
  // shown as a raw byte.
  checksum[0x5F + 5] ^= 0x10;
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/c.chn", ChannelFile(checksum, "first")));
  JobRun hidden = Persprog({"--diff", "a.chn", "c.chn"});
  EXPECT_EQ(hidden.status, 1) << hidden.out;
  char expected[64];
  snprintf(expected, sizeof expected, "EEPROM:\n  < byte 64 = %02X\n  > byte 64 = %02X\n", image[0x64], checksum[0x64]);
  EXPECT_NE(hidden.out.find(expected), std::string::npos) << hidden.out;
}

// A script that redirects a listing to a full disk must not take the missing output for success,
// so even --help and --version have to check that their text was written.
TEST_F(CommandLine, OutputThatDoesNotArriveFailsTheJob) {
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/a.chn", ChannelFile(ProgrammedImage(), "plan")));
  const std::vector<std::vector<std::string>> cases = {
      {"--show", "a.chn"}, {"--export-csv", "a.chn"}, {"--help"}, {"--version"}};
  for (const auto& args : cases) {
    // Every write to /dev/full fails with "no space left on device". On a buffered stream that may
    // show only when the buffer is flushed, so a job has to check after its last output as well.
    JobRun run = Persprog(args, {}, "/dev/full");
    EXPECT_EQ(run.status, 1) << args[0] << run.err;
    EXPECT_NE(run.err.find("cannot write standard output"), std::string::npos) << args[0] << run.err;
  }
}

// A plan as CHIRP writes it: refused at memory 0 with a hint, taken with
// --renumber, with one line a value left out, which --quiet silences.
TEST_F(CommandLine, AChirpPlanImportsWithRenumberAndSaysWhatItLeavesOut) {
  Bytes plan = pt::ReadFileBytes(std::string(TEST_SOURCE_DIR) + "/persprog/personality/tests/fixtures/chirp_18_columns.csv");
  ASSERT_FALSE(plan.empty());
  // Copied into the test's folder so that the job can be given the short name, which the messages
  // then repeat.
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/chirp.csv", plan));
  // Rows are counted with the heading as row 1, so the first memory of the plan, number 0, is in
  // row 2. One bad row refuses the whole import, and new.chn must not appear.
  JobRun refused = Persprog({"--import-csv", "chirp.csv", "new.chn", "--model", "8240SX"});
  EXPECT_EQ(refused.status, 1);
  EXPECT_NE(refused.err.find("chirp.csv: row 2, column Location: \"0\" is not a channel of this radio (1 to 16); "
                             "--renumber fills channels 1 to 16 in file order; nothing imported"),
            std::string::npos)
      << refused.err;
  EXPECT_FALSE(fs::exists(dir_ + "/new.chn"));

  JobRun told = Persprog({"--import-csv", "chirp.csv", "new.chn", "--model", "8240SX", "--renumber"});
  ASSERT_EQ(told.status, 0) << told.err;
  EXPECT_NE(told.err.find("chirp.csv: row 3, column Comment: \"Tuesdays, 8 pm\" not kept: the radio keeps no comments\n"),
            std::string::npos)
      << told.err;
  EXPECT_NE(told.err.find("chirp.csv: row 5, column URCALL: \"CQCQCQ\" not kept"), std::string::npos) << told.err;
  Bytes first = pt::ReadFileBytes(dir_ + "/new.chn");
  ASSERT_EQ(first.size(), 436u);

  // With new.chn still there the next run would import into an existing file; removed, both runs
  // start from the same point and their results can be compared.
  fs::remove(dir_ + "/new.chn");
  JobRun quiet = Persprog({"--import-csv", "chirp.csv", "new.chn", "--model", "8240SX", "--renumber", "--quiet"});
  ASSERT_EQ(quiet.status, 0) << quiet.err;
  EXPECT_EQ(quiet.err.find("not kept"), std::string::npos) << quiet.err;
  // --quiet may change what is said but not what is stored, so the two files must be equal in
  // every byte.
  EXPECT_EQ(pt::ReadFileBytes(dir_ + "/new.chn"), first);
  JobRun misplaced = Persprog({"--show", "new.chn", "--quiet"});
  EXPECT_EQ(misplaced.status, 2) << misplaced.err;
  EXPECT_NE(misplaced.err.find("--quiet belongs to --import-csv"), std::string::npos) << misplaced.err;
}

TEST_F(CommandLine, CsvExportAndImportRoundTripThroughFiles) {
  Bytes image = ProgrammedImage();
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/a.chn", ChannelFile(image, "plan")));
  JobRun out = Persprog({"--export-csv", "a.chn", "plan.csv"});
  ASSERT_EQ(out.status, 0) << out.err;
  EXPECT_NE(out.err.find("exported 16 programmed channels"), std::string::npos) << out.err;
  // The file as it was before any import; the checks below hold a.chn against it after a good
  // import and after two refused ones.
  Bytes before = pt::ReadFileBytes(dir_ + "/a.chn");

  // "-" is standard output and standard input, not a file of that name.
  JobRun piped = Persprog({"--export-csv", "a.chn", "-"});
  ASSERT_EQ(piped.status, 0) << piped.err;
  Bytes plan = pt::ReadFileBytes(dir_ + "/plan.csv");
  // Standard output must carry the plan and nothing else, so the note about exported channels has
  // to go to standard error.
  EXPECT_EQ(piped.out, std::string(plan.begin(), plan.end()));
  EXPECT_FALSE(fs::exists(dir_ + "/-"));
  JobRun fromStdin = Persprog({"--import-csv", "-", "piped.chn", "--model", "8240SX"}, {}, "", dir_ + "/plan.csv");
  ASSERT_EQ(fromStdin.status, 0) << fromStdin.err;
  Bytes imported = pt::ReadFileBytes(dir_ + "/piped.chn");
  ASSERT_EQ(imported.size(), before.size());
  // 96 bytes are the 16 channels at six bytes each. The rest is left out because piped.chn is a
  // new file, whose option block and settings do not come from the plan.
  EXPECT_TRUE(std::equal(before.begin() + persprog::kCfImage, before.begin() + persprog::kCfImage + 96,
                         imported.begin() + persprog::kCfImage))
      << "the channels as exported";
  // No --model is needed here, since an existing channel file already says which radio it is for.
  // Importing its own export must leave every byte as it was.
  JobRun in = Persprog({"--import-csv", "plan.csv", "a.chn"});
  ASSERT_EQ(in.status, 0) << in.err;
  EXPECT_EQ(pt::ReadFileBytes(dir_ + "/a.chn"), before);

  // The same command with a file that does not exist fails, because nothing says which radio the
  // new file is for; the message has to point to --model.
  JobRun fresh = Persprog({"--import-csv", "plan.csv", "new.chn"});
  EXPECT_EQ(fresh.status, 1);
  EXPECT_NE(fresh.err.find("--model"), std::string::npos) << fresh.err;
  ASSERT_EQ(Persprog({"--import-csv", "plan.csv", "new.chn", "--model", "8240SX"}).status, 0);
  JobRun diff = Persprog({"--diff", "a.chn", "new.chn"});
  EXPECT_NE(diff.out.find("settings:"), std::string::npos) << diff.out;  // file information differs
  // The word must not appear at all, since the channels came through the plan unchanged; what
  // differs is in the settings.
  EXPECT_EQ(diff.out.find("channel"), std::string::npos) << diff.out;

  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/bad.csv", {'L', 'o', 'c', 'a', 't', 'i', 'o', 'n', ',', 'F', 'r', 'e', 'q',
                                                     'u', 'e', 'n', 'c', 'y', '\n', '1', ',', '9', '9', '\n'}));
  JobRun bad = Persprog({"--import-csv", "bad.csv", "a.chn"});
  EXPECT_EQ(bad.status, 1);
  EXPECT_NE(bad.err.find("bad.csv: row 2, column Frequency: receive frequency 99.000000 MHz is outside the band"),
            std::string::npos)
      << bad.err;
  // A refused import must leave its target untouched and not half filled.
  EXPECT_EQ(pt::ReadFileBytes(dir_ + "/a.chn"), before);

  // An erased channel (FFh, as a read of a new radio leaves it) is not in
  // the plan and keeps its bytes through export and import.
  Bytes erased = image;
  // Channel 7 starts at 6 * 6 = 36 and ends before 42, and its checksum is at 0x5F + 7 = 0x66.
  // Both are erased, as a checksum left over from the old bytes would not fit an erased channel.
  std::fill(erased.begin() + 36, erased.begin() + 42, 0xFF);
  erased[0x5F + 7] = 0xFF;
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/e.chn", ChannelFile(erased, "plan")));
  ASSERT_EQ(Persprog({"--export-csv", "e.chn", "e.csv"}).status, 0);
  JobRun again = Persprog({"--import-csv", "e.csv", "e.chn"});
  ASSERT_EQ(again.status, 0) << again.err;
  EXPECT_EQ(pt::ReadFileBytes(dir_ + "/e.chn"), ChannelFile(erased, "plan"));

  // A file too large for a plan is refused whole, not read up to a cut:
  // channel 2 lies past the first mebibyte.
  std::string huge = "Location,Frequency\n1,150.000000\n" + std::string(1 << 20, '\n') + "2,151.000000\n";
  ASSERT_TRUE(pt::WriteFileBytes(dir_ + "/huge.csv", Bytes(huge.begin(), huge.end())));
  JobRun large = Persprog({"--import-csv", "huge.csv", "a.chn"});
  EXPECT_EQ(large.status, 1) << large.err;
  EXPECT_NE(large.err.find("huge.csv has " + std::to_string(huge.size()) + " bytes, more than the 1048576"),
            std::string::npos)
      << large.err;
  EXPECT_EQ(pt::ReadFileBytes(dir_ + "/a.chn"), before);
}

}  // namespace
