// The host serial side: frame format flags, why an open fails, when a
// failed open is tried again, a peer that goes away, and the trace.
#include "pc/host/serial_device.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "pc/bios_serial.h"
#include "pc/ports.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/pty_peer.h"
#include "pc/uart8250.h"

namespace {

using pc::testing::OpenPty;
using pc::testing::Pty;
using pc::testing::ReadPeer;

namespace fs = std::filesystem;
using pc::SerialError;

constexpr uint16_t kBase = pc::kCom1Base;

// The process id keeps test binaries running at the same time apart. Within one process each call
// gives the same directory, so a test that removes it removes it for every user of the path.
std::string TempDir() {
  std::string dir = (fs::temp_directory_path() / ("serial-test-" + std::to_string(getpid()))).string();
  fs::create_directories(dir);
  return dir;
}

bool Contains(const std::string& text, const std::string& part) { return text.find(part) != std::string::npos; }

TEST(SerialDevice, ControlFlagsFollowTheFrameFormat) {
  // BOTHER stands in both the output and the input speed field, so the kernel takes the rate as a
  // plain number. That is what allows 7200, which has no B constant of its own.
  const uint32_t kAlways = CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  struct Case {
    pc::host::SerialLine line;
    // With CMSPAR the parity bit is fixed: PARODD set makes it mark ('M'), PARODD clear makes it
    // space ('S').
    uint32_t flags;
  } cases[] = {
      {{7200, 8, 'N', 1}, CS8},
      {{1200, 8, 'O', 2}, CS8 | PARENB | PARODD | CSTOPB},
      {{9600, 7, 'E', 1}, CS7 | PARENB},
      {{300, 6, 'M', 1}, CS6 | PARENB | PARODD | CMSPAR},
      {{110, 5, 'S', 2}, CS5 | PARENB | CMSPAR | CSTOPB},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << int(c.line.dataBits) << c.line.parity << int(c.line.stopBits));
    EXPECT_EQ(pc::host::SerialControlFlags(c.line), kAlways | c.flags);
  }
}

