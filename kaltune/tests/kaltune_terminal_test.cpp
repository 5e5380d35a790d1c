// kaltune in a real terminal (tmux) with the message file the build
// compiled: started in an empty directory, the main screen with a live
// clock, the setup window, Alt-X, and what KALTUNE.CFG then holds.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/tmux_session.h"

namespace kaltune {
namespace {

namespace fs = std::filesystem;
namespace pt = pc::testing;

std::string BinDir() {
  const char* dir = getenv("BIN_DIR");
  return dir ? dir : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

// The leading printable part of a message of the compiled file.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) break;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

std::map<int, std::string> RealTexts(const std::string& path, std::initializer_list<int> numbers) {
  std::map<int, std::string> texts;
  pt::StartHeadless();
  int count = kMessageIndexSize;
  if (LoadMessages(path, &count) == kMessagesLoaded)
    for (int n : numbers) texts[n] = Printable(MessageText(n));
  CloseMessages();
  pt::StopHeadless();
  return texts;
}

// Cells 71..78 of the status bar, as the terminal shows them.
std::string ClockOnScreen(const pt::TmuxSession& session) {
  std::string screen = pt::TmuxCapture(session);
  std::vector<std::string> cells = pt::SplitGlyphs(screen.substr(0, screen.find('\n')));
  std::string clock;
  for (size_t i = 71; i < 79 && i < cells.size(); ++i) clock += cells[i];
  return clock;
}

class KaltuneTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    program_ = BinDir() + "/kaltune";
    messages_ = BinDir() + "/KALTUNE.MSG";
    ASSERT_TRUE(fs::exists(program_)) << program_;
    if (!fs::exists(messages_)) GTEST_SKIP() << "no compiled message file in " << BinDir();
    char dir[] = "/tmp/kaltune-terminal-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    pt::StopTmux(&session_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  bool Start(const std::string& program) {
    // Standard error goes to a file: a sanitizer's start-up warning would
    // otherwise be written across the program's screen.
    pt::TmuxOptions options;
    options.command = {"/bin/sh", "-c", "exec \"$0\" 2>>\"$1\"", program, dir_ + "/stderr.txt"};
    options.workDir = dir_;
    std::string error;
    bool started = pt::StartTmux(&session_, options, &error);
    EXPECT_TRUE(started) << error;
    return started;
  }

  std::string program_, messages_, dir_;
  pt::TmuxSession session_;
};

TEST_F(KaltuneTerminalTest, StartsInAnEmptyDirectoryKeepsItsSetupAndLeavesCleanly) {
  std::map<int, std::string> texts = RealTexts(messages_, {10, 39, 62});
  ASSERT_FALSE(texts[10].empty());
  ASSERT_FALSE(texts[39].empty());  // the first label of the setup window
  ASSERT_TRUE(Start(program_));
  ASSERT_TRUE(pt::TmuxWaitForText(session_, texts[10], 5000)) << pt::TmuxCapture(session_);
  EXPECT_TRUE(pt::TmuxWaitForText(session_, "V2.08", 1000));
  EXPECT_TRUE(pt::TmuxWaitForText(session_, texts[62], 1000)) << pt::TmuxCapture(session_);
  EXPECT_EQ(testing::ReadBytes(dir_ + "/KALTUNE.CFG"), std::vector<uint8_t>(kConfigFileBytes, 0))
      << "a new configuration is written before the main screen shows";

  // The clock runs. It comes with the first wait for a key, which may
  // follow the windows' first showing by a refresh of the terminal.
  std::string clock = ClockOnScreen(session_);
  for (int i = 0; i < 40 && (clock.size() != 8 || clock[2] != ':'); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    clock = ClockOnScreen(session_);
  }
  ASSERT_EQ(clock.size(), 8u) << pt::TmuxCapture(session_);
  EXPECT_EQ(clock[2], ':');
  bool moved = false;
  for (int i = 0; i < 40 && !moved; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    moved = ClockOnScreen(session_) != clock;
  }
  EXPECT_TRUE(moved) << "the clock stayed at " << clock;

  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"F10"}));
  ASSERT_TRUE(pt::TmuxWaitForText(session_, texts[39], 3000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendText(session_, "4711"));
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Enter"}));
  ASSERT_TRUE(pt::TmuxSendText(session_, "Workshop"));
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Enter"}));
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Space"}));
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Enter"}));
  EXPECT_TRUE(pt::TmuxWaitForText(session_, "Workshop", 3000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Escape"}));
  bool closed = false;
  for (int i = 0; i < 60 && !closed; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    closed = pt::TmuxCapture(session_).find(texts[39]) == std::string::npos;
  }
  EXPECT_TRUE(closed) << "the setup window stays open\n" << pt::TmuxCapture(session_);

  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"M-x"}));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000)) << pt::TmuxCapture(session_);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(pt::TmuxFormat(session_, "#{alternate_on}"), "0");

  std::vector<uint8_t> file = testing::ReadBytes(dir_ + "/KALTUNE.CFG");
  ASSERT_EQ(file.size(), size_t{kConfigFileBytes});
  EXPECT_EQ(file[kCfgSetupNumber] | file[kCfgSetupNumber + 1] << 8, 4711);
  EXPECT_EQ(file[kCfgSetupText], 8);
  EXPECT_EQ(std::string(file.begin() + kCfgSetupText + 1, file.begin() + kCfgSetupText + 9), "Workshop");
  EXPECT_EQ(file[kCfgToneDisplay], 1);
}

