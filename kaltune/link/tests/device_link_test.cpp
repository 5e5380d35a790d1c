// The serial driver and the frame protocol against a scripted device on a
// pseudo-terminal: the bytes on the wire, the acknowledges, the retries
// with their resynchronisation, and what ends up in the link buffer.
#include "kaltune/link/device_link.h"

#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "kaltune/link/serial_driver.h"
#include "kaltune/link/tests/scripted_device.h"
#include "pc/clock.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/pic8259.h"
#include "pc/ports.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Counting;
using testing::kResyncBytes;
using testing::ReadRequest;
using testing::Reply;
using testing::ScriptedDevice;
using testing::WriteFrame;

class LinkTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Open());
    setenv("COM2", "/nonexistent/link-test-com2", 1);
    pc::testing::StartHeadless();
    InitSerial();
    deviceLink = DeviceLinkState{};
    OpenPort(1, kTransferDivisor);
  }
  void TearDown() override {
    CloseSerial();
    pc::testing::StopHeadless();
  }

  void WriteBuffer(const Bytes& data) {
    for (size_t i = 0; i < data.size(); ++i) deviceLink.buffer[i] = data[i];
  }
  Bytes BufferPrefix(size_t n) { return Bytes(deviceLink.buffer.begin(), deviceLink.buffer.begin() + n); }

  // Runs the pc layer until the receive handler has put n bytes in the
  // ring (or the ring overran), at most a few seconds.
  void PumpUntilRingHolds(int n) {
    for (int i = 0; i < 200000; ++i) {
      int held = (serialDriver.head - serialDriver.tail + kReceiveRingBytes) % kReceiveRingBytes;
      if (held >= n || serialDriver.overrun) return;
      pc::BiosTicks();
    }
  }

  ScriptedDevice device;
};

struct FrameCase {
  const char* name;
  std::vector<testing::Exchange> script;
  std::function<void()> operation;
  LinkError error;
  Bytes buffer;  // expected start of the link buffer after the operation
};

TEST_F(LinkTest, FramesOnTheWire) {
  const Bytes block = Counting(0x30, 32);
  const Bytes big = Counting(0, 255);
  Bytes three = big;
  for (uint8_t b : Counting(0, 45)) three.push_back(b);  // 300 registers in all
  Bytes rest44(three.begin() + 256, three.end());

  FrameCase cases[] = {
      {"a read of 32 registers of space 2 from address 2",
       {{{0xC2, 0x00, 0x02, 0x20}, Reply(0x00, block)}},
       [] { ReadRegisters(2, 2, 2, 32, 32, 3); }, kLinkOk, block},
      {"a write of the single value 40h to address 0 of space 2",
       {{{0x02, 0x00, 0x00, 0x40}, {0xC0}}},
       [this] { WriteBuffer({0x40}); WriteRegisters(2, 2, 0, 1, 0, 3); }, kLinkOk, {0x40}},
      {"a write of 32 bytes from a buffer offset",
       {{WriteFrame(2, 2, block), {0x80}}},
       [this, block] { WriteBuffer(Concat({Bytes(5, 0xEE), block})); WriteRegisters(2, 2, 2, 32, 5, 3); }, kLinkOk, {}},
      {"a read of one register sends no count and expects 40h",
       {{{0x80, 0x00, 0x05}, {0x40, 0x01}}},
       [] { ReadRegisters(0, 2, 5, 1, 1, 3); }, kLinkOk, {0x01}},
      {"a read of 300 registers asks for 256, then for 44 at address + 256",
       {{{0xC0, 0x00, 0x10, 0x00}, Reply(0x00, Bytes(three.begin(), three.begin() + 256))},
        {{0xC0, 0x01, 0x10, 0x2C}, Reply(0x00, rest44)}},
       [] { ReadRegisters(0, 2, 0x10, 300, 300, 3); }, kLinkOk, three},
      {"a lost data byte: break, a new request at its address, the buffer in address order",
       {{{0xC2, 0x00, 0x02, 0x20}, Reply(0x00, Bytes(block.begin(), block.begin() + 10))},
        {kResyncBytes, {}},
        {{0xC2, 0x00, 0x0C, 0x16}, Reply(0x00, Bytes(block.begin() + 10, block.end()))}},
       [] { ReadRegisters(2, 2, 2, 32, 32, 3); }, kLinkOk, block},
      {"a lost acknowledge of a write: break and the frame again",
       {{{0x02, 0x00, 0x00, 0x40}, {}}, {kResyncBytes, {}}, {{0x02, 0x00, 0x00, 0x40}, {0xC0}}},
       [this] { WriteBuffer({0x40}); WriteRegisters(2, 2, 0, 1, 0, 3); }, kLinkOk, {}},
      {"a refusal with low bits 17, three attempts, link error 8",
       {{{0x02, 0x00, 0x00, 0x40}, {0xD1}}, {kResyncBytes, {}},
        {{0x02, 0x00, 0x00, 0x40}, {0xD1}}, {kResyncBytes, {}},
        {{0x02, 0x00, 0x00, 0x40}, {0xD1}}},
       [this] { WriteBuffer({0x40}); WriteRegisters(2, 2, 0, 1, 0, 3); }, kLinkRefused17, {}},
      {"a silent device: three requests for the first byte, no acknowledge",
       {{{0xC0, 0x00, 0x00, 0x07}, {}}, {kResyncBytes, {}},
        {{0xC0, 0x00, 0x00, 0x07}, {}}, {kResyncBytes, {}},
        {{0xC0, 0x00, 0x00, 0x07}, {}}},
       [] { ReadRegisters(0, 2, 0, 7, 7, 3); }, kLinkNoAck, {}},
      {"a byte lost three times at one address ends the read with link error 4",
       {{{0xC2, 0x00, 0x02, 0x04}, Reply(0x00, {1, 2})}, {kResyncBytes, {}},
        {{0xC2, 0x00, 0x04, 0x02}, Reply(0x00)}, {kResyncBytes, {}},
        {{0xC2, 0x00, 0x04, 0x02}, Reply(0x00)}},
       [] { ReadRegisters(2, 2, 2, 4, 4, 3); }, kLinkNoData, {1, 2}},
  };
  for (FrameCase& c : cases) {
    SCOPED_TRACE(c.name);
    deviceLink = DeviceLinkState{};
    device.Play(c.script);
    c.operation();
    device.Finish();
    EXPECT_TRUE(device.Matched());
    EXPECT_EQ(device.Heard(), device.ExpectedHeard());
    EXPECT_EQ(deviceLink.error, c.error);
    EXPECT_EQ(BufferPrefix(c.buffer.size()), c.buffer);
  }
}