// Each failure gives a code and a text with the path and the OS's reason.
TEST(SerialDevice, OpenFailuresSayWhatAndWhy) {
  std::string dir = TempDir();
  std::string missing = dir + "/ttyNone";
  std::string plainFile = dir + "/not-a-tty";
  // The temporary stream is destroyed at the end of the statement, so the file is written and
  // closed before the open is tried.
  std::ofstream(plainFile) << "x";
  Pty pty;
  ASSERT_TRUE(OpenPty(&pty));
  pc::host::SerialDevice holder;
  std::string error;
  int osError = 0;
  // The holder stays open through the loop below; the inUse case depends on it.
  ASSERT_EQ(pc::host::OpenSerialDevice(&holder, pty.slave, "COM1", &error, &osError), SerialError::none) << error;

  struct Case {
    std::string path;
    SerialError result;
    int osError;
    const char* words;
  } cases[] = {
      {missing, SerialError::notFound, ENOENT, "not found"},
      {plainFile, SerialError::notSerial, ENOTTY, "not a serial device"},
      {pty.slave, SerialError::inUse, EWOULDBLOCK, "in use by another program"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    pc::host::SerialDevice device;
    EXPECT_EQ(pc::host::OpenSerialDevice(&device, c.path, "COM1", &error, &osError), c.result);
    EXPECT_EQ(osError, c.osError);
    EXPECT_EQ(device.fd, -1);
    EXPECT_TRUE(Contains(error, c.path)) << error;
    // The expected reason comes from strerror, so the check does not depend on the C library's
    // wording.
    EXPECT_TRUE(Contains(error, strerror(c.osError))) << error;
    EXPECT_TRUE(Contains(error, c.words)) << error;
  }
  // Once the holder lets go, the device is free again.
  pc::host::CloseSerialDevice(&holder);
  pc::host::SerialDevice again;
  EXPECT_EQ(pc::host::OpenSerialDevice(&again, pty.slave, "COM1", &error, &osError), SerialError::none) << error;
  pc::host::CloseSerialDevice(&again);
  close(pty.master);
  fs::remove_all(dir);
}

// The break is held until the bytes sent during it have had time to leave
// (one character more, so even an empty break lasts a character), and no
// longer than that once the host's queue is empty.
TEST(SerialDevice, ABreakLastsUntilItsBytesHaveHadTimeToGoOut) {
  Pty pty;
  ASSERT_TRUE(OpenPty(&pty));
  pc::host::SerialDevice device;
  std::string error;
  int osError = 0;
  ASSERT_EQ(pc::host::OpenSerialDevice(&device, pty.slave, "COM1", &error, &osError), SerialError::none) << error;
  ASSERT_EQ(pc::host::SetSerialLine(&device, {1200, 8, 'O', 2}), pc::host::SerialLineResult::set);
  ASSERT_EQ(device.charUs, 10000u);  // 12 bits at 1200 baud
  for (size_t bytes : {0u, 4u}) {
    SCOPED_TRACE(bytes);
    auto start = std::chrono::steady_clock::now();
    pc::host::SetSerialBreak(&device, true);
    EXPECT_TRUE(device.breakOn);
    for (size_t i = 0; i < bytes; ++i) ASSERT_EQ(pc::host::WriteSerial(&device, 0x55), pc::host::SerialWriteResult::sent);
    EXPECT_EQ(ReadPeer(pty.master, bytes, 200).size(), bytes);  // the queue is empty again
    pc::host::SetSerialBreak(&device, false);
    EXPECT_FALSE(device.breakOn);
    auto heldMs = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    long needMs = static_cast<long>(bytes > 0 ? bytes : 1) * 10 + 10;
    EXPECT_GE(heldMs, needMs);
    EXPECT_LT(heldMs, needMs + 400);  // not the half second a queue that never empties gets
  }
  pc::host::CloseSerialDevice(&device);
  close(pty.master);
}

// Root is not bound by permission bits, so the open is tried in a child
// that has given up root (or, for an ordinary user, on a device it has
// made unreadable).
TEST(SerialDevice, PermissionDeniedNamesTheGroupFix) {
  Pty pty;
  ASSERT_TRUE(OpenPty(&pty));
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(pty.slave.c_str(), 0), 0);
  }
  // A forked child has its own copy of the test state, so an assertion failing there would not
  // reach the parent. The child sends its result through this pipe and the parent does the
  // checking.
  int channel[2];
  ASSERT_EQ(pipe(channel), 0);
  pid_t child = fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    close(channel[0]);
    std::string report;
    if (geteuid() == 0 && setuid(65534) != 0) {
      report = "skip: setuid failed";
    } else {
      pc::host::SerialDevice device;
      std::string error;
      int osError = 0;
      SerialError result = pc::host::OpenSerialDevice(&device, pty.slave, "COM1", &error, &osError);
      // The two numbers come first, separated by spaces, so that the parent can read them back
      // with >> and leave the free text after them.
      report = std::to_string(static_cast<int>(result)) + " " + std::to_string(osError) + " " + error;
    }
    ssize_t ignored = write(channel[1], report.data(), report.size());
    (void)ignored;
    // _exit leaves out the exit handlers and the flush of stdio buffers copied from the parent,
    // which could otherwise print the parent's output twice.
    _exit(0);
  }
  // While the parent holds a write end open, read never reports end of file and the loop below
  // would not finish.
  close(channel[1]);
  std::string report;
  char buffer[512];
  for (ssize_t n; (n = read(channel[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  close(channel[0]);
  int status = 0;
  waitpid(child, &status, 0);
  close(pty.master);
  // Searching backwards from position 0 can match only at the start, so "skip" inside an error
  // text does not count.
  if (report.rfind("skip", 0) == 0) {
    GTEST_SKIP() << report;
  }

  std::istringstream in(report);
  int result = -1, osError = 0;
  in >> result >> osError;
  EXPECT_EQ(result, static_cast<int>(SerialError::noPermission)) << report;
  EXPECT_EQ(osError, EACCES) << report;
  EXPECT_TRUE(Contains(report, pty.slave)) << report;
  EXPECT_TRUE(Contains(report, strerror(EACCES))) << report;
  EXPECT_TRUE(Contains(report, "member of the group")) << report;
  EXPECT_TRUE(Contains(report, "log in again")) << report;
}

// Fixture for tests that run the whole machine on a pseudo-terminal, with COM1 and COM2 naming the
// devices through the environment. COM2 starts as a path that nothing creates. Tests set their
// variables before StartHeadless, and TearDown stops the machine before it closes the peer and
// deletes the directory.
class SerialMachineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = TempDir();
    unsetenv("SERIAL_TRACE");
    setenv("COM2", (dir + "/no-com2").c_str(), 1);
  }
  void TearDown() override {
    pc::testing::StopHeadless();
    if (pty.master >= 0) close(pty.master);
    unsetenv("SERIAL_TRACE");
    fs::remove_all(dir);
  }
  std::string dir;
  Pty pty;
};

// What the program sees: the BIOS's time-out bit, and SerialState with the
// reason, for a missing device and for one held by another program.
TEST_F(SerialMachineTest, ProgramsSeeWhyAPortCannotBeUsed) {
  ASSERT_TRUE(OpenPty(&pty));
  Pty held;
  ASSERT_TRUE(OpenPty(&held));
  pc::host::SerialDevice holder;  // another program's
  std::string holderError;
  int holderOsError = 0;
  ASSERT_EQ(pc::host::OpenSerialDevice(&holder, held.slave, "COM1", &holderError, &holderOsError), SerialError::none);
  std::string missing = dir + "/ttyUSB9";
  struct Case {
    std::string com1, com2;
    int port;  // the one that fails
    SerialError reason;
  } cases[] = {
      {missing, pty.slave, 1, SerialError::notFound},
      {pty.slave, held.slave, 2, SerialError::inUse},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.com2);
    setenv("COM1", c.com1.c_str(), 1);
    setenv("COM2", c.com2.c_str(), 1);
    pc::testing::StartHeadless();
    uint16_t com1 = pc::BiosSerialInit(0, 0x8F);
    uint16_t com2 = pc::BiosSerialInit(1, 0x8F);
    EXPECT_EQ((com1 & 0x8000) != 0, c.port == 1);
    EXPECT_EQ((com2 & 0x8000) != 0, c.port == 2);
    pc::SerialPortState state = pc::SerialState(c.port);
    EXPECT_FALSE(state.open);
    EXPECT_EQ(state.reason, c.reason);
    EXPECT_EQ(state.devicePath, c.port == 1 ? c.com1 : c.com2);
    EXPECT_TRUE(Contains(state.error, state.devicePath)) << state.error;
    EXPECT_TRUE(Contains(state.error, strerror(state.osError))) << state.error;
    // A port without its device still answers like a UART with nothing attached.
    uint16_t base = c.port == 1 ? pc::kCom1Base : pc::kCom2Base;
    pc::OutPort(base + pc::kUartData, 0x41);
    EXPECT_EQ(pc::InPort(base + pc::kUartLsr), pc::kLsrThrEmpty | pc::kLsrTransmitterEmpty);
    pc::testing::StopHeadless();
  }
  pc::host::CloseSerialDevice(&holder);
  close(held.master);
}