// A data file loaded by name with F3 and printed with F8 into a printer
// file: the report is the checked-in one of that image, byte for byte but
// for the date and time it was printed.
TEST_F(KaltuneTerminalTest, LoadsADataFileAndPrintsItsReport) {
  std::string fixtures = std::string(TEST_SOURCE_DIR) + "/kaltune/print/tests/fixtures/";
  testing::WriteBytes(dir_ + "/RADIO.DAT", testing::ReadBytes(fixtures + "report_two_sets.dat"));
  std::vector<uint8_t> cfg(kConfigFileBytes, 0);  // printer port 0: 278h, the host's LPT2
  auto put = [&cfg](int offset, const std::string& text) {
    cfg[static_cast<size_t>(offset)] = static_cast<uint8_t>(text.size());
    std::copy(text.begin(), text.end(), cfg.begin() + offset + 1);
  };
  put(kCfgReportHeader1, "\\027@\\\\Start");
  put(kCfgReportHeader2, "\\027E");
  put(kCfgReportHeader3, "\\027F");
  put(kCfgReportHeader4, "\\012");
  testing::WriteBytes(dir_ + "/KALTUNE.CFG", cfg);
  std::map<int, std::string> texts = RealTexts(messages_, {10, 95});

  pt::TmuxOptions options;
  options.command = {"/bin/sh", "-c", "exec \"$0\" 2>>\"$1\"", program_, dir_ + "/stderr.txt"};
  options.workDir = dir_;
  options.environment = {"LPT2=" + dir_ + "/report.prn"};
  std::string error;
  ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
  ASSERT_TRUE(pt::TmuxWaitForText(session_, texts[10], 5000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"F3"}));
  ASSERT_TRUE(pt::TmuxWaitForText(session_, texts[95], 3000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendText(session_, "radio.dat"));
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Enter"}));
  // The file's data on the screen (its programming date) before F8, so the
  // report is of them whatever the machine's load.
  ASSERT_TRUE(pt::TmuxWaitForText(session_, "12-Mar-92", 10000)) << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"F8"}));

  std::vector<uint8_t> golden = testing::ReadBytes(fixtures + "report_two_sets_bold.prn");
  std::string expected(golden.begin(), golden.end());
  std::string printed;
  for (int i = 0; i < 1200 && printed.size() < expected.size(); ++i) {  // 30 s at most
    std::this_thread::sleep_for(std::chrono::milliseconds(25));
    std::vector<uint8_t> bytes = testing::ReadBytes(dir_ + "/report.prn");
    printed.assign(bytes.begin(), bytes.end());
  }
  ASSERT_EQ(printed.size(), expected.size()) << pt::TmuxCapture(session_);
  // "dd-Mon-yyyy, hh:mm:ss" of the heading is the day's.
  size_t stamp = expected.find("24-Dec-2026, 09:05:07");
  ASSERT_NE(stamp, std::string::npos);
  printed.replace(stamp, 21, "24-Dec-2026, 09:05:07");
  EXPECT_EQ(printed, expected);

  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"M-x"}));
  int status = -1;
  EXPECT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000));
}

// The message file is looked for before the terminal is taken: the text
// stands alone on the first line (the wrapper's marker follows its missing
// line end), the screen untouched around it.
TEST_F(KaltuneTerminalTest, WithoutItsMessageFileSaysSoWithoutTakingTheTerminal) {
  std::string copy = dir_ + "/kaltune";
  fs::copy_file(program_, copy);
  ASSERT_TRUE(Start(copy));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000)) << pt::TmuxCapture(session_);
  EXPECT_EQ(status, 0);
  std::string screen = pt::TmuxCapture(session_);
  EXPECT_EQ(screen.substr(0, screen.find(pt::TmuxExitMarker(0))),
            std::string("Fatal Error: Message file not found") + "\n")
      << screen;
  EXPECT_EQ(pt::TmuxFormat(session_, "#{alternate_on}"), "0");
  EXPECT_FALSE(fs::exists(dir_ + "/KALTUNE.CFG"));
}

}  // namespace
}  // namespace kaltune
