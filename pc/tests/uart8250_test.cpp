// The UART model over real pseudo-terminals: the test holds the master side
// and plays the device at the other end of the cable.
#include "pc/uart8250.h"

#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "pc/bios_serial.h"
#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/pic8259.h"
#include "pc/ports.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/pty_peer.h"

namespace {

using pc::testing::OpenPty;
using pc::testing::Pty;
using pc::testing::ReadPeer;

void WritePeer(int fd, const std::vector<uint8_t>& bytes) { ASSERT_TRUE(pc::testing::WritePeer(fd, bytes)); }

using Clock = std::chrono::steady_clock;

constexpr uint16_t kBase = pc::kCom1Base;

termios2 SlaveSettings(int master) {
  termios2 t{};
  EXPECT_EQ(ioctl(master, TCGETS2, &t), 0);
  return t;
}

// A peer that sends back whatever it reads.
struct EchoPeer {
  std::atomic<bool> stop{false};
  std::thread thread;
  void Start(int fd) {
    thread = std::thread([this, fd] {
      uint8_t buffer[256];
      while (!stop) {
        pollfd p{fd, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) continue;
        ssize_t n = read(fd, buffer, sizeof buffer);
        if (n <= 0) return;
        for (ssize_t done = 0; done < n;) {
          ssize_t w = write(fd, buffer + done, static_cast<size_t>(n - done));
          if (w <= 0) return;
          done += w;
        }
      }
    });
  }
  ~EchoPeer() {
    stop = true;
    if (thread.joinable()) thread.join();
  }
};

// The receive side as an interrupt-driven driver has it: the handler on
// vector 0Ch takes RBR into a ring and sends EOI.
std::vector<uint8_t> ring;

void ReceiveHandler() {
  pc::EnableInterrupts();
  ring.push_back(pc::InPort(kBase + pc::kUartData));
  pc::InPort(kBase + pc::kUartLsr);
  pc::OutPort(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
}

// Port set-up as the tuner's driver does it: divisor, 8-N-1, receive
// interrupt, RTS and OUT2, IRQ 4 unmasked.
void OpenPortByRegisters(uint16_t divisor) {
  pc::SetIntVec(pc::kCom1Vector, ReceiveHandler);
  pc::OutPort(kBase + pc::kUartLcr, 0x83);
  pc::OutPort(kBase + pc::kUartData, static_cast<uint8_t>(divisor & 0xFF));
  pc::OutPort(kBase + pc::kUartIer, static_cast<uint8_t>(divisor >> 8));
  pc::OutPort(kBase + pc::kUartLcr, 0x03);
  pc::InPort(kBase + pc::kUartData);
  pc::InPort(kBase + pc::kUartLsr);
  pc::OutPort(kBase + pc::kUartIer, 0x01);
  pc::OutPort(kBase + pc::kUartMcr, 0x0A);
  pc::OutPort(pc::kPicMaskPort, pc::InPort(pc::kPicMaskPort) & 0xEF);
  pc::OutPort(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
}

// 1200 baud (100), odd parity (01), 2 stop bits (1), 8 data bits (11).
constexpr uint8_t kSettings1200O2 = 0x8F;

void OpenPortByBios(uint16_t) {
  uint16_t status = pc::BiosSerialInit(0, kSettings1200O2);
  EXPECT_EQ(status & 0x8000, 0) << pc::SerialState(1).error;
  EXPECT_EQ(status >> 8, pc::kLsrThrEmpty | pc::kLsrTransmitterEmpty);
}

// Polled send as the programmer's driver does it: wait for THRE, bounded
// here so a fault fails the test instead of hanging it.
bool SendPolled(uint8_t byte) {
  for (int i = 0; i < 100000; ++i) {
    if (pc::InPort(kBase + pc::kUartLsr) & pc::kLsrThrEmpty) {
      pc::OutPort(kBase + pc::kUartData, byte);
      return true;
    }
  }
  return false;
}

// Next received byte, polled on LSR or taken from the interrupt ring;
// -1 after timeoutMs of real time.
int ReceivePolled(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady) return pc::InPort(kBase + pc::kUartData);
  }
  return -1;
}

size_t ringTail = 0;

int ReceiveFromRing(int timeoutMs) {
  auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
  while (Clock::now() < deadline) {
    if (ringTail < ring.size()) return ring[ringTail++];
    pc::BiosTicks();  // what a time-out loop touches: Service, and a device wait when idle
  }
  return -1;
}

class UartPtyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(OpenPty(&pty));
    setenv("COM1", pty.slave.c_str(), 1);
    setenv("COM2", "/nonexistent/serial-test-com2", 1);
    unsetenv("SERIAL_TRACE");
    ring.clear();
    ringTail = 0;
    pc::testing::StartHeadless();
  }
  void TearDown() override {
    pc::testing::StopHeadless();
    if (pty.master >= 0) close(pty.master);
  }
  Pty pty;
};