TEST_F(LinkTest, RepliesThatAreNotTheAcknowledge) {
  struct Case {
    Bytes reply;
    LinkError error;
  } cases[] = {
      {{0xC1}, kLinkRefused1}, {{0xC2}, kLinkRefused2}, {{0xC3}, kLinkRefused3},
      {{0xD1}, kLinkRefused17}, {{0xC5}, kLinkWrongReply}, {{0x80}, kLinkWrongReply},
      {{0x00}, kLinkWrongReply}, {{0xC0}, kLinkOk}, {{}, kLinkNoAck},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.reply.empty() ? -1 : c.reply[0]);
    deviceLink = DeviceLinkState{};
    device.Play({{{0x02, 0x00, 0x01, 0x07}, c.reply}});
    deviceLink.buffer[0] = 0x07;
    WriteRegisters(2, 2, 1, 1, 0, 1);  // one attempt
    device.Finish();
    EXPECT_EQ(deviceLink.error, c.error);
    EXPECT_EQ(device.Heard(), device.ExpectedHeard());
  }
}

// A write starts with the error an earlier operation left and
// resynchronises first; a read starts clean.
TEST_F(LinkTest, AnErrorLeftOverMakesTheNextWriteResynchronise) {
  deviceLink.error = kLinkNoData;
  device.Play({{kResyncBytes, {}}, {{0x02, 0x00, 0x01, 0x07}, {0xC0}}});
  deviceLink.buffer[0] = 0x07;
  WriteRegisters(2, 2, 1, 1, 0, 3);
  device.Finish();
  EXPECT_EQ(device.Heard(), device.ExpectedHeard());
  EXPECT_EQ(deviceLink.error, kLinkOk);

  deviceLink.error = kLinkNoData;
  device.Play({{{0x80, 0x00, 0x03}, {0x40, 0x02}}});
  ReadRegisters(0, 2, 3, 1, 1, 3);
  device.Finish();
  EXPECT_EQ(device.Heard(), device.ExpectedHeard());
  EXPECT_EQ(deviceLink.error, kLinkOk);
}

