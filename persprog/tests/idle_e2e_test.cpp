// persprog waiting at its main menu in a real terminal: it sleeps until a
// key comes instead of polling, and ends cleanly (terminal given back) on a
// signal that arrives while it sleeps.
#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "pc/testing/process_sample.h"
#include "pc/testing/tmux_session.h"

namespace {

namespace fs = std::filesystem;
namespace pt = pc::testing;

// Far above what a sleeping program needs (none at all while nothing is
// due) and far below the hundreds a second of a program that polls on a
// short timer, so a loaded machine does not fail it and a regression does.
constexpr double kMostWakeupsPerSecond = 100;

class PersprogIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const char* bin = getenv("BIN_DIR");
    ASSERT_NE(bin, nullptr);
    char dir[] = "/tmp/persprog-idle-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    pt::TmuxOptions options;
    std::string program = std::string(bin) + "/persprog";
    options.command = {"/bin/sh", "-c", "exec \"$0\" 2>>\"$1\"", program, dir_ + "/stderr.txt"};
    options.environment = {"COM1=" + dir_ + "/no-port", "COM2=" + dir_ + "/no-port"};
    options.workDir = dir_;
    std::string error;
    ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
    ASSERT_TRUE(pt::TmuxWaitForText(session_, "Set up Programming Parameters", 5000)) << pt::TmuxCapture(session_);
  }
  void TearDown() override {
    pt::StopTmux(&session_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string dir_;
  pt::TmuxSession session_;
};

TEST_F(PersprogIdle, AtItsMainMenuSleepsUntilAKeyAndEndsCleanlyOnASignal) {
  int pid = pt::TmuxProgramPid(session_);
  ASSERT_GT(pid, 0);
  double wakeups = 0, cpu = 0;
  ASSERT_TRUE(pt::MeasureProcess(pid, 2000, &wakeups, &cpu));
  RecordProperty("wakeupsPerSecond", std::to_string(wakeups));
  RecordProperty("cpuPercent", std::to_string(cpu));
  EXPECT_LT(wakeups, kMostWakeupsPerSecond);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 3000)) << pt::TmuxCapture(session_);
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(pt::TmuxFormat(session_, "#{alternate_on}"), "0");
}

}  // namespace