struct LineCase {
  const char* name;
  void (*open)(uint16_t divisor);
  uint16_t divisor;
  unsigned baud;
  bool twoStopBits;
  int (*receive)(int timeoutMs);
};

const LineCase kLineCases[] = {
    {"bios 1200 8-O-2, polled", OpenPortByBios, 96, 1200, true, ReceivePolled},
    {"registers divisor 16 8-N-1, interrupt", OpenPortByRegisters, 16, 7200, false, ReceiveFromRing},
};

TEST_F(UartPtyTest, BytesRoundTripWithTheLineSettingsThePeerSees) {
  for (const LineCase& c : kLineCases) {
    SCOPED_TRACE(c.name);
    pc::testing::StopHeadless();
    pc::testing::StartHeadless();
    ring.clear();
    ringTail = 0;
    c.open(c.divisor);
    ASSERT_TRUE(pc::SerialState(1).open) << pc::SerialState(1).error;

    termios2 t = SlaveSettings(pty.master);
    EXPECT_EQ(t.c_ospeed, c.baud);
    EXPECT_EQ((t.c_cflag & CSTOPB) != 0, c.twoStopBits);
    EXPECT_EQ(t.c_lflag & (ICANON | ECHO), 0u);  // raw: the peer's bytes are not echoed back to it

    EchoPeer peer;
    peer.Start(pty.master);
    constexpr int kBytes = 256;
    std::vector<double> roundTripUs;
    std::vector<uint8_t> back;
    for (int i = 0; i < kBytes; ++i) {
      auto start = Clock::now();
      ASSERT_TRUE(SendPolled(static_cast<uint8_t>(i)));
      int b = c.receive(2000);
      ASSERT_GE(b, 0) << "no echo of byte " << i;
      roundTripUs.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
      back.push_back(static_cast<uint8_t>(b));
    }
    for (int i = 0; i < kBytes; ++i) ASSERT_EQ(back[i], i) << "byte " << i;
    std::sort(roundTripUs.begin(), roundTripUs.end());
    std::printf("[ measure  ] %s: byte round trip over a pty: median %.0f us, 90%% %.0f us, max %.0f us\n", c.name,
                roundTripUs[kBytes / 2], roundTripUs[kBytes * 9 / 10], roundTripUs.back());
  }
}

// A peer faster than any line: after what a quiet line may hand over at
// once, bytes reach RBR one character time apart on the machine's clock
// (1.39 ms at 7200 8-N-1), in order, none lost.
TEST_F(UartPtyTest, ReceiveIsNoFasterThanTheProgrammedRate) {
  constexpr size_t kPaced = 100;
  std::vector<uint8_t> sent(pc::kReceiveBurstBytes + kPaced);
  for (size_t i = 0; i < sent.size(); ++i) sent[i] = static_cast<uint8_t>(i * 13 + i / 256);
  pc::OutPort(kBase + pc::kUartLcr, 0x83);
  pc::OutPort(kBase + pc::kUartData, 16);
  pc::OutPort(kBase + pc::kUartIer, 0);
  pc::OutPort(kBase + pc::kUartLcr, 0x03);
  ASSERT_TRUE(pc::SerialState(1).open) << pc::SerialState(1).error;
  WritePeer(pty.master, sent);

  std::vector<uint8_t> got;
  uint64_t start = pc::MachineMs(), burstEnd = 0;
  for (long polls = 0; got.size() < sent.size() && polls < 10000000; ++polls) {
    if (!(pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady)) continue;
    got.push_back(pc::InPort(kBase + pc::kUartData));
    if (got.size() == pc::kReceiveBurstBytes) burstEnd = pc::MachineMs();
  }
  uint64_t end = pc::MachineMs();
  ASSERT_EQ(got, sent);
  const double lineMs = kPaced * 10 * 1000.0 / 7200;
  std::printf("[ measure  ] burst of %u in %llu ms, then %zu bytes in %llu ms (line time %.0f ms)\n",
              pc::kReceiveBurstBytes, static_cast<unsigned long long>(burstEnd - start), kPaced,
              static_cast<unsigned long long>(end - burstEnd), lineMs);
  EXPECT_LT(burstEnd - start, 100u);
  EXPECT_GE(static_cast<double>(end - burstEnd), lineMs - 2);
  EXPECT_LE(static_cast<double>(end - burstEnd), lineMs * 1.5);
}

