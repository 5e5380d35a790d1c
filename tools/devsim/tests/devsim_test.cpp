// devsim as kaltune meets it: frames, acknowledges, the register spaces,
// when actions take effect, the memory file, pacing and the faults.
#include <unistd.h>

#include <gtest/gtest.h>

#include <chrono>
#include <string>
#include <vector>

#include "kaltune/link/device_registers.h"
#include "tools/common/sim_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;
const Bytes kAccess(kaltune::kAccessSequence.begin(), kaltune::kAccessSequence.end());

Bytes WriteOneFrame(uint8_t space, uint16_t address, uint8_t value) {
  return {space, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), value};
}

Bytes WriteManyFrame(uint8_t space, uint16_t address, const Bytes& data) {
  Bytes frame = {static_cast<uint8_t>(0x40 | space), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address),
                 static_cast<uint8_t>(data.size())};
  for (uint8_t b : data) frame.push_back(b);
  return frame;
}

Bytes ReadManyFrame(uint8_t space, uint16_t address, uint8_t count) {
  return {static_cast<uint8_t>(0xC0 | space), static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), count};
}

class DevsimTest : public ::testing::Test {
 public:
  SimPeer peer;
  std::string memory;

  void SetUp() override {
    peer.dir = MakePeerDir();
    memory = peer.dir + "/radio.bin";
  }
  void TearDown() override { StopPeer(&peer); }

  void Start(std::vector<std::string> extra, unsigned baud = 38400) {
    StopPeer(&peer, true);
    std::vector<std::string> args = {"--memory", memory};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(StartPeer(&peer, "devsim", args, baud, false));
  }

  // Sends a frame and returns the acknowledge and any data.
  Bytes Exchange(const Bytes& frame, size_t reply, int timeoutMs = 1000) {
    PeerSend(peer, frame);
    return PeerReceive(peer, reply, timeoutMs);
  }

  void WriteOne(uint8_t space, uint16_t address, uint8_t value) {
    EXPECT_EQ(Exchange(WriteOneFrame(space, address, value), 1), Bytes{0xC0});
  }

  void WriteMany(uint8_t space, uint16_t address, const Bytes& data) {
    EXPECT_EQ(Exchange(WriteManyFrame(space, address, data), 1), Bytes{0x80});
  }

  Bytes ReadMany(uint8_t space, uint16_t address, uint8_t count) {
    Bytes reply = Exchange(ReadManyFrame(space, address, count), 1u + count);
    EXPECT_FALSE(reply.empty());
    if (reply.empty()) return reply;
    EXPECT_EQ(reply[0], 0x00);
    return Bytes(reply.begin() + 1, reply.end());
  }

  uint8_t Status() { return ReadMany(2, 0, 2).at(0); }
};

TEST_F(DevsimTest, IdentityAndTheFirstExchangeOfATransfer) {
  Start({"--version", "2.31A", "--ident", "BENCH UNIT", "--size", "512"});
  // 0xC0 0x00 0x00 0x07: seven identity bytes.
  EXPECT_EQ(ReadMany(0, 0, 7), (Bytes{0, 0, 0, 2, 31, 1, 10}));
  // 0x41 0x00 0x00 0x06 and the access sequence, answered 0x80.
  EXPECT_EQ(WriteManyFrame(1, 0, kAccess)[0], 0x41);
  WriteMany(1, 0, kAccess);
  Bytes text = ReadMany(0, 7, 10);
  EXPECT_EQ(std::string(text.begin(), text.end()), "BENCH UNIT");
  // Action 4 reports the size code with the done bit: 81h for 512 bytes.
  WriteOne(2, 0, 0x04);
  EXPECT_EQ(ReadMany(2, 0, 2), (Bytes{0x81, 0x00}));
  // A single-register read sends no count byte and is acknowledged 40h.
  EXPECT_EQ(Exchange({0x80, 0x00, 0x03}, 2), (Bytes{0x40, 2}));
}

