// Whole programming jobs in a real terminal (tmux 80 x 25) against boxsim
// on a pseudo-terminal: read a radio, change a channel, write it back;
// start empty and write everything; a missing box; a failed write that is
// saved, reloaded and written again; the screen print. The EEPROM file
// boxsim keeps is compared byte for byte.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/testing/child_process.h"
#include "pc/testing/tmux_session.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/common/settings.h"
#include "persprog/tests/box_fixture.h"

namespace fs = std::filesystem;
namespace pt = pc::testing;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
using persprog_test::BinPath;
using persprog_test::ProgrammedImage;

namespace {

const char* const kMainMenuText = "i:  Set up Programming Parameters";
const char* const kChannelPrompt = "Number of Channel to Change followed by <CR>";
const char* const kLinkFailure = " Serial link not responding..";
// An RK400 132-174 MHz radio at 25 kHz: no software version, the
// extended option set (option level '8'), EEPROM 2 after the model check.
const char* const kModel = "8240SX";
constexpr int kSelector = 1;  // EEPROM 2: the second half of boxsim's file
constexpr size_t kHalf = 128;

Bytes ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

std::string ReadText(const std::string& path) {
  Bytes b = ReadBytes(path);
  return std::string(b.begin(), b.end());
}

// Both EEPROMs of the box hold the image.
Bytes BoxFile(const Bytes& image) {
  Bytes file(image);
  file.insert(file.end(), image.begin(), image.end());
  return file;
}

double Seconds(Clock::time_point since) { return std::chrono::duration<double>(Clock::now() - since).count(); }

class JobE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(BinPath("persprog")));
    ASSERT_TRUE(fs::exists(BinPath("boxsim")));
    char dir[] = "/tmp/persprog-job-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    link_ = dir_ + "/COM1";
    eeprom_ = dir_ + "/eeprom.bin";
    printer_ = dir_ + "/printer.txt";
  }
  void TearDown() override {
    pt::StopTmux(&session_);
    StopBox();
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  // boxsim on a pseudo-terminal linked at dir/COM1, its log in dir.
  void StartBox(std::vector<std::string> extra = {}) {
    box_.PlaceIn(dir_);
    std::string error;
    ASSERT_TRUE(box_.Start(extra, &error)) << error;
  }
  void StopBox() { box_.Stop(); }
  std::string BoxLog() { return ReadText(dir_ + "/boxsim.log"); }
  int FramesInLog() {
    std::string log = BoxLog();
    int n = 0;
    for (size_t at = log.find("frame "); at != std::string::npos; at = log.find("frame ", at + 1)) ++n;
    return n;
  }
  Bytes Eeprom() {
    Bytes file = ReadBytes(eeprom_);
    if (file.size() < 2 * kHalf) return {};
    return Bytes(file.begin() + kSelector * kHalf, file.begin() + (kSelector + 1) * kHalf);
  }

  void StartProgram(const std::string& com1) {
    pt::TmuxOptions options;
    options.command = {BinPath("persprog")};
    options.workDir = dir_;
    options.environment = {"COM1=" + com1, "LPT1=" + printer_};
    std::string error;
    ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
  }
  bool WaitFor(const std::string& text, unsigned ms = 5000) { return pt::TmuxWaitForText(session_, text, ms); }
  std::string Screen() { return pt::TmuxCapture(session_); }
  void Keys(std::vector<std::string> keys) { ASSERT_TRUE(pt::TmuxSendKeys(session_, keys)); }
  // Typed a few keys at a time, as a person types: the BIOS keyboard
  // buffer holds 15 keys, as on a PC.
  void Text(const std::string& text) {
    for (size_t at = 0; at < text.size(); at += 4) {
      ASSERT_TRUE(pt::TmuxSendText(session_, text.substr(at, 4)));
      usleep(30000);
    }
  }
  // Types at a prompt once it is on the screen, then Enter.
  void Answer(const std::string& prompt, const std::string& text) {
    ASSERT_TRUE(WaitFor(prompt)) << prompt << "\n" << Screen();
    if (!text.empty()) Text(text);
    Keys({"Enter"});
  }
  std::string Row(int row) {
    std::string screen = Screen();
    std::istringstream lines(screen);
    std::string line;
    for (int i = 1; i <= row && std::getline(lines, line); ++i) {
    }
    return line;
  }

  // The reason a port failed, as the rows from 22 down show it while the
  // failure window is up (wrapped at blanks), joined again.
  std::string PortReason() {
    std::string joined;
    for (int row = 22; row <= 25; ++row) {
      std::string text = Row(row);
      while (!text.empty() && text.back() == ' ') text.pop_back();
      if (text.find("---") != std::string::npos) continue;  // a rule line the reason did not need
      joined += (joined.empty() ? "" : " ") + text;
    }
    return joined;
  }

  // Main menu, model check, setup menu row 3: the data-source menu.
  void ToDataSourceMenu() {
    ASSERT_TRUE(WaitFor(kMainMenuText)) << Screen();
    Keys({"Enter"});
    Answer("ENTER MODEL NO. OFF BACK OF RADIO", kModel);
    ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
    Text("3");
    ASSERT_TRUE(WaitFor("Select data source")) << Screen();
  }
  // Channel c gets new receive and transmit frequencies, tones off.
  void ChangeChannel(int c, const std::string& rx, const std::string& tx) {
    Answer(kChannelPrompt, std::to_string(c));
    Answer("Enter RX frequency", rx);
    Answer("Select tone type", "");
    Answer("Enter TX frequency", tx);
    Answer("Select tone type", "");
  }
  // Channel prompt left, options menu left through its Program row, file
  // information typed: the action menu.
  void FinishEditing(const std::string& info) {
    Answer("/ <CR> alone to continue", "");
    ASSERT_TRUE(WaitFor(" Select Options ")) << Screen();
    Text("8");  // "8. Program"
    Answer("Enter File Information", info);
    ASSERT_TRUE(WaitFor("Write to Eeprom")) << Screen();
  }
  void LeaveChannelEditorUnchanged(const std::string& info) {
    Answer(kChannelPrompt, "");
    ASSERT_TRUE(WaitFor(" Select Options ")) << Screen();
    Text("8");
    Answer("Enter File Information", info);
    ASSERT_TRUE(WaitFor("Write to Eeprom")) << Screen();
  }
  // The link failure notice, and no key: the setup menu is back at the end
  // of its 10 s pause.
  void NoticeEndsWithoutAKey() {
    ASSERT_TRUE(WaitFor("Program Aborted Check module connected to COM1")) << Screen();
    Clock::time_point notice = Clock::now();
    ASSERT_TRUE(WaitFor("4.  Exit", 12000)) << "still at the notice after 12 s\n" << Screen();
    double paused = Seconds(notice);
    EXPECT_GT(paused, 9.0);
    printf("the notice gave the setup menu back after %.2f s\n", paused);
    EXPECT_NE(Screen().find(" Setup "), std::string::npos);
  }
  void WriteWithSerial(const std::string& serial) {
    Text("W");
    Answer("Enter Radio Serial No", serial);
  }

  pt::TmuxSession session_;
  std::string dir_, link_, eeprom_, printer_;
  persprog_test::BoxSim box_;
};

