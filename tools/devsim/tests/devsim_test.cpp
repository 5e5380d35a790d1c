// devsim as kaltune meets it: frames, acknowledges, the register spaces and
// the memory file.
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tools/common/sim_peer.h"

namespace {

using Bytes = std::vector<uint8_t>;
const Bytes kAccess = {0x5A, 0xA5, 0x3C, 0xC3, 0x96, 0x69};

class DevsimTest : public ::testing::Test {
 protected:
  SimPeer peer;
  std::string memory;

  void SetUp() override {
    peer.dir = MakePeerDir();
    memory = peer.dir + "/radio.bin";
  }
  void TearDown() override { StopPeer(&peer); }

  void Start(std::vector<std::string> extra) {
    StopPeer(&peer, true);
    std::vector<std::string> args = {"--memory", memory};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(StartPeer(&peer, "devsim", args, 38400, false));
  }

  // Sends a frame and returns the acknowledge and any data.
  Bytes Exchange(const Bytes& frame, size_t reply) {
    PeerSend(peer, frame);
    return PeerReceive(peer, reply, 1000);
  }

  void WriteOne(uint8_t space, uint16_t address, uint8_t value) {
    EXPECT_EQ(Exchange({space, static_cast<uint8_t>(address >> 8), static_cast<uint8_t>(address), value}, 1),
              Bytes{0xC0});
  }

  void WriteMany(uint8_t space, uint16_t address, const Bytes& data) {
    Bytes frame;
    frame.push_back(static_cast<uint8_t>(0x40 | space));
    frame.push_back(static_cast<uint8_t>(address >> 8));
    frame.push_back(static_cast<uint8_t>(address));
    frame.push_back(static_cast<uint8_t>(data.size()));
    for (uint8_t b : data) frame.push_back(b);
    EXPECT_EQ(Exchange(frame, 1), Bytes{0x80});
  }

  Bytes ReadMany(uint8_t space, uint16_t address, uint8_t count) {
    Bytes reply = Exchange({static_cast<uint8_t>(0xC0 | space), static_cast<uint8_t>(address >> 8),
                            static_cast<uint8_t>(address), count},
                           1u + count);
    EXPECT_FALSE(reply.empty());
    if (reply.empty()) return reply;
    EXPECT_EQ(reply[0], 0x00);
    return Bytes(reply.begin() + 1, reply.end());
  }
};

TEST_F(DevsimTest, IdentityAndTheFirstExchangeOfATransfer) {
  Start({"--version", "2.31A", "--ident", "BENCH UNIT", "--size", "512"});
  // 0xC0 0x00 0x00 0x07: seven identity bytes.
  EXPECT_EQ(ReadMany(0, 0, 7), (Bytes{0, 0, 0, 2, 31, 1, 10}));
  WriteMany(1, 0, kAccess);
  Bytes text = ReadMany(0, 7, 10);
  EXPECT_EQ(std::string(text.begin(), text.end()), "BENCH UNIT");
  // Action 4 reports the size code with the done bit: 81h for 512 bytes.
  WriteOne(2, 0, 0x04);
  EXPECT_EQ(ReadMany(2, 0, 2), (Bytes{0x81, 0x00}));
  // A single-register read sends no count byte and is acknowledged 40h.
  EXPECT_EQ(Exchange({0x80, 0x00, 0x03}, 2), (Bytes{0x40, 2}));
}

TEST_F(DevsimTest, BlocksMoveThroughTheBufferOnlyWithAccess) {
  Start({"--size", "128"});
  // Without the access sequence a block action is refused (code 3).
  EXPECT_EQ(Exchange({0x02, 0x00, 0x00, 0x60}, 1), Bytes{0xC3});
  WriteMany(1, 0, kAccess);
  Bytes block(32);
  for (int i = 0; i < 32; ++i) block[i] = static_cast<uint8_t>(i * 3);
  WriteOne(2, 1, 3);  // block 3: the last of a 128-byte memory
  WriteMany(2, 2, block);
  WriteOne(2, 0, 0x60);
  EXPECT_EQ(ReadMany(2, 0, 2)[0] & 0x80, 0x80);
  Bytes file = ReadBinaryFile(memory);
  ASSERT_EQ(file.size(), 128u);
  EXPECT_EQ(Bytes(file.begin() + 96, file.end()), block);
  EXPECT_EQ(file[0], 0xFF);  // untouched memory is erased

  WriteOne(2, 1, 3);
  WriteOne(2, 0, 0x40);
  EXPECT_EQ(ReadMany(2, 2, 32), block);
}

TEST_F(DevsimTest, FaultOptions) {
  struct Case {
    std::vector<std::string> options;
    Bytes frame;
    size_t want;
    Bytes expected;
  } cases[] = {
      {{"--silent"}, {0xC0, 0, 0, 7}, 8, {}},
      {{"--refuse", "17"}, {0x02, 0, 1, 5}, 1, {0xD1}},
      {{"--wrong-ack"}, {0x02, 0, 1, 5}, 1, {0xD5}},
      {{"--drop-byte", "2"}, {0xC0, 0, 3, 3}, 4, {0x00, 2, 31}},  // the third data byte never comes
      {{"--never-done"}, {0x82, 0, 0}, 2, {0x40, 0x00}},         // status without the done bit
  };
  for (const Case& c : cases) {
    Start(c.options);
    EXPECT_EQ(Exchange(c.frame, c.want), c.expected) << c.options[0];
  }
}

TEST_F(DevsimTest, LineGapDropsAPartFrame) {
  Start({});
  PeerSend(peer, {0xC0, 0x00});  // a request cut short
  usleep(100000);
  EXPECT_EQ(ReadMany(0, 3, 2), (Bytes{2, 31}));
}

}  // namespace