TEST_F(DevsimTest, VersionsAndSizes) {
  struct Case {
    std::vector<std::string> options;
    Bytes identity;  // registers 3..5
    uint8_t sizeStatus;
  } cases[] = {
      {{"--version", "2.2", "--size", "128"}, {2, 2, 0}, 0x80},
      {{"--version", "2.3C", "--size", "2048"}, {2, 3, 3}, 0x82},
      {{"--version", "3.07"}, {3, 7, 0}, 0x82},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.options[1]);
    Start(c.options);
    EXPECT_EQ(ReadMany(0, 3, 3), c.identity);
    WriteOne(2, 0, 0x04);
    EXPECT_EQ(Status(), c.sizeStatus);
  }
}

TEST_F(DevsimTest, AMissingMemoryFileIsMadeZeroFilled) {
  Start({"--size", "512"});
  for (int i = 0; i < 100 && ReadBinaryFile(memory).size() != 512; ++i) usleep(10000);
  EXPECT_EQ(ReadBinaryFile(memory), Bytes(512, 0));
}

TEST_F(DevsimTest, BlocksMoveThroughTheBufferOnlyWithAccess) {
  Start({"--size", "128"});
  // Without the access sequence a block action is refused (code 3).
  EXPECT_EQ(Exchange({0x02, 0x00, 0x00, 0x60}, 1), Bytes{0xC3});
  WriteMany(1, 0, kAccess);
  Bytes block(32);
  for (int i = 0; i < 32; ++i) block[i] = static_cast<uint8_t>(i * 3 + 1);
  WriteOne(2, 1, 3);  // block 3: the last of a 128-byte memory
  WriteMany(2, 2, block);
  WriteOne(2, 0, 0x60);
  EXPECT_EQ(Status() & 0x80, 0x80);
  Bytes file = ReadBinaryFile(memory);
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(Bytes(file.begin() + 96, file.end()), block);
  EXPECT_EQ(file[0], 0x00);  // untouched memory stays as the file was made

  WriteMany(2, 2, Bytes(32, 0xEE));  // the buffer now holds something else
  WriteOne(2, 1, 3);
  WriteOne(2, 0, 0x40);
  EXPECT_EQ(Status() & 0x80, 0x80);
  EXPECT_EQ(ReadMany(2, 2, 32), block);

  // Six zero bytes close the access again.
  WriteMany(1, 0, Bytes(6, 0));
  EXPECT_EQ(Exchange({0x02, 0x00, 0x00, 0x40}, 1), Bytes{0xC3});
}

// An action takes effect when a status read reports it done, so a program
// that skips the polling reads a stale buffer and writes nothing.
TEST_F(DevsimTest, ActionsTakeEffectWhenTheyReportDone) {
  Start({"--size", "128", "--busy-polls", "2"});
  WriteMany(1, 0, kAccess);
  Bytes block(32, 0x5C);
  WriteOne(2, 1, 0);
  WriteMany(2, 2, block);
  WriteOne(2, 0, 0x60);
  EXPECT_EQ(Status(), 0x00);
  EXPECT_EQ(Status(), 0x00);
  EXPECT_EQ(ReadBinaryFile(memory), Bytes(128, 0)) << "written before it reported done";
  EXPECT_EQ(Status(), 0x80);
  Bytes file = ReadBinaryFile(memory);
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(Bytes(file.begin(), file.begin() + 32), block);

  // A read of block 1 (all zero) that is never polled leaves the buffer as
  // it was.
  WriteOne(2, 1, 1);
  WriteOne(2, 0, 0x40);
  EXPECT_EQ(ReadMany(2, 2, 32), block);
  EXPECT_EQ(Status(), 0x00);
  EXPECT_EQ(Status(), 0x00);
  EXPECT_EQ(Status(), 0x80);
  EXPECT_EQ(ReadMany(2, 2, 32), Bytes(32, 0));
}