TEST_F(JobE2e, ReadChangeOneChannelAndWriteSendsOnlyThatChannelAndItsChecksum) {
  Bytes before = ProgrammedImage();
  WriteBytes(eeprom_, BoxFile(before));
  StartBox();
  StartProgram(link_);
  ToDataSourceMenu();
  Text("1");
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  EXPECT_NE(Row(9).find("150.500000"), std::string::npos) << Screen();  // channel 5 as read
  EXPECT_NE(Row(24).find("No File Information"), std::string::npos);
  // What was read is kept before anything can change it.
  std::vector<fs::path> backups;
  for (const auto& entry : fs::directory_iterator(dir_ + "/BACKUP")) backups.push_back(entry.path());
  ASSERT_EQ(backups.size(), 1u);
  Bytes backup = ReadBytes(backups[0]);
  ASSERT_EQ(backup.size(), 436u);
  EXPECT_EQ(Bytes(backup.begin() + 95, backup.begin() + 95 + kHalf), before);
  ChangeChannel(5, "151.000", "156.000");
  FinishEditing("Workshop test");
  WriteWithSerial("4711");
  ASSERT_TRUE(WaitFor("Printscreen", 10000)) << Screen();
  EXPECT_NE(Screen().find("Radio Serial Serial Number 4711"), std::string::npos);
  EXPECT_NE(Row(1).find("Programmed at "), std::string::npos);
  Keys({"Down", "Enter"});  // "Exit": no print
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();

  // The read frame and exactly two write frames.
  EXPECT_EQ(FramesInLog(), 3) << BoxLog();
  EXPECT_NE(BoxLog().find("write channel 5, eeprom 1"), std::string::npos) << BoxLog();
  EXPECT_NE(BoxLog().find("write word 32h, eeprom 1"), std::string::npos) << BoxLog();
  Bytes after = Eeprom();
  ASSERT_EQ(after.size(), kHalf);
  for (size_t i = 0; i < kHalf; ++i) {
    bool channel5 = i >= 24 && i < 30;
    if (!channel5 && i != 0x64) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  persprog::SetFrequencyPlan();
  uint16_t rx = static_cast<uint16_t>(after[24] | after[25] << 8);
  uint16_t tx = static_cast<uint16_t>(after[27] | after[28] << 8);
  EXPECT_NEAR(persprog::SynthWordToFreq(rx, after[26]), persprog::RxSynthFrequency(151.0), 1.0);
  EXPECT_NEAR(persprog::SynthWordToFreq(tx, after[29]), persprog::TxSynthFrequency(156.0), 1.0);
  unsigned sum = after[0x64];
  for (int i = 24; i < 30; ++i) sum += after[i];
  EXPECT_EQ(sum % 256, 0u);
  // The other EEPROM was not touched.
  Bytes file = ReadBytes(eeprom_);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + kHalf), before);
}