struct BusyCase {
  const char* name;
  bool interrupts;
};

// Bytes that arrive while the program does not look at the port at all
// wait on the host side; none is lost, none is reordered.
TEST_F(UartPtyTest, NoByteLostWhileTheProgramIsBusyForASecond) {
  const BusyCase cases[] = {{"polled RBR", false}, {"interrupt handler", true}};
  constexpr size_t kCount = 4000;
  std::vector<uint8_t> sent(kCount);
  for (size_t i = 0; i < kCount; ++i) sent[i] = static_cast<uint8_t>((i * 7 + i / 251) & 0xFF);

  for (const BusyCase& c : cases) {
    SCOPED_TRACE(c.name);
    pc::testing::StopHeadless();
    pc::testing::StartHeadless();
    ring.clear();
    ringTail = 0;
    if (c.interrupts) {
      OpenPortByRegisters(16);
    } else {
      ASSERT_EQ(pc::BiosSerialInit(0, kSettings1200O2) & 0x8000, 0);
    }
    WritePeer(pty.master, sent);
    std::this_thread::sleep_for(std::chrono::seconds(1));  // busy elsewhere

    std::vector<uint8_t> got;
    auto deadline = Clock::now() + std::chrono::seconds(10);
    if (c.interrupts) {
      while (ring.size() < kCount && Clock::now() < deadline) {
        size_t before = ring.size();
        pc::Service();
        if (ring.size() == before) pc::DeviceWait(1);
      }
      got = ring;
    } else {
      while (got.size() < kCount && Clock::now() < deadline) {
        if (pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady) got.push_back(pc::InPort(kBase + pc::kUartData));
      }
    }
    ASSERT_EQ(got.size(), kCount);
    EXPECT_EQ(got, sent);
    EXPECT_EQ(pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady, 0);
  }
}

// A peer that never reads: the host stops taking bytes, THRE stays clear
// and the program sees it instead of hanging; when the peer reads again,
// the waiting byte goes out and nothing is lost.
TEST_F(UartPtyTest, TransmitterStaysBusyWhileThePeerDoesNotRead) {
  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0);  // 9600 8-N-1
  constexpr size_t kLimit = 1000000;
  size_t written = 0;
  int busyReads = 0;
  uint8_t lsr = 0;
  while (written < kLimit && busyReads < 20) {
    lsr = pc::InPort(kBase + pc::kUartLsr);
    if (lsr & pc::kLsrThrEmpty) {
      pc::OutPort(kBase + pc::kUartData, static_cast<uint8_t>(written));
      ++written;
      busyReads = 0;
    } else {
      ++busyReads;
    }
  }
  ASSERT_LT(written, kLimit) << "the host never refused a byte";
  EXPECT_GT(written, 1000u);
  EXPECT_EQ(lsr & (pc::kLsrThrEmpty | pc::kLsrTransmitterEmpty), 0);

  std::vector<uint8_t> got = ReadPeer(pty.master, written, 100);
  EXPECT_LT(got.size(), written);  // the last byte is still in THR
  for (int i = 0; i < 100 && !(pc::InPort(kBase + pc::kUartLsr) & pc::kLsrThrEmpty); ++i) {
  }
  EXPECT_NE(pc::InPort(kBase + pc::kUartLsr) & pc::kLsrThrEmpty, 0);
  std::vector<uint8_t> rest = ReadPeer(pty.master, written - got.size(), 200);
  got.insert(got.end(), rest.begin(), rest.end());
  ASSERT_EQ(got.size(), written);
  for (size_t i = 0; i < written; ++i) ASSERT_EQ(got[i], static_cast<uint8_t>(i)) << "byte " << i;
}

// Break as the tuner's resynchronisation sends it. A pseudo-terminal drops
// the break itself; the bytes sent during it still arrive and the line
// works on afterwards.
TEST_F(UartPtyTest, BreakOnAndOffOnAPseudoTerminal) {
  OpenPortByRegisters(16);
  pc::OutPort(kBase + pc::kUartLcr, 0x43);
  ASSERT_TRUE(SendPolled(0));
  ASSERT_TRUE(SendPolled(0));
  bool empty = false;
  for (int i = 0; i < 1000 && !empty; ++i) empty = pc::InPort(kBase + pc::kUartLsr) & pc::kLsrTransmitterEmpty;
  EXPECT_TRUE(empty);
  EXPECT_EQ(pc::InPort(kBase + pc::kUartLcr), 0x43);
  pc::OutPort(kBase + pc::kUartLcr, 0x03);
  ASSERT_TRUE(SendPolled(0x55));
  EXPECT_EQ(ReadPeer(pty.master, 3, 500), (std::vector<uint8_t>{0x00, 0x00, 0x55}));
  EXPECT_TRUE(pc::SerialState(1).open);
}