// A failed open is not repeated on every register access, only when the
// port is set up again (BIOS init, or a new divisor).
TEST_F(SerialMachineTest, FailedOpenIsRetriedWhenThePortIsSetUpAgain) {
  ASSERT_TRUE(OpenPty(&pty));
  std::string link = dir + "/ttyLater";
  setenv("COM1", link.c_str(), 1);
  pc::testing::StartHeadless();

  // 0xE3 is 111 00 0 11 in binary: 9600 baud, no parity, one stop bit, 8 data bits.
  EXPECT_NE(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0);
  // From here on an open would succeed, so a reason that is still notFound after the accesses
  // below shows that none was tried.
  fs::create_symlink(pty.slave, link);
  for (int reg = 0; reg < 8; ++reg) pc::InPort(kBase + reg);
  pc::OutPort(kBase + pc::kUartData, 0x41);
  pc::OutPort(kBase + pc::kUartLcr, 0x03);
  EXPECT_EQ(pc::SerialState(1).reason, SerialError::notFound);

  EXPECT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0);
  EXPECT_TRUE(pc::SerialState(1).open) << pc::SerialState(1).error;
  pc::testing::StopHeadless();

  // The same through the divisor, as a driver's port set-up writes it.
  fs::remove(link);
  pc::testing::StartHeadless();
  pc::InPort(kBase + pc::kUartLsr);
  EXPECT_FALSE(pc::SerialState(1).open);
  fs::create_symlink(pty.slave, link);
  // Bit 7 of the line control register turns the data and interrupt-enable ports into the low and
  // high divisor bytes until it is cleared again.
  pc::OutPort(kBase + pc::kUartLcr, 0x83);
  // 115200 / 16 = 7200 baud, the speed checked at the end.
  pc::OutPort(kBase + pc::kUartData, 16);
  pc::OutPort(kBase + pc::kUartIer, 0);
  pc::OutPort(kBase + pc::kUartLcr, 0x03);
  EXPECT_TRUE(pc::SerialState(1).open) << pc::SerialState(1).error;
  termios2 t{};
  // On Linux this call on the master reports the settings of the slave side, so it shows what the
  // port programmed.
  ASSERT_EQ(ioctl(pty.master, TCGETS2, &t), 0);
  EXPECT_EQ(t.c_ospeed, 7200u);
}

