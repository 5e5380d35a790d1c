// The real persprog binary on a pseudo-terminal, started where its setup
// file is no file (a FIFO or a socket) or where killed saves left their
// temporaries: it never blocks in an open or a read, reports the setup
// file it cannot use, clears the stale temporaries of its own files only,
// and a SIGTERM ends it. Every wait has a limit.
#include <gtest/gtest.h>

#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include "pc/testing/child_process.h"

namespace fs = std::filesystem;
namespace pt = pc::testing;

namespace {

const char* const kMainMenuText = "Set up Programming Parameters";
const char* const kDiskErrorText = "I/O error!";

std::string PersprogPath() {
  const char* bin = getenv("BIN_DIR");
  return std::string(bin ? bin : ".") + "/persprog";
}

class PersprogStartFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/persprog-start-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    pt::KillChild(&child_);
    if (sock_ >= 0) close(sock_);
    fs::remove_all(dir_);
  }
  void Start() {
    pt::ChildOptions options;
    options.command = {PersprogPath()};
    options.workDir = dir_;
    options.environment = {"TERM=xterm-256color", "COM1=/nonexistent/COM1", "COM2=/nonexistent/COM2",
                           "PERSPROG_BACKUP=BACKUP"};
    options.terminal = true;
    std::string error;
    ASSERT_TRUE(pt::StartChild(options, &child_, &error)) << error;
  }
  void EndWithSigterm() {
    pt::SignalChild(child_, SIGTERM);
    int status = -1;
    EXPECT_TRUE(pt::WaitChild(&child_, 5000, &status)) << "SIGTERM did not end it";
  }
  std::string dir_;
  pt::Child child_;
  int sock_ = -1;
};

TEST_F(PersprogStartFiles, ASetupFileThatIsAFifoIsReportedNotWaitedFor) {
  ASSERT_EQ(mkfifo((dir_ + "/TRV.INI").c_str(), 0644), 0);
  Start();
  EXPECT_TRUE(pt::ReadChildUntil(&child_, kDiskErrorText, 10000)) << child_.output;
  EndWithSigterm();
  EXPECT_TRUE(fs::is_fifo(dir_ + "/TRV.INI"));
}

TEST_F(PersprogStartFiles, ASetupFileThatIsASocketIsReportedNotWaitedFor) {
  std::string path = dir_ + "/trv.ini";
  sock_ = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  ASSERT_LT(path.size(), sizeof address.sun_path);
  strcpy(address.sun_path, path.c_str());
  ASSERT_EQ(bind(sock_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  Start();
  EXPECT_TRUE(pt::ReadChildUntil(&child_, kDiskErrorText, 10000)) << child_.output;
  EndWithSigterm();
  EXPECT_TRUE(fs::is_socket(path));
}

TEST_F(PersprogStartFiles, StaleTemporariesOfItsOwnFilesGoAtStart) {
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  waitpid(ended, &status, 0);
  const std::string pid = std::to_string(ended);
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".TRV.INI." + pid + "-1.tmp", true},
      {".RADIO.CHN." + pid + "-4.tmp", true},
      {".radio.chn." + pid + "-5.tmp", true},
      {"BACKUP/.26122501.CHN." + pid + "-1.tmp", true},
      {".RADIO.DAT." + pid + "-1.tmp", false},  // no file of this program
      {".RADIO.CHN.bak", false},
  };
  fs::create_directory(dir_ + "/BACKUP");
  for (const Case& c : cases) std::ofstream(dir_ + "/" + c.name) << "part";
  Start();
  EXPECT_TRUE(pt::ReadChildUntil(&child_, kMainMenuText, 10000)) << child_.output;
  for (const Case& c : cases) EXPECT_EQ(fs::exists(dir_ + "/" + c.name), !c.removed) << c.name;
  EndWithSigterm();
}

}  // namespace