// The request line and IIR follow RBR, IER bit 0 and OUT2.
TEST_F(UartPtyTest, IrqLineNeedsDataEnableAndOut2) {
  struct Case {
    uint8_t ier, mcr;
    bool irq;
    uint8_t iir;
  } cases[] = {
      {0x00, 0x00, false, 0x01},
      {0x01, 0x00, false, 0x04},
      {0x00, 0x08, false, 0x01},
      {0x01, 0x08, true, 0x04},
      {0x01, 0x0B, true, 0x04},
  };
  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0);
  WritePeer(pty.master, {0x42});
  for (int i = 0; i < 2000 && !(pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady); ++i) {
  }
  ASSERT_NE(pc::InPort(kBase + pc::kUartLsr) & pc::kLsrDataReady, 0);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "IER " << int(c.ier) << " MCR " << int(c.mcr));
    pc::OutPort(kBase + pc::kUartIer, c.ier);
    pc::OutPort(kBase + pc::kUartMcr, c.mcr);
    EXPECT_EQ((pc::PicIn(pc::kPicCommandPort) & 0x10) != 0, c.irq);
    EXPECT_EQ(pc::InPort(kBase + pc::kUartIir), c.iir);
  }
  EXPECT_EQ(pc::InPort(kBase + pc::kUartData), 0x42);
  EXPECT_EQ(pc::PicIn(pc::kPicCommandPort) & 0x10, 0);
  EXPECT_EQ(pc::InPort(kBase + pc::kUartIir), 0x01);
}

// DLAB switches offsets 0 and 1 between the data/IER registers and the
// divisor latch.
TEST_F(UartPtyTest, DivisorLatchSharesOffsetsZeroAndOne) {
  pc::OutPort(kBase + pc::kUartIer, 0x01);
  pc::OutPort(kBase + pc::kUartLcr, 0x83);
  pc::OutPort(kBase + pc::kUartData, 0x34);
  pc::OutPort(kBase + pc::kUartIer, 0x12);
  EXPECT_EQ(pc::InPort(kBase + pc::kUartData), 0x34);
  EXPECT_EQ(pc::InPort(kBase + pc::kUartIer), 0x12);
  pc::OutPort(kBase + pc::kUartLcr, 0x03);
  EXPECT_EQ(pc::InPort(kBase + pc::kUartIer), 0x01);
  EXPECT_EQ(SlaveSettings(pty.master).c_ospeed, 25u);  // 115200 / 4660 = 24.7
  EXPECT_TRUE(ReadPeer(pty.master, 1, 50).empty());  // divisor writes are not data
}

double CpuSeconds() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_utime.tv_sec + usage.ru_stime.tv_sec + (usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// A status loop on an idle line sleeps on the device; a loop that is busy
// sending does not pay that wait per byte.
TEST_F(UartPtyTest, IdleStatusLoopSleepsButASendingLoopDoesNot) {
  ASSERT_EQ(pc::BiosSerialInit(0, 0xE3) & 0x8000, 0);
  constexpr int kIdleReads = 200;
  double cpu0 = CpuSeconds();
  auto t0 = Clock::now();
  for (int i = 0; i < kIdleReads; ++i) pc::InPort(kBase + pc::kUartLsr);
  double idleWall = std::chrono::duration<double>(Clock::now() - t0).count();
  double idleCpu = CpuSeconds() - cpu0;
  EXPECT_LT(idleCpu, idleWall / 4) << "an idle status loop burns the core";

  std::atomic<bool> stop{false};
  std::thread drain([&] {
    while (!stop) ReadPeer(pty.master, 1 << 16, 10);
  });
  constexpr int kSends = 2000;
  t0 = Clock::now();
  for (int i = 0; i < kSends; ++i) ASSERT_TRUE(SendPolled(static_cast<uint8_t>(i)));
  double sendWall = std::chrono::duration<double>(Clock::now() - t0).count();
  stop = true;
  drain.join();
  EXPECT_LT(sendWall / kSends, idleWall / kIdleReads / 4) << "each sent byte waits as if idle";
  std::printf("[ measure  ] idle LSR read %.0f us (cpu %.0f us), THRE poll + send %.1f us\n",
              idleWall / kIdleReads * 1e6, idleCpu / kIdleReads * 1e6, sendWall / kSends * 1e6);
}

}  // namespace