TEST_F(LinkTest, PortsSwitchTheirInterruptAndAreGivenBackAtExit) {
  uint8_t maskBefore = 0xB8;  // as the machine starts: IRQ 3 and 4 masked
  pc::InterruptHandler handler = pc::GetIntVec(0x0C);
  EXPECT_NE(handler, nullptr);
  EXPECT_EQ(pc::PicIn(0x21), maskBefore & ~0x10);
  EXPECT_EQ(serialDriver.openPort, 1);

  OpenPort(2, kTransferDivisor);
  EXPECT_EQ(pc::PicIn(0x21) & 0x18, 0x10) << "IRQ 4 masked again, IRQ 3 open";
  EXPECT_EQ(pc::GetIntVec(0x0B), handler);
  EXPECT_EQ(serialDriver.portBase, 0x2F8);
  EXPECT_EQ(serialDriver.openPort, 2);
  OpenPort(7, kTransferDivisor);  // any other number is COM2
  EXPECT_EQ(serialDriver.openPort, 2);

  CloseSerial();
  EXPECT_EQ(pc::PicIn(0x21), maskBefore);
  EXPECT_EQ(pc::GetIntVec(0x0B), nullptr);
  EXPECT_EQ(pc::GetIntVec(0x0C), nullptr);
}

TEST_F(LinkTest, ReceiveWithTimeout) {
  ASSERT_TRUE(pc::testing::WritePeer(device.Master(), {0x5A}));
  PumpUntilRingHolds(1);
  EXPECT_EQ(ReceiveWithTimeout(0), kNoByte) << "a budget of 0 does not look at the ring";
  EXPECT_EQ(ReceiveWithTimeout(5), 0x5A);

  // Silence: 5 ticks (about 275 ms) on the machine's clock.
  uint64_t start = pc::MachineMs();
  EXPECT_EQ(ReceiveWithTimeout(5), kNoByte);
  uint64_t waited = pc::MachineMs() - start;
  EXPECT_GE(waited, 4 * 55u);
  EXPECT_LE(waited, 8 * 55u);
}

// 4096 bytes that nobody reads: the ring keeps the first 4095 and marks
// the overrun instead of writing over them; the reader gets nothing until
// a flush, so no reply is ever made of bytes with a hole in them.
TEST_F(LinkTest, AFullRingNeverOverwritesAndSaysSo) {
  Bytes flood;
  for (int i = 0; i < 4200; ++i) flood.push_back(static_cast<uint8_t>(i * 7));
  ASSERT_TRUE(pc::testing::WritePeer(device.Master(), flood));
  PumpUntilRingHolds(kReceiveRingBytes);
  ASSERT_TRUE(serialDriver.overrun);
  for (int i = 0; i < kReceiveRingBytes - 1; ++i)
    ASSERT_EQ(serialDriver.ring[static_cast<size_t>(i)], flood[static_cast<size_t>(i)]) << i;
  EXPECT_EQ(ReceiveByte(), kNoByte);
  EXPECT_EQ(ReceiveWithTimeout(1), kNoByte);

  // The rest of the flood takes its line time (1.4 ms a byte) to come in.
  pc::Delay(static_cast<unsigned>(flood.size() - kReceiveRingBytes) * 2);
  FlushReceive();
  EXPECT_FALSE(serialDriver.overrun);
  ASSERT_TRUE(pc::testing::WritePeer(device.Master(), {0x42}));
  EXPECT_EQ(ReceiveWithTimeout(5), 0x42);
}

// A peer that never takes the break characters: Resync still ends.
TEST_F(LinkTest, ResyncIsBoundedWhenTheTransmitterNeverEmpties) {
  // Fill the line until the host refuses more, so the transmitter stays busy.
  for (int i = 0; i < 200000 && (pc::InPort(0x3F8 + 5) & 0x20); ++i) SendByte(0x55);
  ASSERT_EQ(pc::InPort(0x3F8 + 5) & kStatusTransmitterEmpty, 0);
  uint64_t start = pc::MachineMs();
  Resync();
  uint64_t took = pc::MachineMs() - start;
  EXPECT_LT(took, 2 * kResyncPauseMs + kDrainWaitMs + 3 * kTransmitWaitMs + 200);
  EXPECT_EQ(pc::InPort(0x3F8 + 3), kLineControl8N1) << "the break is off again";
}

}  // namespace
}  // namespace kaltune
