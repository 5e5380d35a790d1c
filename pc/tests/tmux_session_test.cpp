// The tmux harness's view of the program in the pane: its process id while
// it runs, also while other processes on the machine start and end around
// it (as under a parallel test run), and none once it has ended.
#include "pc/testing/tmux_session.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "pc/testing/process_sample.h"

namespace pt = pc::testing;

namespace {

// Processes that come and go as fast as they can, until stopped.
struct Churn {
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;

  void Start(int count) {
    for (int i = 0; i < count; ++i) {
      threads.emplace_back([this] {
        while (!stop) {
          pid_t pid = fork();
          if (pid == 0) _exit(0);
          if (pid > 0) waitpid(pid, nullptr, 0);
        }
      });
    }
  }
  void Stop() {
    stop = true;
    for (std::thread& t : threads) t.join();
    threads.clear();
  }
  ~Churn() { Stop(); }
};

TEST(TmuxSession, TheProgramsIdWhileOthersComeAndGoAndNoneAfterItEnded) {
  if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  pt::TmuxSession session;
  pt::TmuxOptions options;
  options.command = {"sleep", "60"};
  std::string error;
  ASSERT_TRUE(pt::StartTmux(&session, options, &error)) << error;

  Churn churn;
  churn.Start(12);
  int first = pt::TmuxProgramPid(session);
  int differing = 0;
  for (int i = 0; i < 2000; ++i)
    if (pt::TmuxProgramPid(session) != first) ++differing;
  churn.Stop();

  ASSERT_GT(first, 0);
  EXPECT_EQ(differing, 0);
  std::string command;
  EXPECT_TRUE(pt::ReadProcText("/proc/" + std::to_string(first) + "/comm", &command));
  EXPECT_EQ(command, "sleep\n");

  ASSERT_EQ(kill(first, SIGTERM), 0);
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session, &status, 3000));
  EXPECT_EQ(status, 128 + SIGTERM);
  EXPECT_EQ(pt::TmuxProgramPid(session), 0);
  pt::StopTmux(&session);
}

}  // namespace