// The peer closing its side is reported, and a status loop on the dead
// port neither hangs nor spins.
TEST_F(SerialMachineTest, PeerThatGoesAwayIsReported) {
  ASSERT_TRUE(OpenPty(&pty));
  setenv("COM1", pty.slave.c_str(), 1);
  pc::testing::StartHeadless();
  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0);
  close(pty.master);
  // Keeps TearDown from closing the same descriptor number a second time.
  pty.master = -1;
  for (int i = 0; i < 20; ++i) {
    pc::OutPort(kBase + pc::kUartData, 0x41);
    pc::InPort(kBase + pc::kUartLsr);
  }
  pc::SerialPortState state = pc::SerialState(1);
  EXPECT_FALSE(state.open);
  EXPECT_EQ(state.reason, SerialError::hungUp);
  EXPECT_TRUE(Contains(state.error, pty.slave)) << state.error;
}

// An adapter pulled and plugged in again under the same name (a symlink
// here, as udev's by-id names are): the port says it went away, keeps the
// bytes that came before, and the next set-up opens the new device.
TEST_F(SerialMachineTest, AnAdapterBackUnderItsNameIsOpenedAfresh) {
  ASSERT_TRUE(OpenPty(&pty));
  std::string link = dir + "/ttyUSB0";
  fs::create_symlink(pty.slave, link);
  setenv("COM1", link.c_str(), 1);
  pc::testing::StartHeadless();
  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0) << pc::SerialState(1).error;
  ASSERT_EQ(write(pty.master, "ab", 2), 2);
  for (int i = 0; i < 50 && !(pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady); ++i) {
  }
  close(pty.master);  // pulled
  pty.master = -1;
  std::vector<uint8_t> got;
  for (int i = 0; i < 100; ++i) {
    if (pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady) got.push_back(pc::InPort(kBase + pc::kUartData));
  }
  EXPECT_EQ(got, (std::vector<uint8_t>{'a', 'b'}));
  EXPECT_EQ(pc::SerialState(1).reason, SerialError::hungUp);

  Pty again;  // plugged in again: a new device behind the same name
  ASSERT_TRUE(OpenPty(&again));
  fs::remove(link);
  fs::create_symlink(again.slave, link);
  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0) << pc::SerialState(1).error;
  EXPECT_TRUE(pc::SerialState(1).open);
  pc::OutPort(kBase + pc::kUartData, 0x55);
  EXPECT_EQ(ReadPeer(again.master, 1, 500), std::vector<uint8_t>{0x55});
  pc::testing::StopHeadless();
  close(again.master);
}

// A file that cannot be opened gives an empty string, so a missing trace shows up as failed text
// checks.
std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

