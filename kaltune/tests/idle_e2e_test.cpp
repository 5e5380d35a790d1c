// kaltune waiting at its main screen in a real terminal: it wakes for its
// clock once a second instead of polling, and ends cleanly (terminal given
// back) on a signal that arrives while it sleeps.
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

// Far above what a program that wakes for its clock needs (one a second) and far below the hundreds a second of a program that polls on a
// short timer, so a loaded machine does not fail it and a regression does.
constexpr double kMostWakeupsPerSecond = 100;

class KaltuneIdle : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    const char* bin = getenv("BIN_DIR");
    ASSERT_NE(bin, nullptr);
    char dir[] = "/tmp/kaltune-idle-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    pt::TmuxOptions options;
    std::string program = std::string(bin) + "/kaltune";
    options.command = {"/bin/sh", "-c", "exec \"$0\" 2>>\"$1\"", program, dir_ + "/stderr.txt"};
    options.environment = {"COM1=" + dir_ + "/no-port", "COM2=" + dir_ + "/no-port"};
    options.workDir = dir_;
    std::string error;
    ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
    ASSERT_TRUE(pt::TmuxWaitForText(session_, "V2.08", 5000)) << pt::TmuxCapture(session_);
  }
  void TearDown() override {
    pt::StopTmux(&session_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  std::string dir_;
  pt::TmuxSession session_;
};

TEST_F(KaltuneIdle, AtItsMainScreenWakesOnlyForItsClockAndEndsCleanlyOnASignal) {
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