TEST_F(JobE2e, ABackupThatCannotBeWrittenIsToldOnRow25AndTheJobGoesOn) {
  WriteBytes(eeprom_, BoxFile(ProgrammedImage()));
  WriteBytes(dir_ + "/BACKUP", {1});  // a file where the folder would be
  StartBox();
  StartProgram(link_);
  ToDataSourceMenu();
  Text("1");
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  EXPECT_NE(Row(25).find("Backup not saved: BACKUP: access denied"), std::string::npos) << Screen();
  EXPECT_NE(Row(9).find("150.500000"), std::string::npos) << Screen();
}

TEST_F(JobE2e, StartEmptyWritesAllSixteenChannelsAndTheOptionBlock) {
  StartBox();  // no EEPROM file: the box starts erased
  StartProgram(link_);
  ToDataSourceMenu();
  Text("3");  // "3:  Write to Eeprom": an empty personality
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  ChangeChannel(1, "150.000", "150.000");
  FinishEditing("Fresh radio");
  WriteWithSerial("1");
  ASSERT_TRUE(WaitFor("Printscreen", 15000)) << Screen();
  Keys({"Down", "Enter"});
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();

  std::string log = BoxLog();
  EXPECT_EQ(FramesInLog(), 16 * 2 + 8) << log;
  for (int c = 1; c <= 16; ++c)
    EXPECT_NE(log.find("write channel " + std::to_string(c) + ", eeprom 1"), std::string::npos) << c;
  for (int w = 0x38; w <= 0x3F; ++w) {
    char text[32];
    snprintf(text, sizeof text, "write word %02Xh", w);
    EXPECT_NE(log.find(text), std::string::npos) << text;
  }
  Bytes image = Eeprom();
  ASSERT_EQ(image.size(), kHalf);
  // Channels 2..16 cleared with checksum 0; channel 1 as typed.
  for (size_t i = 6; i < 0x60; ++i) EXPECT_EQ(image[i], 0) << "byte " << i;
  unsigned sum = image[0x60];
  for (int i = 0; i < 6; ++i) sum += image[i];
  EXPECT_EQ(sum % 256, 0u);
  EXPECT_NE(image[1], 0);
  for (size_t i = 0x61; i < 0x70; ++i) EXPECT_EQ(image[i], 0) << "byte " << i;
  // The blank option block: 70..72 and 78..7F zero, 76 = 3, 77 = 30h.
  EXPECT_EQ(image[0x70], 0);
  EXPECT_EQ(image[0x72], 0);
  EXPECT_EQ(image[0x76], 3);
  EXPECT_EQ(image[0x77], 0x30);
  for (size_t i = 0x78; i < 0x80; ++i) EXPECT_EQ(image[i], 0) << "byte " << i;
}

