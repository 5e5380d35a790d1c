// The simulators' line on Windows, without a COM port: a named pipe stands
// in for the port's handle (the end to end run under wine serves real COM
// ports mapped to pseudo-terminals).
#include <gtest/gtest.h>
#include <windows.h>

#include <signal.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "pc/testing/temp_dir.h"
#include "tools/common/sim_line.h"
#include "tools/common/win32/sim_port.h"

namespace {

constexpr LineFormat kBoxLine{1200, 8, true, 2};

uint64_t ProcessCpuMicros() {
  FILETIME created, ended, kernel, user;
  GetProcessTimes(GetCurrentProcess(), &created, &ended, &kernel, &user);
  auto micros = [](const FILETIME& t) {
    return (static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime) / 10;
  };
  return micros(kernel) + micros(user);
}

// A line served on one end of a pipe; the test is the program at the other.
class SimLineWin32Test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::wstring name = L"\\\\.\\pipe\\simline-test-" + std::to_wstring(GetCurrentProcessId());
    HANDLE server = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_DUPLEX | FILE_FLAG_OVERLAPPED, PIPE_TYPE_BYTE, 1,
                                     4096, 4096, 0, nullptr);
    ASSERT_NE(server, INVALID_HANDLE_VALUE);
    program = CreateFileW(name.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(program, INVALID_HANDLE_VALUE);
    AdoptPortHandle(&line, server, kBoxLine);
  }
  void TearDown() override {
    CloseLine(&line);
    if (program != INVALID_HANDLE_VALUE) CloseHandle(program);
  }
  void Send(const std::vector<uint8_t>& bytes) {
    DWORD put = 0;
    ASSERT_TRUE(WriteFile(program, bytes.data(), static_cast<DWORD>(bytes.size()), &put, nullptr));
    ASSERT_EQ(put, bytes.size());
  }
  // What the simulator reads until want bytes have come or a read fails.
  std::vector<uint8_t> Collect(size_t want) {
    std::vector<uint8_t> got;
    uint8_t buffer[64];
    while (got.size() < want) {
      int n = ReadLine(line, buffer, sizeof buffer, 2000);
      if (n <= 0) break;
      got.insert(got.end(), buffer, buffer + n);
    }
    return got;
  }

  SimLine line;
  HANDLE program = INVALID_HANDLE_VALUE;
};

// A read with nothing to take sleeps out its limit, costs no processor
// time, and keeps its pending read: the byte that comes after a time-out
// is the next one read, and none is lost or doubled across time-outs.
TEST_F(SimLineWin32Test, ReadsWaitTheirLimitAndLoseNothingAcrossTimeOuts) {
  uint8_t buffer[16];
  uint64_t cpuBefore = ProcessCpuMicros();
  uint64_t start = MonotonicMicros();
  EXPECT_EQ(ReadLine(line, buffer, sizeof buffer, 300), 0);
  uint64_t waited = MonotonicMicros() - start;
  uint64_t cpu = ProcessCpuMicros() - cpuBefore;
  EXPECT_GE(waited, 290000u);
  EXPECT_LT(cpu * 4, waited) << "the wait used " << cpu << " us of processor time in " << waited << " us";

  Send({0x00, 0x03});
  EXPECT_EQ(Collect(2), (std::vector<uint8_t>{0x00, 0x03}));
  EXPECT_EQ(ReadLine(line, buffer, sizeof buffer, 50), 0);
  EXPECT_EQ(ReadLine(line, buffer, sizeof buffer, 50), 0);

  std::vector<uint8_t> frames(300);
  for (size_t i = 0; i < frames.size(); ++i) frames[i] = static_cast<uint8_t>(i * 7);
  Send(frames);
  EXPECT_EQ(Collect(frames.size()), frames);
}

TEST_F(SimLineWin32Test, APeerThatGoesEndsTheLine) {
  CloseHandle(program);
  program = INVALID_HANDLE_VALUE;
  uint8_t buffer[4];
  EXPECT_EQ(ReadLine(line, buffer, sizeof buffer, 2000), -1);
  EXPECT_FALSE(WriteLine(line, buffer, 1, 0));
}

