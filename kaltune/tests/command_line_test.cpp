// kaltune's command line as a workshop script uses it: the real binary
// against devsim on a pseudo-terminal, with its exit status, standard
// error and the files it leaves (the data file, the backups, devsim's
// memory); and the interactive program beside it for what F6 and F5 do.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kaltune/data/radio_image.h"
#include "kaltune/tests/job_fixture.h"
#include "pc/testing/tmux_session.h"

namespace kaltune {
namespace {

namespace fs = std::filesystem;
namespace pt = pc::testing;
using Bytes = std::vector<uint8_t>;
using kaltune::testing::JobFolder;
using kaltune::testing::WorkshopImage;

bool Has(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

class KaltuneCommandLine : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(fs::exists(kaltune::testing::JobBinDir() + "/kaltune"));
    ASSERT_TRUE(folder_.Make("kaltune-cli"));
    image_ = kaltune::testing::MakeWorkshopImage();
    ASSERT_EQ(image_.memory.size(), 2048u);
    ASSERT_FALSE(image_.dataFile.empty());
  }
  void TearDown() override {
    pt::StopTmux(&session_);
    if (!HasFailure()) folder_.Remove();
  }
  void StartDevsim(int port, const Bytes& memory, std::vector<std::string> options = {}) {
    ASSERT_TRUE(folder_.Write(folder_.Memory(port), memory));
    options.insert(options.begin(), {"--size", "2048"});
    ASSERT_TRUE(folder_.StartDevsim(port, options));
  }