TEST_F(JobE2e, SilentBoxIsReportedAndTheJobEndsAtTheSetupMenu) {
  StartBox({"--silent"});
  StartProgram(link_);
  ToDataSourceMenu();
  int pid = pt::TmuxProgramPid(session_);
  unsigned long cpuBefore = pt::CpuTicks(pid);
  Clock::time_point start = Clock::now();
  Text("1");
  ASSERT_TRUE(WaitFor(kLinkFailure, 8000)) << Screen();
  double took = Seconds(start);
  double cpu = static_cast<double>(pt::CpuTicks(pid) - cpuBefore) / static_cast<double>(sysconf(_SC_CLK_TCK));
  EXPECT_LT(took, 5.0);
  EXPECT_LT(cpu / took, 0.05) << cpu << " s of CPU in " << took << " s";
  printf("silent box reported after %.2f s, CPU %.1f %%\n", took, 100 * cpu / took);
  EXPECT_NE(Screen().find("Programmer is turned on"), std::string::npos);
  Keys({"Enter"});
  NoticeEndsWithoutAKey();
  EXPECT_FALSE(fs::exists(dir_ + "/BACKUP")) << "a failed read leaves no backup";
}

TEST_F(JobE2e, MissingDeviceIsNamedThenTheWriteIsSavedReloadedAndWritten) {
  // No box yet: COM1 names a path that does not exist.
  StartProgram(link_);
  ToDataSourceMenu();
  Text("3");
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  ChangeChannel(2, "160.000", "160.500");
  FinishEditing("Saved after a failed write");
  WriteWithSerial("99");
  ASSERT_TRUE(WaitFor(kLinkFailure)) << Screen();
  EXPECT_NE(PortReason().find(link_), std::string::npos) << Screen();  // which device, and why
  Keys({"Enter"});
  // Back at the action menu with the data intact.
  ASSERT_TRUE(WaitFor("Save to File")) << Screen();
  EXPECT_NE(Row(6).find("160.000000"), std::string::npos) << Screen();
  Text("S");
  Answer("FILENAME", "job1");
  // The job ended with the save; the setup menu names the port to check.
  ASSERT_TRUE(WaitFor("Program Aborted Check module connected to COM1")) << Screen();
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
  Bytes saved = ReadBytes(dir_ + "/JOB1.CHN");
  ASSERT_EQ(saved.size(), 436u);
  EXPECT_EQ(std::string(saved.begin() + 356, saved.begin() + 356 + saved[355]), "Saved after a failed write");

  // The box is connected now: reload the file and write it.
  StartBox();
  Text("3");
  ASSERT_TRUE(WaitFor("Select data source")) << Screen();
  Text("2");
  ASSERT_TRUE(WaitFor("JOB1.CHN")) << Screen();
  EXPECT_NE(Row(24).find("Saved after a failed write"), std::string::npos) << Screen();
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  EXPECT_NE(Row(6).find("160.000000"), std::string::npos) << Screen();
  LeaveChannelEditorUnchanged("x");  // one character keeps the old text
  EXPECT_NE(Row(24).find("Saved after a failed write"), std::string::npos) << Screen();
  WriteWithSerial("100");
  ASSERT_TRUE(WaitFor("Printscreen", 15000)) << Screen();
  EXPECT_EQ(FramesInLog(), 16 * 2 + 8) << BoxLog();  // a file sends everything
  Keys({"Enter"});  // print the screen
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
  std::string printed = ReadText(printer_);
  EXPECT_NE(printed.find("Radio Serial Serial Number 100"), std::string::npos) << printed;
  EXPECT_NE(printed.find("160.000000"), std::string::npos) << printed;
  // The EEPROM holds the image of the file.
  Bytes image = Eeprom();
  ASSERT_EQ(image.size(), kHalf);
  EXPECT_EQ(image, Bytes(saved.begin() + 95, saved.begin() + 95 + kHalf));
}

