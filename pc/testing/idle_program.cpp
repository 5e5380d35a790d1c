/*
 * Runs one program in a tmux session over a scratch folder, samples its process while it sits at
 * its first screen, then ends it by signal and checks how it went. CheckIdleProgram owns the
 * folder, StartAndMeasure the session and Measure the checks. A failed ASSERT returns only from
 * the helper it stands in, so the caller still stops tmux and removes the folder.
 */
#include "pc/testing/idle_program.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>

#include "pc/testing/process_sample.h"
#include "pc/testing/tmux_session.h"

namespace pc::testing {

namespace {

void Measure(TmuxSession& session) {
  int pid = TmuxProgramPid(session);
  ASSERT_GT(pid, 0);
  double wakeups = 0, cpu = 0;
  ASSERT_TRUE(MeasureProcess(pid, 2000, &wakeups, &cpu));
  ::testing::Test::RecordProperty("wakeupsPerSecond", std::to_string(wakeups));
  ::testing::Test::RecordProperty("cpuPercent", std::to_string(cpu));
  EXPECT_LT(wakeups, kMostIdleWakeupsPerSecond);

  ASSERT_EQ(kill(pid, SIGTERM), 0);
  int status = -1;
  ASSERT_TRUE(TmuxWaitForExit(session, &status, 3000)) << TmuxCapture(session);
  // The wrapper shell reports a death by signal as 128 plus its number: SIGTERM is 15, so 143.
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(TmuxFormat(session, "#{alternate_on}"), "0");
}

void StartAndMeasure(const std::string& program, const std::string& firstScreenText, const std::string& dir) {
  const char* bin = getenv("BIN_DIR");
  ASSERT_NE(bin, nullptr);
  TmuxOptions options;
  std::string path = std::string(bin) + "/" + program;
  // exec lets the program take over the shell's process id, the one TmuxProgramPid finds, and the
  // redirection keeps error output off the measured screen.
  options.command = {"/bin/sh", "-c", "exec \"$0\" 2>>\"$1\"", path, dir + "/stderr.txt"};
  options.environment = {"COM1=" + dir + "/no-port", "COM2=" + dir + "/no-port"};
  options.workDir = dir;
  TmuxSession session;
  std::string error;
  ASSERT_TRUE(StartTmux(&session, options, &error)) << error;
  if (TmuxWaitForText(session, firstScreenText, 5000)) Measure(session);
  else ADD_FAILURE() << TmuxCapture(session);
  StopTmux(&session);
}

}  // namespace

void CheckIdleProgram(const std::string& program, const std::string& firstScreenText) {
  if (!TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  std::string pattern = "/tmp/" + program + "-idle-XXXXXX";
  std::string dir = mkdtemp(pattern.data()) ? pattern : "";
  ASSERT_FALSE(dir.empty());
  StartAndMeasure(program, firstScreenText, dir);
  std::filesystem::remove_all(dir);
}

}  // namespace pc::testing