  JobFolder folder_;
  WorkshopImage image_;
  pt::TmuxSession session_;
};

// F6 then F5 in the interactive program leave a memory; --read then
// --write from the same memory must leave the same bytes (the date stamp
// is today's in both). Every read, F6's included, leaves a backup that
// loads as the data file --read saved.
TEST_F(KaltuneCommandLine, ReadThenWriteLeavesTheMemoryF6AndF5Leave) {
  if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  StartDevsim(1, image_.memory);
  pt::TmuxOptions tmux;
  tmux.command = {kaltune::testing::JobBinDir() + "/kaltune", "--port", folder_.Link(1)};
  tmux.workDir = folder_.dir;
  tmux.environment = {"COM1=/nonexistent"};  // --port names the device instead
  std::string error;
  ASSERT_TRUE(pt::StartTmux(&session_, tmux, &error)) << error;
  ASSERT_TRUE(pt::TmuxWaitForText(session_, "F6", 5000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"F6"}));
  ASSERT_TRUE(pt::TmuxWaitForText(session_, "have been read", 10000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Space", "F5"}));
  ASSERT_TRUE(pt::TmuxWaitForText(session_, "have been written", 10000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Space", "M-x"}));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000));
  Bytes afterF5 = folder_.Read(folder_.Memory(1));
  EXPECT_NE(afterF5, image_.memory) << "F5 stamps today's date";
  ASSERT_EQ(folder_.Backups().size(), 1u) << "F6 keeps a backup";

  folder_.StopDevsim(1);
  StartDevsim(1, image_.memory);
  pt::ChildRun read = folder_.Kaltune({"--read", "radio.dat"});
  ASSERT_EQ(read.status, 0) << read.err;
  EXPECT_TRUE(Has(read.err, "Device: RADIO PROGRAMMING DEVICE, Version: 2.31A, 2048 bytes")) << read.err;
  EXPECT_EQ(folder_.Read("radio.dat"), image_.dataFile) << "the data file F2 saves of it";
  std::vector<std::string> backups = folder_.Backups();
  ASSERT_EQ(backups.size(), 2u);
  EXPECT_EQ(backups[0].substr(6), "01.DAT");
  EXPECT_EQ(backups[1].substr(6), "02.DAT");
  EXPECT_TRUE(Has(read.err, "backup kept as BACKUP/" + backups[1])) << read.err;
  EXPECT_EQ(folder_.Read("BACKUP/" + backups[0]), image_.dataFile);
  EXPECT_EQ(folder_.Read("BACKUP/" + backups[1]), image_.dataFile);

  ASSERT_TRUE(folder_.Write(folder_.Memory(1), Bytes(2048, 0)));  // devsim writes its memory back whole
  pt::ChildRun write = folder_.Kaltune({"--write", "radio.dat"});
  ASSERT_EQ(write.status, 0) << write.err;
  EXPECT_EQ(folder_.Read(folder_.Memory(1)), afterF5);
}

// A data file whose check word does not match is shown as F3 shows it,
// with the warning, but a script does not write it over the device's data.
TEST_F(KaltuneCommandLine, ADamagedFileIsShownButNotWritten) {
  StartDevsim(1, image_.memory);
  Bytes damaged = image_.dataFile;
  damaged.back() ^= 0x5A;
  ASSERT_TRUE(folder_.Write("damaged.dat", damaged));
  pt::ChildRun show = folder_.Kaltune({"--show", "damaged.dat"});
  EXPECT_EQ(show.status, 0) << show.err;
  EXPECT_TRUE(Has(show.err, "check word does not match")) << show.err;
  EXPECT_TRUE(Has(show.out, "Radio settings")) << show.out;
  pt::ChildRun write = folder_.Kaltune({"--write", "damaged.dat"});
  EXPECT_EQ(write.status, 1) << write.err;
  EXPECT_TRUE(Has(write.err, "check word does not match")) << write.err;
  EXPECT_TRUE(Has(write.err, "write failed: nothing was written")) << write.err;
  folder_.StopDevsim(1);
  EXPECT_EQ(folder_.Read(folder_.Memory(1)), image_.memory);
}

// --port COM2 takes the configuration's place for the run: F6 reads from
// COM2, and the configuration written at the start (there was none) keeps
// COM1, since nothing asked to save the choice.
TEST_F(KaltuneCommandLine, PortForTheInteractiveProgramIsForThisRunOnly) {
  if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  StartDevsim(2, image_.memory);
  pt::TmuxOptions tmux;
  tmux.command = {kaltune::testing::JobBinDir() + "/kaltune", "300", "--port", "COM2"};
  tmux.workDir = folder_.dir;
  tmux.environment = {"COM1=" + folder_.dir + "/no-such-port", "COM2=" + folder_.Link(2), "KALTUNE_BACKUP=off"};
  std::string error;
  ASSERT_TRUE(pt::StartTmux(&session_, tmux, &error)) << error;
  ASSERT_TRUE(pt::TmuxWaitForText(session_, "300 ", 5000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"F6"}));
  ASSERT_TRUE(pt::TmuxWaitForText(session_, "have been read", 10000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Space", "M-x"}));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000));
  Bytes config = folder_.Read("KALTUNE.CFG");
  ASSERT_EQ(config.size(), 384u);
  EXPECT_EQ(config[0], 0) << "the configuration keeps COM1";
}

// F6 says once, in its result notice, that the backup could not be kept;
// the image is read all the same.
TEST_F(KaltuneCommandLine, F6SaysABackupThatCannotBeKept) {
  if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  StartDevsim(1, image_.memory);
  ASSERT_TRUE(folder_.Write("blocked", {1}));
  pt::TmuxOptions tmux;
  tmux.command = {kaltune::testing::JobBinDir() + "/kaltune"};
  tmux.workDir = folder_.dir;
  tmux.environment = {"COM1=" + folder_.Link(1), "KALTUNE_BACKUP=" + folder_.dir + "/blocked"};
  std::string error;
  ASSERT_TRUE(pt::StartTmux(&session_, tmux, &error)) << error;
  ASSERT_TRUE(pt::TmuxWaitForText(session_, "F6", 5000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"F6"}));
  ASSERT_TRUE(pt::TmuxWaitForText(session_, "have been read", 10000)) << pt::TmuxCapture(session_);
  std::string screen = pt::TmuxCapture(session_);
  EXPECT_TRUE(Has(screen, "No backup could be kept:")) << screen;
  EXPECT_TRUE(Has(screen, "access denied")) << screen;
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Space", "M-x"}));
  int status = -1;
  EXPECT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000));
  EXPECT_EQ(status, 0);
}

// The 300 switch is the first argument also with a job, and chooses the
// band after a read as it does for F6: with step choice 01, header byte 21
// of 125 is band 1 without it and band 2 with it, so the frequencies read
// differ.
TEST_F(KaltuneCommandLine, The300SwitchChoosesTheBandAfterARead) {
  Bytes memory = image_.memory;
  memory[6] |= 0x40;
  memory[21] = 125;
  StartDevsim(1, memory);
  pt::ChildRun plain = folder_.Kaltune({"--read", "plain.dat"});
  ASSERT_EQ(plain.status, 0) << plain.err;
  pt::ChildRun mode300 = folder_.Kaltune({"300", "--read", "mode300.dat"});
  ASSERT_EQ(mode300.status, 0) << mode300.err;
  EXPECT_NE(folder_.Read("plain.dat"), folder_.Read("mode300.dat"));
  EXPECT_TRUE(Has(folder_.Kaltune({"--show", "plain.dat"}).out, "Channel 1\n  Parameter set         1\n"
                                                                  "  Transmit frequency    1"));  // 136-174 MHz
  EXPECT_FALSE(Has(folder_.Kaltune({"--show", "mode300.dat"}).out, "Channel 1\n  Parameter set         1\n"
                                                                    "  Transmit frequency    1"));
  EXPECT_EQ(folder_.Kaltune({"--read", "x.dat", "300"}).status, 2) << "300 elsewhere is no switch";
}

// An image whose frequencies cannot be coded for a data file (read in the
// 300 mode, slot 1 falls between 299 and 330 MHz) is not saved, but its
// backup holds the bytes as the device sent them: nothing read is lost.
TEST_F(KaltuneCommandLine, AReadThatCannotBeSavedIsStillKept) {
  Bytes memory = image_.memory;
  memory[21] = 100;
  StartDevsim(1, memory);
  pt::ChildRun run = folder_.Kaltune({"300", "--read", "radio.dat"});
  EXPECT_EQ(run.status, 1);
  EXPECT_TRUE(Has(run.err, "cannot save radio.dat: The channel frequencies cannot be stored in a data file")) << run.err;
  EXPECT_FALSE(fs::exists(folder_.dir + "/radio.dat"));
  std::vector<std::string> backups = folder_.Backups();
  ASSERT_EQ(backups.size(), 1u) << run.err;
  EXPECT_EQ(folder_.Read("BACKUP/" + backups[0]), Bytes(memory.begin(), memory.begin() + image_.dataFile.size()));
}

TEST_F(KaltuneCommandLine, ASilentOrRefusingDeviceEndsTheJobWithOneAndTheReason) {
  ASSERT_TRUE(folder_.Write("radio.dat", image_.dataFile));
  struct Case {
    std::vector<std::string> devsim;
    std::string reason;  // of --read and --write alike
  } cases[] = {
      {{"--silent"}, "COM1 (" + folder_.Link(1) + "): no acknowledge to the read request of space 0, register 0 and "
                     "6 more after 3 attempts. The device does not answer."},
      {{"--wrong-ack"}, "a wrong reply to the read request of space 0, register 0 and 6 more after 3 attempts"},
      {{"--refuse", "17"}, "the device refused the read request of space 0, register 0 and 6 more (code 17)"},
      {{"--refuse", "3", "--refuse-after", "5"}, "the device refused the "},
      {{"--never-done"}, "the device did not report action 04h done in time"},
  };
  for (const Case& c : cases) {
    StartDevsim(1, image_.memory, c.devsim);
    for (const char* job : {"--read", "--write"}) {
      pt::ChildRun run = folder_.Kaltune({job, job == std::string("--read") ? "new.dat" : "radio.dat"});
      EXPECT_EQ(run.status, 1) << c.devsim[0] << " " << job << run.err;
      EXPECT_TRUE(Has(run.err, c.reason)) << c.devsim[0] << " " << job << "\n" << run.err;
      // Three attempts of 5 ticks each, with a resync between, per frame.
      EXPECT_LT(run.seconds, 4.0) << c.devsim[0] << " " << job;
    }
    EXPECT_FALSE(fs::exists(folder_.dir + "/new.dat"));
    EXPECT_EQ(folder_.Read(folder_.Memory(1)), image_.memory) << c.devsim[0];
    folder_.StopDevsim(1);
  }
  EXPECT_TRUE(folder_.Backups().empty()) << "no backup of a read that failed";

  pt::ChildRun noPort = folder_.Kaltune({"--read", "x.dat", "--port", folder_.dir + "/no-such-port"});
  EXPECT_EQ(noPort.status, 1);
  EXPECT_TRUE(Has(noPort.err, "read failed: The serial port cannot be used: COM1=" + folder_.dir + "/no-such-port "
                              "There is no such device."))
      << noPort.err;

  // A memory too small for the image: result 4's text.
  Bytes big(image_.dataFile.begin(), image_.dataFile.begin() + 28 + 36);
  for (int copy = 0; copy < 10; ++copy)
    big.insert(big.end(), image_.dataFile.begin() + 28 + 36, image_.dataFile.end() - 2);
  big[7] = 40;  // 40 channels: 28 + 36 + 560 + 2 bytes
  big.resize(28 + 36 + 560 + 2, 0);
  uint16_t check = CheckWordOf(big.data(), 28 + 36 + 560, ImageLayout{28, 18, 14});  // a whole file, not a damaged one
  big[28 + 36 + 560] = static_cast<uint8_t>(check >> 8);
  big[28 + 36 + 560 + 1] = static_cast<uint8_t>(check);
  ASSERT_TRUE(folder_.Write("big.dat", big));
  ASSERT_TRUE(folder_.Write(folder_.Memory(1), image_.memory));
  ASSERT_TRUE(folder_.StartDevsim(1, {"--size", "512"}));
  pt::ChildRun tooBig = folder_.Kaltune({"--write", "big.dat"});
  EXPECT_EQ(tooBig.status, 1);
  EXPECT_TRUE(Has(tooBig.err, "write failed: The data need 512 bytes or more")) << tooBig.err;
}

// A signal ends a write on the way: the job says which blocks the device
// memory now holds of the file, and the memory holds just those.
TEST_F(KaltuneCommandLine, AWriteEndedByASignalSaysWhatTheDeviceHolds) {
  std::string plan = "Location,Frequency,Duplex,Offset\n";
  for (int c = 1; c <= 142; ++c) plan += std::to_string(c) + ",146.025000,,\n";  // 2036 bytes: 64 blocks
  ASSERT_TRUE(folder_.Write("plan.csv", Bytes(plan.begin(), plan.end())));
  ASSERT_EQ(folder_.Kaltune({"--import-csv", "plan.csv", "big.dat"}).status, 0);
  StartDevsim(1, Bytes(2048, 0x5A));
  ASSERT_EQ(folder_.Kaltune({"--write", "big.dat"}).status, 0);
  Bytes whole = folder_.Read(folder_.Memory(1));
  folder_.StopDevsim(1);

  const Bytes before(2048, 0xA5);
  StartDevsim(1, before, {"--pace", "--action-ms", "40"});
  pt::Child child;
  std::string error;
  pt::ChildOptions options = folder_.KaltuneOptions({"--write", "big.dat"});
  options.stderrPath = folder_.dir + "/stderr.txt";
  ASSERT_TRUE(pt::StartChild(options, &child, &error)) << error;
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // well into the 64 blocks (about 6 s)
  pt::SignalChild(child, SIGTERM);
  int status = -1;
  ASSERT_TRUE(pt::WaitChild(&child, 10000, &status));
  EXPECT_EQ(status, 128 + SIGTERM);
  Bytes stderrBytes = folder_.Read("stderr.txt");
  std::string said(stderrBytes.begin(), stderrBytes.end());
  int last = -1, bytes = -1;
  size_t at = said.find("interrupted by SIGTERM during the write of big.dat: the device memory now holds blocks 0 to ");
  ASSERT_NE(at, std::string::npos) << said;
  ASSERT_EQ(sscanf(said.c_str() + at, "interrupted by SIGTERM during the write of big.dat: the device memory now holds "
                                       "blocks 0 to %d of the file (bytes 0 to %d)", &last, &bytes), 2) << said;
  EXPECT_EQ(bytes, (last + 1) * 32 - 1);
  ASSERT_LT(last, 62) << said;
  EXPECT_TRUE(Has(said, "; block " + std::to_string(last + 1) + " was being written and may hold neither; blocks " +
                            std::to_string(last + 2) + " to 63 still hold what the device had. Write the file again"))
      << said;
  folder_.StopDevsim(1);
  Bytes memory = folder_.Read(folder_.Memory(1));
  ASSERT_EQ(memory.size(), 2048u);
  size_t written = static_cast<size_t>(bytes + 1);
  EXPECT_TRUE(std::equal(memory.begin(), memory.begin() + written, whole.begin()));
  EXPECT_TRUE(std::equal(memory.begin() + written + 32, memory.end(), before.begin() + written + 32));
}

TEST_F(KaltuneCommandLine, UsageErrorsEndWithTwo) {
  const std::vector<std::vector<std::string>> cases = {
      {"--bogus"},
      {"--read"},
      {"--read", "a.dat", "b.dat"},
      {"--read", "a.dat", "--port", "COM3"},
      {"--read", "a.dat", "--port"},
      {"--read", "a.dat", "--port", "COM1", "--port", "COM2"},
      {"--show", "a.dat", "--read", "b.dat"},
      {"--diff", "a.dat"},
      {"--show", "a.dat", "--port", "COM1"},
      {"--show", "a.dat", "--plain"},
      {"--export-csv", "a.dat", "--renumber"},
      {"--import-csv", "plan.csv"},
      {"--report"},
      {"--port", "COM1", "stray"},
  };
  // The output named as the data file itself, also by another name.
  ASSERT_TRUE(folder_.Write("a.dat", image_.dataFile));
  fs::create_symlink("a.dat", folder_.dir + "/same.dat");
  const std::vector<std::vector<std::string>> overTheData = {{"--report", "a.dat", "a.dat"},
                                                            {"--export-csv", "a.dat", "./same.dat"}};
  for (const auto& args : overTheData) {
    pt::ChildRun run = folder_.Kaltune(args);
    EXPECT_EQ(run.status, 2) << args[0] << run.err;
    EXPECT_TRUE(Has(run.err, "itself: the output would replace the data")) << args[0] << run.err;
  }
  EXPECT_EQ(folder_.Read("a.dat"), image_.dataFile);
  for (const auto& args : cases) {
    pt::ChildRun run = folder_.Kaltune(args);
    std::string shown;
    for (const std::string& a : args) shown += a + " ";
    EXPECT_EQ(run.status, 2) << shown << run.err;
    EXPECT_TRUE(Has(run.err, "usage: kaltune")) << shown << run.err;
    EXPECT_TRUE(run.out.empty()) << shown;
  }
  pt::ChildRun help = folder_.Kaltune({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_TRUE(Has(help.out, "kaltune [300] --read FILE.DAT [--port P]")) << help.out;
  pt::ChildRun version = folder_.Kaltune({"--version"});
  EXPECT_EQ(version.status, 0);
  EXPECT_TRUE(Has(version.out, "kaltune V2.08 (radioprog ")) << version.out;
  // The listing says where COM1 and COM2 go, as the environment maps them
  // or, for this run, --port.
  pt::ChildRun ports = folder_.Kaltune({"--list-ports"});
  EXPECT_EQ(ports.status, 0) << ports.err;
  EXPECT_TRUE(Has(ports.out, "COM1 = " + folder_.Link(1) + " (not among the serial ports")) << ports.out;
  std::string missing = folder_.dir + "/ttyUSB9";
  pt::ChildRun moved = folder_.Kaltune({"--list-ports", "--port", missing});
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_TRUE(Has(moved.out, "COM1 = " + missing + " (not among the serial ports")) << moved.out;
  EXPECT_TRUE(Has(moved.out, "COM2 = " + missing + " (not among the serial ports")) << moved.out;
}

TEST_F(KaltuneCommandLine, AProgressLineOnlyOnATerminal) {
  StartDevsim(1, image_.memory);
  pt::ChildOptions options = folder_.KaltuneOptions({"--read", "a.dat"});
  options.terminal = true;
  pt::Child child;
  std::string error;
  ASSERT_TRUE(pt::StartChild(options, &child, &error)) << error;
  int status = -1;
  ASSERT_TRUE(pt::WaitChild(&child, 30000, &status));
  pt::KillChild(&child);
  ASSERT_EQ(status, 0) << child.output;
  std::string terminal = child.output;
  EXPECT_TRUE(Has(terminal, "\rkaltune: reading 100%\r\n")) << terminal;
  EXPECT_TRUE(Has(terminal, "kaltune: Device: ")) << "said on a line of its own after the progress";
  pt::ChildRun logged = folder_.Kaltune({"--read", "b.dat"});
  ASSERT_EQ(logged.status, 0) << logged.err;
  EXPECT_FALSE(Has(logged.err, "%")) << logged.err;
}

// Backups: one a read, also two jobs at once into one folder (a radio on
// COM1 and one on COM2); moved and turned off by KALTUNE_BACKUP; a backup
// that cannot be written is said and the job goes on.
TEST_F(KaltuneCommandLine, EveryReadIsKeptAlsoTwoAtOnce) {
  StartDevsim(1, image_.memory);
  Bytes other = image_.memory;
  other[3] = 0x55;  // another customer number
  StartDevsim(2, other);
  for (int round = 0; round < 5; ++round) {
    pt::ChildRun runs[2];
    std::thread second([&] { runs[1] = folder_.Kaltune({"--read", "b.dat", "--port", "COM2"}); });
    runs[0] = folder_.Kaltune({"--read", "a.dat", "--port", "COM1"});
    second.join();
    ASSERT_EQ(runs[0].status, 0) << runs[0].err;
    ASSERT_EQ(runs[1].status, 0) << runs[1].err;
  }
  std::vector<std::string> backups = folder_.Backups();
  ASSERT_EQ(backups.size(), 10u);
  int fromCom2 = 0;
  for (const std::string& name : backups) fromCom2 += folder_.Read("BACKUP/" + name) == folder_.Read("b.dat");
  EXPECT_EQ(fromCom2, 5) << "no backup lost to another";

  pt::ChildRun moved = folder_.Kaltune({"--read", "c.dat"}, {"KALTUNE_BACKUP=" + folder_.dir + "/kept"});
  EXPECT_EQ(moved.status, 0) << moved.err;
  EXPECT_EQ(folder_.Backups(folder_.dir + "/kept").size(), 1u);
  pt::ChildRun off = folder_.Kaltune({"--read", "d.dat"}, {"KALTUNE_BACKUP=off"});
  EXPECT_EQ(off.status, 0) << off.err;
  EXPECT_FALSE(Has(off.err, "backup")) << off.err;
  EXPECT_EQ(folder_.Backups().size(), 10u);
  // A file where the folder would be: the folder cannot be made, even by root.
  ASSERT_TRUE(folder_.Write("blocked", {1}));
  pt::ChildRun blocked = folder_.Kaltune({"--read", "e.dat"}, {"KALTUNE_BACKUP=" + folder_.dir + "/blocked"});
  EXPECT_EQ(blocked.status, 0) << blocked.err;
  EXPECT_TRUE(Has(blocked.err, "backup not saved: " + folder_.dir + "/blocked: ")) << blocked.err;
  EXPECT_EQ(folder_.Read("e.dat"), image_.dataFile);
}

}  // namespace
}  // namespace kaltune