TEST_F(JobE2e, DeviceInUseByAnotherProgramIsNamed) {
  StartBox();
  int holder = open(link_.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  StartProgram(link_);
  ToDataSourceMenu();
  Text("1");
  ASSERT_TRUE(WaitFor(kLinkFailure)) << Screen();
  EXPECT_NE(PortReason().find("in use by another program"), std::string::npos) << Screen();
  EXPECT_EQ(FramesInLog(), 0);
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Program Aborted Check module connected to COM1")) << Screen();
  close(holder);
}

// A box pulled in the middle of a write: the link failure window within
// the ETX wait, without spinning, the personality as edited, and once the
// box is back under the same name the same write opens it afresh and goes
// through whole.
TEST_F(JobE2e, BoxPulledDuringAWriteIsALinkFailureAndTheNextTryWrites) {
  StartBox({"--pace", "--word-ms", "10"});  // the write takes about 9 s
  StartProgram(link_);
  ToDataSourceMenu();
  int pid = pt::TmuxProgramPid(session_);
  Text("3");
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  ChangeChannel(1, "150.000", "150.000");
  FinishEditing("Pulled");
  WriteWithSerial("1");
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  StopBox();  // pulled: the program's side of the line hangs up
  unsigned long cpuBefore = pt::CpuTicks(pid);
  Clock::time_point pulled = Clock::now();
  ASSERT_TRUE(WaitFor(kLinkFailure, 15000)) << Screen();
  double took = Seconds(pulled);
  double cpu = static_cast<double>(pt::CpuTicks(pid) - cpuBefore) / static_cast<double>(sysconf(_SC_CLK_TCK)) / took;
  printf("pulled during the write: failure window after %.2f s, program at %.1f %% of a core meanwhile\n", took,
         cpu * 100);
  EXPECT_LT(took, 10.0);
  EXPECT_LT(cpu, 0.25);
  EXPECT_LT(FramesInLog(), 16 * 2 + 8) << "the write was cut short";
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Change data")) << Screen();
  EXPECT_NE(Row(5).find("150.000000"), std::string::npos) << Screen();  // kept as edited

  StartBox();  // back, under the same name
  WriteWithSerial("1");
  ASSERT_TRUE(WaitFor("Printscreen", 15000)) << Screen();
  Keys({"Down", "Enter"});
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
  Bytes image = Eeprom();
  ASSERT_EQ(image.size(), kHalf);
  EXPECT_NE(image[1], 0);  // channel 1 as typed
  for (size_t i = 6; i < 0x60; ++i) EXPECT_EQ(image[i], 0) << "byte " << i;
}

TEST_F(JobE2e, FailedWriteCanBeRepeatedFromTheActionMenu) {
  Bytes before = ProgrammedImage();
  WriteBytes(eeprom_, BoxFile(before));
  StartBox();
  StartProgram(link_);
  ToDataSourceMenu();
  Text("1");
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  ChangeChannel(3, "152.000", "152.000");
  FinishEditing("Second try");
  // The box goes away before the write: the write fails and the job stays.
  StopBox();
  WriteWithSerial("7");
  ASSERT_TRUE(WaitFor(kLinkFailure)) << Screen();
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Change data")) << Screen();
  // Esc at the serial number cancels the write; the menu is back.
  Text("W");
  ASSERT_TRUE(WaitFor("Enter Radio Serial No")) << Screen();
  Keys({"Escape"});
  ASSERT_TRUE(WaitFor("Change data")) << Screen();
  // The box is back: the same write again goes through.
  StartBox();
  WriteWithSerial("7");
  ASSERT_TRUE(WaitFor("Printscreen", 10000)) << Screen();
  Keys({"Down", "Enter"});
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
  Bytes after = Eeprom();
  ASSERT_EQ(after.size(), kHalf);
  for (size_t i = 0; i < kHalf; ++i) {
    if ((i < 12 || i >= 18) && i != 0x62) {
      EXPECT_EQ(after[i], before[i]) << "byte " << i;
    }
  }
  EXPECT_NE(Bytes(after.begin() + 12, after.begin() + 18), Bytes(before.begin() + 12, before.begin() + 18));
}

// Exit at the action menu after a failed write ends the job through the
// notice, which must give the setup menu back at the end of its pause
// without a key (it used to wait for one for ever).
TEST_F(JobE2e, ExitAfterAFailedWritePassesTheNoticeWithoutAKey) {
  StartBox({"--silent-after-read"});
  StartProgram(link_);
  ToDataSourceMenu();
  Text("1");
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  ChangeChannel(2, "160.000", "160.500");
  FinishEditing("Exit after a failed write");
  WriteWithSerial("9");
  ASSERT_TRUE(WaitFor(kLinkFailure, 10000)) << Screen();
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Change data")) << Screen();
  Text("E");
  NoticeEndsWithoutAKey();
}

}  // namespace