TEST(SerialDevice, RatesWithinTwoPercentAreCloseEnough) {
  struct Case {
    uint32_t asked, got;
    bool close;
  } cases[] = {
      {7200, 7200, true}, {7200, 7344, true}, {7200, 7345, false}, {7200, 7056, true},
      {7200, 7055, false}, {1200, 1176, true}, {7200, 6857, false}, {7200, 0, false},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::host::RateCloseEnough(c.asked, c.got), c.close) << c.asked << " " << c.got;
}

// The port's latency_timer in a sysfs tree of the test's own, as an FTDI
// adapter has it: lowered to 1 ms while the port is open, given back at
// close; without one the port opens all the same. The trace says which.
TEST_F(SerialMachineTest, LowLatencyIsAskedForAndGivenBack) {
  ASSERT_TRUE(OpenPty(&pty));
  std::string tracePath = dir + "/trace.txt";
  setenv("SERIAL_TRACE", tracePath.c_str(), 1);
  setenv("COM1", pty.slave.c_str(), 1);
  std::string sys = dir + "/sys";
  std::string timer = sys + "/class/tty/" + fs::path(pty.slave).filename().string() + "/device/latency_timer";
  struct Case {
    bool hasTimer;
    const char* whileOpen;  // in the trace
    const char* atClose;
  } cases[] = {
      {true, "latency_timer 16 -> 1 ms", "latency_timer back to 16 ms"},
      {false, "no latency_timer", nullptr},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.whileOpen);
    fs::remove_all(sys);
    fs::remove(tracePath);
    if (c.hasTimer) {
      fs::create_directories(fs::path(timer).parent_path());
      std::ofstream(timer) << "16\n";
    }
    pc::host::SetSerialSysfsRoot(sys);
    pc::testing::StartHeadless();
    ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0) << pc::SerialState(1).error;
    if (c.hasTimer) {
      EXPECT_EQ(ReadFile(timer), "1\n");
    }
    pc::testing::StopHeadless();
    pc::host::SetSerialSysfsRoot("");
    if (c.hasTimer) {
      EXPECT_EQ(ReadFile(timer), "16\n");
    }
    std::string trace = ReadFile(tracePath);
    // A pseudo-terminal has no serial flags to set.
    EXPECT_TRUE(Contains(trace, "COM1 no low-latency flag (")) << trace;
    EXPECT_TRUE(Contains(trace, c.whileOpen)) << trace;
    EXPECT_EQ(Contains(trace, "low latency given back"), c.atClose != nullptr) << trace;
    if (c.atClose) {
      EXPECT_TRUE(Contains(trace, c.atClose)) << trace;
    }
  }
}

uint32_t FarOff(uint32_t asked) { return asked == 7200 ? 7500 : asked; }
uint32_t NearEnough(uint32_t asked) { return asked == 7200 ? 7143 : asked; }

// A chip that cannot make 7200 baud: the port does not carry garbage but
// says which device got which rate, and is tried again at the next set-up.
TEST_F(SerialMachineTest, ARateTheDriverCannotMakeIsRefusedWithTheRateItGot) {
  ASSERT_TRUE(OpenPty(&pty));
  setenv("COM1", pty.slave.c_str(), 1);
  pc::testing::StartHeadless();
  auto setUp7200 = [] {
    pc::OutPort(kBase + pc::kUartLcr, 0x83);
    pc::OutPort(kBase + pc::kUartData, 16);
    pc::OutPort(kBase + pc::kUartIer, 0);
    pc::OutPort(kBase + pc::kUartLcr, 0x03);
  };
  pc::host::SetSerialRateFilterForTests(FarOff);
  setUp7200();
  pc::SerialPortState state = pc::SerialState(1);
  EXPECT_FALSE(state.open);
  EXPECT_EQ(state.reason, SerialError::rateOff);
  EXPECT_TRUE(Contains(state.error, pty.slave + " cannot run at 7200 baud: its driver set 7500 baud, 4.2 % off"))
      << state.error;
  pc::OutPort(kBase + pc::kUartData, 0x41);
  EXPECT_TRUE(ReadPeer(pty.master, 1, 50).empty());

  pc::host::SetSerialRateFilterForTests(NearEnough);
  setUp7200();
  pc::host::SetSerialRateFilterForTests(nullptr);
  EXPECT_TRUE(pc::SerialState(1).open) << pc::SerialState(1).error;
  pc::OutPort(kBase + pc::kUartData, 0x42);
  EXPECT_EQ(ReadPeer(pty.master, 1, 500), std::vector<uint8_t>{0x42});
}