// Paced bytes come one a character time apart; unpaced ones at once.
TEST_F(SimLineWin32Test, WritesArePacedAtTheCharacterTime) {
  std::vector<uint8_t> reply(10, 0x03);
  uint64_t start = MonotonicMicros();
  ASSERT_TRUE(WriteLine(line, reply.data(), reply.size(), 5000));
  uint64_t paced = MonotonicMicros() - start;
  EXPECT_GE(paced, 10 * 5000u - 1000u);
  start = MonotonicMicros();
  ASSERT_TRUE(WriteLine(line, reply.data(), reply.size(), 0));
  uint64_t unpaced = MonotonicMicros() - start;
  EXPECT_LT(unpaced * 4, paced);
  std::vector<uint8_t> got(20);
  DWORD read = 0;
  ASSERT_TRUE(ReadFile(program, got.data(), static_cast<DWORD>(got.size()), &read, nullptr));
  EXPECT_EQ(read, got.size());
}

// Not a serial port: the error names what was asked and why it is refused.
TEST(SimLineWin32OpenTest, WhatIsNoSerialPortIsRefusedByName) {
  pc::testing::TempDir dir;
  ASSERT_TRUE(pc::testing::EnterTempDir(&dir, "simline"));
  ASSERT_TRUE(pc::testing::WriteFileBytes("eeprom.bin", std::vector<uint8_t>(256, 0xFF)));
  struct Case {
    std::string path;
    std::string said;
  } cases[] = {
      {"COM29", "COM29: "},                    // a port this machine does not have
      {"\\\\.\\COM29", "\\\\.\\COM29: "},
      {"eeprom.bin", "eeprom.bin: not a serial port ("},
  };
  for (const Case& c : cases) {
    SimLine line;
    std::string error;
    EXPECT_FALSE(OpenSerialDevice(&line, c.path, kBoxLine, &error)) << c.path;
    EXPECT_EQ(error.rfind(c.said, 0), 0u) << c.path << ": " << error;
    EXPECT_GT(error.size(), c.said.size() + 2) << "no reason given: " << error;
    EXPECT_EQ(line.port, nullptr);
  }
  std::vector<uint8_t> left = pc::testing::ReadFileBytes("eeprom.bin");
  EXPECT_EQ(left, std::vector<uint8_t>(256, 0xFF));
  pc::testing::LeaveTempDir(&dir);
}

// The memory file is replaced whole, with Windows' separators in its name,
// and nothing else is left beside it; a save into a missing folder fails.
TEST(SimLineWin32OpenTest, SavesReplaceTheFileAndLeaveNothingBeside) {
  pc::testing::TempDir dir;
  ASSERT_TRUE(pc::testing::EnterTempDir(&dir, "simline"));
  std::string windowsPath = dir.path + "/memory.bin";
  std::replace(windowsPath.begin(), windowsPath.end(), '/', '\\');
  ASSERT_TRUE(pc::testing::WriteFileBytes("memory.bin", {1, 2, 3}));
  std::vector<uint8_t> memory(2048, 0x5A);
  ASSERT_TRUE(SaveFileAtomically(windowsPath, memory.data(), memory.size()));
  EXPECT_EQ(pc::testing::ReadFileBytes("memory.bin"), memory);
  std::vector<std::string> names;
  for (const auto& entry : std::filesystem::directory_iterator(dir.path))
    names.push_back(entry.path().filename().string());
  EXPECT_EQ(names, std::vector<std::string>{"memory.bin"});

  EXPECT_FALSE(SaveFileAtomically(dir.path + "\\missing\\memory.bin", memory.data(), memory.size()));
  EXPECT_FALSE(std::filesystem::exists(dir.path + "/missing"));
  pc::testing::LeaveTempDir(&dir);
}

// Ctrl-C (here raised by another thread, as the console's control thread
// raises it) ends a wait that has no limit, and later reads at once. A
// stop lasts for the rest of the process (ctest gives each test its own).
TEST_F(SimLineWin32Test, AStopEndsAWaitWithoutALimit) {
  CatchStopSignals();
  std::thread user([] {
    Sleep(200);
    raise(SIGINT);
  });
  uint8_t buffer[4];
  EXPECT_EQ(ReadLine(line, buffer, sizeof buffer, -1), 0);
  user.join();
  EXPECT_TRUE(StopRequested());
  Send({0x03});
  EXPECT_EQ(ReadLine(line, buffer, sizeof buffer, -1), 0);
}

}  // namespace