// Boxes and lines that lie: a write to them must end in the link failure
// window after its first frame, with the user back at the action menu and
// the job's data as it was.
struct LyingBox {
  const char* name;
  std::vector<std::string> options;
  bool readFirst;  // read the radio first; else start from an empty personality
};

class LyingBoxE2e : public JobE2e, public ::testing::WithParamInterface<LyingBox> {};

TEST_P(LyingBoxE2e, WriteEndsInTheFailureWindowAtTheActionMenu) {
  const LyingBox& lying = GetParam();
  Bytes radio = ProgrammedImage();
  for (int i = 12; i < 18; ++i) radio[i] = 0xFF;  // channel 3 erased: the read marks it for the write
  WriteBytes(eeprom_, BoxFile(radio));
  StartBox(lying.options);
  StartProgram(link_);
  ToDataSourceMenu();
  Text(lying.readFirst ? "1" : "3");
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  ChangeChannel(2, "160.000", "160.500");
  FinishEditing("Lying box");
  WriteWithSerial("8");
  ASSERT_TRUE(WaitFor(kLinkFailure, 10000)) << Screen();
  EXPECT_EQ(Screen().find("Printscreen"), std::string::npos);
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Change data")) << Screen();
  EXPECT_NE(Row(6).find("160.000000"), std::string::npos) << Screen();  // the channel as edited
  if (lying.readFirst) {
    EXPECT_NE(Row(5).find("150.100000"), std::string::npos) << Screen();  // and as read
  }
  // The read, if any, and the one write frame that failed.
  EXPECT_EQ(FramesInLog(), lying.readFirst ? 2 : 1) << BoxLog();
}

INSTANTIATE_TEST_SUITE_P(
    Faults, LyingBoxE2e,
    ::testing::Values(LyingBox{"SilentAfterTheRead", {"--silent-after-read"}, true},
                      LyingBox{"EtxBehindTheRead", {"--trailing-etx", "40", "--silent-after-read"}, true},
                      LyingBox{"EchoOnly", {"--echo", "--silent"}, false},
                      LyingBox{"Flood", {"--flood"}, false}),
    [](const ::testing::TestParamInfo<LyingBox>& info) { return std::string(info.param.name); });

// The speed bars, against a box that paces its bytes at the line rate the
// program set (1200 baud, 8-O-2: 12 bits, 10 ms a character) and takes
// 10 ms to program each EEPROM word; once more behind a USB adapter that
// holds each reply by its latency timer (16 ms, or until 62 bytes), where
// every transfer still completes and each reply costs at most its hold.
// Times are wall time from the key that starts the transfer to the screen
// that follows it, so they include drawing; the figures are printed for
// the record.
class PacedJobE2e : public JobE2e, public ::testing::WithParamInterface<unsigned> {};