int CountOf(const std::string& text, const std::string& part) {
  int n = 0;
  for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) ++n;
  return n;
}

TEST_F(SerialMachineTest, TraceShowsBytesBothWaysAndLineEvents) {
  ASSERT_TRUE(OpenPty(&pty));
  std::string tracePath = dir + "/trace.txt";
  setenv("SERIAL_TRACE", tracePath.c_str(), 1);
  setenv("COM1", pty.slave.c_str(), 1);
  pc::testing::StartHeadless();

  // 0x8F is 100 01 1 11 in binary: 1200 baud, odd parity, two stop bits, 8 data bits.
  ASSERT_EQ(pc::BiosSerialInit(0, 0x8F) & 0x8000, 0);
  ASSERT_EQ(pc::BiosSerialInit(0, 0x8F) & 0x8000, 0);  // same settings: not re-programmed
  for (uint8_t b : {0x41, 0x42}) {
    while (!(pc::InPort(kBase + pc::kUartLsr) & pc::kLsrThrEmpty)) {
    }
    pc::OutPort(kBase + pc::kUartData, b);
  }
  EXPECT_EQ(ReadPeer(pty.master, 2, 500), (std::vector<uint8_t>{0x41, 0x42}));
  ASSERT_EQ(write(pty.master, "xy", 2), 2);
  std::vector<uint8_t> got;
  // The bounded number of polls makes a lost byte fail the comparison instead of hanging the test.
  for (int i = 0; i < 2000 && got.size() < 2; ++i)
    if (pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady) got.push_back(pc::InPort(kBase + pc::kUartData));
  EXPECT_EQ(got, (std::vector<uint8_t>{'x', 'y'}));
  // 0x4F is 0x0F plus bit 6, the break bit. The frame stays 8-O-2, so switching break on and off
  // must not add another line entry to the trace.
  pc::OutPort(kBase + pc::kUartLcr, 0x4F);
  pc::OutPort(kBase + pc::kUartLcr, 0x0F);
  pc::OutPort(kBase + pc::kUartLcr, 0x1A);  // 7-E-1
  // The trace is read only after the stop, because it must also contain the close event.
  pc::testing::StopHeadless();

  std::string trace = ReadFile(tracePath);
  EXPECT_TRUE(Contains(trace, "COM1 open " + pty.slave)) << trace;
  EXPECT_EQ(CountOf(trace, "COM1 line 1200 8-O-2"), 1) << trace;
  EXPECT_TRUE(Contains(trace, "COM1 line 1200 7-E-1")) << trace;
  // The line end in the expected text requires both bytes on one line with nothing after them.
  EXPECT_TRUE(Contains(trace, "COM1 TX 41 42\n")) << trace;
  EXPECT_TRUE(Contains(trace, "COM1 RX 78 79\n")) << trace;
  EXPECT_TRUE(Contains(trace, "COM1 break on")) << trace;
  EXPECT_TRUE(Contains(trace, "COM1 break off")) << trace;
  EXPECT_TRUE(Contains(trace, "COM1 close")) << trace;
  // Each event and byte line starts with a time of day to the microsecond.
  std::istringstream lines(trace);
  for (std::string line; std::getline(lines, line);) {
    if (line.empty() || line[0] == '#') continue;
    // Column 15 is read next, and substr throws when its start lies beyond the end of the line.
    ASSERT_GE(line.size(), 16u) << line;
    // In "12:34:56.789012 " the colons are at 2 and 5, the point at 8 and the space at 15.
    EXPECT_EQ(line.substr(2, 1) + line.substr(5, 1) + line.substr(8, 1) + line.substr(15, 1), "::. ") << line;
  }
}

}  // namespace
