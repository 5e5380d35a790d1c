// The test helper that starts programs: a run to the end gives the exit
// status and both streams, a hung one is cut off at its time limit, the
// environment is changed as asked, and a helper beside the test is ready
// once its file appears, or says why not.
#include "pc/testing/child_process.h"

#include <gtest/gtest.h>

#include <sched.h>

#include <chrono>
#include <csignal>
#include <string>
#include <vector>

#include "pc/testing/temp_dir.h"

namespace pt = pc::testing;

namespace {

pt::ChildRun Shell(const std::string& script, std::vector<std::string> env = {}, unsigned timeoutMs = 5000) {
  pt::ChildOptions options;
  options.command = {"/bin/sh", "-c", script};
  options.environment = env;
  pt::ChildRun run;
  std::string error;
  EXPECT_TRUE(pt::RunChild(options, timeoutMs, &run, &error)) << error;
  return run;
}

std::string Text(const std::string& path) {
  std::vector<uint8_t> bytes = pt::ReadFileBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

TEST(ChildProcess, ARunGivesItsStatusAndBothStreams) {
  struct Case {
    const char* script;
    std::vector<std::string> env;
    int status;
    const char* out;
    const char* err;
  } cases[] = {
      {"echo out; echo err >&2; exit 3", {}, 3, "out\n", "err\n"},
      {"kill -TERM $$", {}, 128 + SIGTERM, "", ""},
      {"echo \"$A\"", {"A=1", "A=2"}, 0, "2\n", ""},                 // the later entry wins
      {"echo \"${CHILD_GONE-unset}\"", {"CHILD_GONE=x", "CHILD_GONE"}, 0, "unset\n", ""},  // a bare name removes
      {"cat", {}, 0, "", ""},                                          // standard input is empty
  };
  for (const Case& c : cases) {
    pt::ChildRun run = Shell(c.script, c.env);
    EXPECT_EQ(run.status, c.status) << c.script;
    EXPECT_EQ(run.out, c.out) << c.script;
    EXPECT_EQ(run.err, c.err) << c.script;
  }
}

TEST(ChildProcess, ARunThatHangsEndsAtItsTimeLimit) {
  pt::ChildRun run = Shell("echo started; exec sleep 30", {}, 300);
  EXPECT_EQ(run.status, -1);
  EXPECT_EQ(run.out, "started\n");
  EXPECT_LT(run.seconds, 10.0);
}

TEST(ChildProcess, AHelperIsReadyWhenItsFileAppearsAndItsLogKeepsItsOutput) {
  pt::TempDir dir;
  ASSERT_TRUE(pt::EnterTempDir(&dir, "child-process"));
  pt::ChildOptions options;
  options.command = {"/bin/sh", "-c", "echo to-out; echo to-err >&2; sleep 0.1; : > ready; exec sleep 30"};
  options.logPath = dir.path + "/helper.log";
  pt::Child child;
  std::string error;
  ASSERT_TRUE(pt::StartLogged(options, dir.path + "/ready", 5000, &child, &error)) << error;
  EXPECT_GT(child.pid, 0);
  pt::StopChild(&child);
  EXPECT_EQ(child.pid, -1);
  EXPECT_EQ(Text(options.logPath), "to-out\nto-err\n");

  // Appended by a second start; truncated by a third without appendLog.
  options.command = {"/bin/sh", "-c", "echo again; exit 4"};
  options.appendLog = true;
  EXPECT_FALSE(pt::StartLogged(options, dir.path + "/never", 5000, &child, &error));
  EXPECT_NE(error.find("ended with 4"), std::string::npos) << error;
  EXPECT_EQ(Text(options.logPath), "to-out\nto-err\nagain\n");
  options.appendLog = false;
  options.command = {"/bin/sh", "-c", "echo alone; exec sleep 30"};
  EXPECT_FALSE(pt::StartLogged(options, dir.path + "/never", 300, &child, &error));
  EXPECT_NE(error.find("did not appear"), std::string::npos) << error;
  pt::StopChild(&child);
  EXPECT_EQ(Text(options.logPath), "alone\n");
  pt::LeaveTempDir(&dir);
}

TEST(ChildProcess, CpuTicksCountTheProcessorTimeOfARunningProcessOnly) {
  pt::ChildOptions options;
  options.command = {"/bin/sh", "-c", "while :; do :; done"};
  pt::Child child;
  std::string error;
  ASSERT_TRUE(pt::StartChild(options, &child, &error)) << error;
  unsigned long ticks = 0;
  auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  while ((ticks = pt::CpuTicks(child.pid)) == 0 && std::chrono::steady_clock::now() < end) sched_yield();
  EXPECT_GT(ticks, 0u);
  pid_t ended = child.pid;
  pt::StopChild(&child);
  EXPECT_EQ(pt::CpuTicks(ended), 0u);
}

}  // namespace