TEST_F(DevsimTest, FaultOptions) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    std::vector<Bytes> before;  // frames sent first, each answered C0h
    Bytes frame;
    size_t want;
    Bytes expected;
  } cases[] = {
      {"silent", {"--silent"}, {}, {0xC0, 0, 0, 7}, 8, {}},
      {"refuse 17", {"--refuse", "17"}, {}, {0x02, 0, 1, 5}, 1, {0xD1}},
      {"refuse 2 on a read", {"--refuse", "2"}, {}, {0xC0, 0, 0, 7}, 8, {0x02}},
      {"refuse after two frames", {"--refuse", "1", "--refuse-after", "2"},
       {{0x02, 0, 1, 5}, {0x02, 0, 1, 6}}, {0x02, 0, 1, 7}, 1, {0xC1}},
      {"wrong ack", {"--wrong-ack"}, {}, {0x02, 0, 1, 5}, 1, {0xD5}},
      // Data bytes count from 0; a lost byte ends the reply.
      {"drop the last", {"--drop-byte", "2"}, {}, {0xC0, 0, 3, 3}, 4, {0x00, 2, 31}},
      {"drop in the middle", {"--drop-byte", "1"}, {}, {0xC0, 0, 3, 3}, 4, {0x00, 2}},
      {"never done", {"--never-done"}, {{0x02, 0, 0, 4}}, {0x82, 0, 0}, 2, {0x40, 0x00}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Start(c.options);
    for (const Bytes& f : c.before) EXPECT_EQ(Exchange(f, 1), Bytes{0xC0});
    EXPECT_EQ(Exchange(c.frame, c.want, 500), c.expected);
  }
}

// After a lost byte the program asks again from that address; the count
// goes on, so each listed byte is lost once.
TEST_F(DevsimTest, DroppedBytesAreCountedAcrossReplies) {
  Start({"--version", "2.31A", "--drop-byte", "1,3"});
  EXPECT_EQ(Exchange(ReadManyFrame(0, 3, 3), 4, 300), (Bytes{0x00, 2}));  // bytes 0, 1 (lost)
  EXPECT_EQ(Exchange(ReadManyFrame(0, 4, 2), 3, 300), (Bytes{0x00, 31}));  // bytes 2, 3 (lost)
  EXPECT_EQ(Exchange({0x80, 0, 5}, 2, 300), (Bytes{0x40, 1}));  // byte 4
}

TEST_F(DevsimTest, LineGapDropsAPartFrame) {
  Start({});
  PeerSend(peer, {0xC0, 0x00});  // a request cut short
  usleep(100000);
  EXPECT_EQ(ReadMany(0, 3, 2), (Bytes{2, 31}));
}

double SecondsFor(DevsimTest* t, const Bytes& frame, size_t reply) {
  auto start = Clock::now();
  Bytes got = t->Exchange(frame, reply, 3000);
  EXPECT_EQ(got.size(), reply);
  return std::chrono::duration<double>(Clock::now() - start).count();
}

// With --pace a frame is complete only when its last byte would have come
// at the line rate: at 1200 baud (8-N-1, 8.33 ms a character) a write of
// 32 bytes (36 characters) and its acknowledge take 37 character times.
TEST_F(DevsimTest, PacingCountsBothDirections) {
  Bytes frame = WriteManyFrame(2, 2, Bytes(32, 0x11));
  Start({}, 1200);
  double unpaced = SecondsFor(this, frame, 1);
  Start({"--pace"}, 1200);
  double paced = SecondsFor(this, frame, 1);
  double wire = 37 * 10.0 / 1200;
  EXPECT_GE(paced, wire * 0.98);
  EXPECT_LT(unpaced, wire / 2);
}

// Waiting for the program's next frame costs nothing: the device sleeps
// until a byte or a stop comes, and a stop ends it at once.
TEST_F(DevsimTest, AnIdleDeviceSleepsUntilAByteOrAStop) {
  Start({});
  EXPECT_EQ(Exchange(ReadManyFrame(0, 0, 7), 8).size(), 8u);
  long wakeUps = PeerWakeUpsInASecond(peer);
  ASSERT_GE(wakeUps, 0);
  EXPECT_LE(wakeUps, 2);
  EXPECT_EQ(AskPeerToStop(&peer, 2000), 0);
}

}  // namespace