TEST_P(PacedJobE2e, PacedTransfersMeetTheirBars) {
  constexpr double kCharSeconds = 12.0 / 1200.0;
  constexpr double kWordSeconds = 0.010;
  const unsigned holdMs = GetParam();
  const double hold = holdMs / 1000.0;
  WriteBytes(eeprom_, BoxFile(ProgrammedImage()));
  StartBox({"--pace", "--word-ms", "10", "--hold-ms", std::to_string(holdMs)});
  StartProgram(link_);
  ToDataSourceMenu();
  int pid = pt::TmuxProgramPid(session_);

  unsigned long cpu0 = pt::CpuTicks(pid);
  Clock::time_point start = Clock::now();
  Keys({"Enter"});  // "1:  Read Eeprom" (Enter: no hot-key flash)
  ASSERT_TRUE(WaitFor(kChannelPrompt, 10000)) << Screen();
  double read = Seconds(start);
  double readCpu = static_cast<double>(pt::CpuTicks(pid) - cpu0) / static_cast<double>(sysconf(_SC_CLK_TCK));
  double readWire = (8 + 128) * kCharSeconds;

  // Start again from an empty personality so the write sends everything.
  Keys({"Escape"});
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
  // A step that only draws, timed the same way: what the terminal and
  // this test's look at the screen add to a transfer's time in this run
  // (tens of milliseconds on a loaded machine), not the transfer's.
  // After a job the bar stands on "4.  Exit"; Enter, unlike a hot key,
  // does not flash the row.
  start = Clock::now();
  Keys({"Up", "Enter"});
  ASSERT_TRUE(WaitFor("Select data source")) << Screen();
  double observe = Seconds(start);
  Text("3");
  ASSERT_TRUE(WaitFor(kChannelPrompt)) << Screen();
  LeaveChannelEditorUnchanged("Paced");
  Keys({"Enter"});  // bar on "Write to Eeprom"
  ASSERT_TRUE(WaitFor("Enter Radio Serial No")) << Screen();
  Text("5");
  unsigned long cpu1 = pt::CpuTicks(pid);
  start = Clock::now();
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Printscreen", 30000)) << Screen();
  double write = Seconds(start);
  double writeCpu = static_cast<double>(pt::CpuTicks(pid) - cpu1) / static_cast<double>(sysconf(_SC_CLK_TCK));
  ASSERT_EQ(FramesInLog(), 1 + 16 * 2 + 8) << BoxLog();
  // 40 frames of 8 bytes and 40 ETX; 16 x 3 channel words, 16 checksum
  // words and 8 option words programmed; 8 pauses of 500 ms.
  double writeWire = (40 * 8 + 40) * kCharSeconds;
  double programming = (16 * 3 + 16 + 8) * kWordSeconds;
  double writeBase = writeWire + programming + 8 * 0.5;

  printf("replies held %u ms: read  %.3f s for %.3f s on the wire (%.2f x), CPU %.1f %%\n", holdMs, read, readWire,
         read / readWire, 100 * readCpu / read);
  printf("replies held %u ms: write %.3f s for %.3f s wire + %.3f s programming + 4 s pauses (%.2f x), CPU %.1f %%\n",
         holdMs, write, writeWire, programming, write / writeBase, 100 * writeCpu / write);
  printf("a step that only draws: %.3f s\n", observe);
  // The read's last 4 bytes wait for the timer; so does each ETX.
  EXPECT_LE(read, 1.1 * readWire + hold + observe);
  EXPECT_LE(write, 1.2 * writeBase + 40 * hold + observe);
  EXPECT_LT(writeCpu / write, 0.05);
  Keys({"Down", "Enter"});
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
}

INSTANTIATE_TEST_SUITE_P(Replies, PacedJobE2e, ::testing::Values(0u, 16u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return info.param == 0 ? std::string("AtOnce") : "HeldLikeAnAdapter";
                         });

TEST_F(JobE2e, UnchangedReadAndWriteSendsOnlyWhatTheReadCleared) {
  Bytes before = ProgrammedImage();
  for (int i = 12; i < 18; ++i) before[i] = 0xFF;  // channel 3 erased
  before[0x70] = 0x5A;                               // left as read
  WriteBytes(eeprom_, BoxFile(before));
  printer_ = "/nonexistent/printer";  // a printer that never comes online
  StartBox();
  StartProgram(link_);
  ToDataSourceMenu();
  Text("1");
  LeaveChannelEditorUnchanged("Unchanged");
  WriteWithSerial("3");
  ASSERT_TRUE(WaitFor("Printscreen", 10000)) << Screen();
  EXPECT_EQ(FramesInLog(), 3) << BoxLog();
  EXPECT_NE(BoxLog().find("write channel 3, eeprom 1: 00 00 00 00 00 00"), std::string::npos) << BoxLog();
  EXPECT_NE(BoxLog().find("write word 31h, eeprom 1"), std::string::npos) << BoxLog();
  Bytes after = Eeprom();
  Bytes expected = before;
  for (int i = 12; i < 18; ++i) expected[i] = 0;
  expected[0x62] = 0;
  EXPECT_EQ(after, expected);
  // The screen print asks until the printer is online or Esc.
  Keys({"Enter"});
  ASSERT_TRUE(WaitFor("Printer online?")) << Screen();
  Keys({"Enter"});  // still offline: asked again
  ASSERT_TRUE(WaitFor("Printer online?")) << Screen();
  Keys({"Escape"});
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
}


