// boxsim as the program meets it: a process serving frames on a linked
// pseudo-terminal, and its EEPROM file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "tools/common/sim_line.h"

namespace {

class BoxsimTest : public ::testing::Test {
 protected:
  std::string dir;
  std::string link;
  std::string eeprom;
  pid_t pid = -1;
  int fd = -1;

  void SetUp() override {
    char templ[] = "/tmp/boxsimXXXXXX";
    dir = mkdtemp(templ);
    link = dir + "/COM1";
    eeprom = dir + "/eeprom.bin";
  }

  void TearDown() override {
    if (fd >= 0) close(fd);
    Stop();
    std::string cmd = "rm -rf " + dir;
    EXPECT_EQ(system(cmd.c_str()), 0);
  }

  void Start(std::vector<std::string> extra) {
    std::vector<std::string> args = {std::string(getenv("BIN_DIR")) + "/boxsim", "--link", link, "--eeprom", eeprom};
    args.insert(args.end(), extra.begin(), extra.end());
    pid = fork();
    if (pid == 0) {
      std::string log = dir + "/boxsim.log";
      int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
      dup2(out, 1);
      std::vector<char*> argv;
      for (auto& a : args) argv.push_back(a.data());
      argv.push_back(nullptr);
      execv(argv[0], argv.data());
      _exit(127);
    }
    for (int i = 0; i < 200 && access(link.c_str(), F_OK) != 0; ++i) usleep(10000);
    fd = open(link.c_str(), O_RDWR | O_NOCTTY);
    ASSERT_GE(fd, 0);
    struct termios tio {};
    tcgetattr(fd, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B1200);
    tio.c_cflag |= PARENB | PARODD | CSTOPB;
    tcsetattr(fd, TCSANOW, &tio);
  }

  void Stop() {
    if (pid > 0) {
      kill(pid, SIGTERM);
      int status = 0;
      waitpid(pid, &status, 0);
      pid = -1;
    }
  }

  void Send(std::vector<uint8_t> frame) { ASSERT_EQ(write(fd, frame.data(), frame.size()), (ssize_t)frame.size()); }

  std::vector<uint8_t> Receive(size_t want, int timeoutMs) {
    std::vector<uint8_t> got;
    uint64_t deadline = MonotonicMicros() + timeoutMs * 1000ull;
    while (got.size() < want && MonotonicMicros() < deadline) {
      struct pollfd pfd {fd, POLLIN, 0};
      if (poll(&pfd, 1, 10) > 0) {
        uint8_t buf[256];
        ssize_t n = read(fd, buf, sizeof buf);
        if (n > 0) got.insert(got.end(), buf, buf + n);
      }
    }
    return got;
  }

  std::vector<uint8_t> EepromFile() {
    std::ifstream in(eeprom, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
  }

  std::string Log() {
    std::ifstream in(dir + "/boxsim.log");
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
};

TEST_F(BoxsimTest, ErasedBoxReadsAllFFAndProgramsChannelsAndWords) {
  Start({});
  Send({0, 0, 3, 3, 3, 3, 3, 3});
  std::vector<uint8_t> image = Receive(128, 2000);
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(image, std::vector<uint8_t>(128, 0xFF));

  Send({2, 5, 0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00});
  EXPECT_EQ(Receive(1, 2000), std::vector<uint8_t>{0x03});
  Send({6, 0x32, 0x57, 0xFF, 0, 0, 0, 0});
  EXPECT_EQ(Receive(1, 2000), std::vector<uint8_t>{0x03});

  std::vector<uint8_t> file = EepromFile();
  ASSERT_EQ(file.size(), 256u);
  std::vector<uint8_t> expected(256, 0xFF);
  const uint8_t channel5[] = {0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00};
  std::copy(channel5, channel5 + 6, expected.begin() + 24);
  expected[0x64] = 0x57;
  EXPECT_EQ(file, expected);

  // Selector 1 is a separate EEPROM: untouched, still erased.
  Send({1, 0, 3, 3, 3, 3, 3, 3});
  EXPECT_EQ(Receive(128, 2000), std::vector<uint8_t>(128, 0xFF));
  Send({7, 0x3F, 0x12, 0x34, 0, 0, 0, 0});
  EXPECT_EQ(Receive(1, 2000), std::vector<uint8_t>{0x03});
  file = EepromFile();
  EXPECT_EQ(file[128 + 0x7E], 0x12);
  EXPECT_EQ(file[128 + 0x7F], 0x34);
  EXPECT_NE(Log().find("write channel 5, eeprom 0"), std::string::npos);
}

TEST_F(BoxsimTest, FaultOptions) {
  struct Case {
    std::vector<std::string> options;
    std::vector<uint8_t> frame;
    size_t expectBytes;
    uint8_t firstByte;
  } cases[] = {
      {{"--silent"}, {0, 0, 3, 3, 3, 3, 3, 3}, 0, 0},
      {{"--short-read", "100"}, {0, 0, 3, 3, 3, 3, 3, 3}, 100, 0xFF},
      {{"--wrong-ack"}, {6, 0x38, 1, 2, 0, 0, 0, 0}, 1, 0x15},
  };
  for (const Case& c : cases) {
    Start(c.options);
    Send(c.frame);
    std::vector<uint8_t> got = Receive(128, 600);
    EXPECT_EQ(got.size(), c.expectBytes) << c.options[0];
    if (!got.empty()) {
      EXPECT_EQ(got[0], c.firstByte) << c.options[0];
    }
    close(fd);
    fd = -1;
    Stop();
  }
}

TEST_F(BoxsimTest, PacedReadTakesTheWireTimeOfItsBytes) {
  Start({"--pace"});
  uint64_t start = MonotonicMicros();
  Send({0, 0, 3, 3, 3, 3, 3, 3});
  ASSERT_EQ(Receive(128, 5000).size(), 128u);
  double seconds = (MonotonicMicros() - start) / 1e6;
  // 136 characters of 12 bits at 1200 baud: 1.36 s on the wire.
  EXPECT_GT(seconds, 1.3);
  EXPECT_LT(seconds, 1.3 * 1.1 + 0.1);
}

TEST_F(BoxsimTest, GarbageBeforeAFrameIsDroppedAfterALineGap) {
  Start({});
  Send({9, 9, 9});
  usleep(400000);
  Send({0, 0, 3, 3, 3, 3, 3, 3});
  EXPECT_EQ(Receive(128, 2000).size(), 128u);
}

}  // namespace
