// boxsim as the program meets it: a process serving frames on a linked
// pseudo-terminal, and its EEPROM file.
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/common/sim_line.h"
#include "tools/common/sim_peer.h"

namespace {

const std::vector<uint8_t> kReadFrame0 = {0, 0, 3, 3, 3, 3, 3, 3};
const std::vector<uint8_t> kEtx = {0x03};

class BoxsimTest : public ::testing::Test {
 protected:
  SimPeer peer;
  std::string eeprom;

  void SetUp() override {
    peer.dir = MakePeerDir();
    eeprom = peer.dir + "/eeprom.bin";
  }
  void TearDown() override { StopPeer(&peer); }

  void Start(std::vector<std::string> extra) {
    std::vector<std::string> args = {"--eeprom", eeprom};
    args.insert(args.end(), extra.begin(), extra.end());
    ASSERT_TRUE(StartPeer(&peer, "boxsim", args, 1200, true));
  }
  void Restart(std::vector<std::string> extra) {
    StopPeer(&peer, true);
    Start(extra);
  }
};

TEST_F(BoxsimTest, ErasedBoxReadsAllFFAndProgramsChannelsAndWords) {
  Start({});
  PeerSend(peer, kReadFrame0);
  EXPECT_EQ(PeerReceive(peer, 128, 2000), std::vector<uint8_t>(128, 0xFF));

  PeerSend(peer, {2, 5, 0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00});
  EXPECT_EQ(PeerReceive(peer, 1, 2000), kEtx);
  PeerSend(peer, {6, 0x32, 0x57, 0xFF, 0, 0, 0, 0});
  EXPECT_EQ(PeerReceive(peer, 1, 2000), kEtx);

  std::vector<uint8_t> expected(256, 0xFF);
  const uint8_t channel5[] = {0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00};
  std::copy(channel5, channel5 + 6, expected.begin() + 24);
  expected[0x64] = 0x57;
  EXPECT_EQ(ReadBinaryFile(eeprom), expected);

  // Selector 1 is a separate EEPROM, still erased.
  PeerSend(peer, {1, 0, 3, 3, 3, 3, 3, 3});
  EXPECT_EQ(PeerReceive(peer, 128, 2000), std::vector<uint8_t>(128, 0xFF));
  PeerSend(peer, {7, 0x3F, 0x12, 0x34, 0, 0, 0, 0});
  EXPECT_EQ(PeerReceive(peer, 1, 2000), kEtx);
  std::vector<uint8_t> file = ReadBinaryFile(eeprom);
  ASSERT_EQ(file.size(), 256u);
  EXPECT_EQ(file[128 + 0x7E], 0x12);
  EXPECT_EQ(file[128 + 0x7F], 0x34);
  EXPECT_NE(ReadTextFile(peer.dir + "/boxsim.log").find("write channel 5, eeprom 0"), std::string::npos);

  // The EEPROM file is what a restarted box reads back.
  Restart({});
  PeerSend(peer, kReadFrame0);
  std::vector<uint8_t> image = PeerReceive(peer, 128, 2000);
  ASSERT_EQ(image.size(), 128u);
  EXPECT_EQ(image[24], 0xA0);
  EXPECT_EQ(image[0x64], 0x57);
}

TEST_F(BoxsimTest, FaultOptions) {
  struct Case {
    std::vector<std::string> options;
    std::vector<uint8_t> frame;
    size_t expectBytes;
    uint8_t firstByte;
  } cases[] = {
      {{"--silent"}, kReadFrame0, 0, 0},
      {{"--silent"}, {6, 0x38, 1, 2, 0, 0, 0, 0}, 0, 0},
      {{"--short-read", "100"}, kReadFrame0, 100, 0xFF},
      {{"--wrong-ack"}, {6, 0x38, 1, 2, 0, 0, 0, 0}, 1, 0x15},
      {{"--echo", "--silent"}, {6, 0x38, 1, 2, 0, 0, 0, 0}, 8, 6},    // the frame itself
      {{"--echo"}, {6, 0x38, 1, 2, 0, 0, 0, 0}, 9, 6},                // the frame, then ETX
      {{"--trailing-etx", "5"}, kReadFrame0, 128 + 5, 0xFF},
  };
  for (const Case& c : cases) {
    Restart(c.options);
    PeerSend(peer, c.frame);
    // Wait generously for what should come (a loaded machine is slow to
    // start the box), then briefly for anything more, which must not come.
    std::vector<uint8_t> got = c.expectBytes > 0 ? PeerReceive(peer, c.expectBytes, 5000) : std::vector<uint8_t>{};
    std::vector<uint8_t> more = PeerReceive(peer, 128, 600);
    got.insert(got.end(), more.begin(), more.end());
    EXPECT_EQ(got.size(), c.expectBytes) << c.options[0];
    if (!got.empty()) {
      EXPECT_EQ(got[0], c.firstByte) << c.options[0];
    }
  }
}

TEST_F(BoxsimTest, TrailingEtxFollowTheImage) {
  Start({"--trailing-etx", "3"});
  PeerSend(peer, kReadFrame0);
  std::vector<uint8_t> got = PeerReceive(peer, 128 + 3, 5000);
  ASSERT_EQ(got.size(), 128u + 3);
  EXPECT_EQ(std::vector<uint8_t>(got.begin(), got.begin() + 128), std::vector<uint8_t>(128, 0xFF));
  EXPECT_EQ(std::vector<uint8_t>(got.begin() + 128, got.end()), std::vector<uint8_t>(3, 0x03));
}

TEST_F(BoxsimTest, SilentAfterReadAnswersOneReadThenNothing) {
  Start({"--silent-after-read"});
  PeerSend(peer, kReadFrame0);
  EXPECT_EQ(PeerReceive(peer, 128, 5000).size(), 128u);
  PeerSend(peer, {6, 0x38, 1, 2, 0, 0, 0, 0});
  PeerSend(peer, kReadFrame0);
  EXPECT_TRUE(PeerReceive(peer, 1, 600).empty());
  EXPECT_EQ(ReadBinaryFile(eeprom).size(), 0u);  // nothing programmed, nothing saved
}

TEST_F(BoxsimTest, FloodSendsWithoutAFrameAndWithEtxAmongIt) {
  Start({"--flood"});
  std::vector<uint8_t> got = PeerReceive(peer, 400, 5000);
  ASSERT_EQ(got.size(), 400u);
  size_t etx = 0;
  for (uint8_t b : got) etx += b == 0x03;
  EXPECT_GE(etx, 50u);
  EXPECT_LT(etx, 400u);
}

TEST_F(BoxsimTest, PacedReadTakesTheWireTimeOfItsBytes) {
  Start({"--pace"});
  uint64_t start = MonotonicMicros();
  PeerSend(peer, kReadFrame0);
  ASSERT_EQ(PeerReceive(peer, 128, 5000).size(), 128u);
  double seconds = static_cast<double>(MonotonicMicros() - start) / 1e6;
  // 136 characters of 12 bits at 1200 baud: 1.36 s on the wire.
  EXPECT_GT(seconds, 1.3);
  EXPECT_LT(seconds, 1.36 * 1.1);
}

TEST_F(BoxsimTest, WordProgrammingTimeDelaysTheAcknowledge) {
  Start({"--word-ms", "100"});
  uint64_t start = MonotonicMicros();
  PeerSend(peer, {2, 1, 1, 2, 3, 4, 5, 6});  // three words
  EXPECT_EQ(PeerReceive(peer, 1, 2000), kEtx);
  EXPECT_GE(MonotonicMicros() - start, 300000u);
}

// --link names the link to create; a file or device already at that path
// (say a serial device meant for --device) is refused, never deleted.
TEST_F(BoxsimTest, LinkPathThatIsNoLinkIsLeftAlone) {
  const char* bin = getenv("BIN_DIR");
  std::string path = peer.dir + "/ttyUSB0";
  {
    FILE* file = fopen(path.c_str(), "w");
    ASSERT_NE(file, nullptr);
    fputs("keep", file);
    fclose(file);
  }
  // Bounded: a box that took the path would serve until stopped.
  std::string command = "timeout 5 " + std::string(bin ? bin : ".") + "/boxsim --link '" + path + "' > '" +
                        peer.dir + "/out.log' 2>&1";
  int status = system(command.c_str());
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 1);
  EXPECT_EQ(ReadTextFile(path), "keep");
  EXPECT_NE(ReadTextFile(peer.dir + "/out.log").find("not a link"), std::string::npos);
}

// A number option that is not a number in its range is a usage error, as
// devsim has it, not a box that serves with a hold of 4294967295 ms or
// none at all.
TEST_F(BoxsimTest, NumberOptionsOutOfRangeAreUsageErrors) {
  const char* bin = getenv("BIN_DIR");
  const std::vector<std::vector<std::string>> cases = {
      {"--hold-ms", "-1"},   {"--hold-ms", "abc"},     {"--hold-ms", ""},     {"--hold-ms", "99999999999"},
      {"--word-ms", "1x"},   {"--short-read", "-1"},   {"--short-read", "129"}, {"--trailing-etx", "+5"},
  };
  for (const auto& c : cases) {
    // Bounded: a box that took the value would serve until stopped.
    std::string command = "timeout 5 " + std::string(bin ? bin : ".") + "/boxsim --link '" + peer.dir +
                          "/COM1' " + c[0] + " '" + c[1] + "' > '" + peer.dir + "/out.log' 2>&1";
    int status = system(command.c_str());
    ASSERT_TRUE(WIFEXITED(status)) << c[0] << " " << c[1];
    EXPECT_EQ(WEXITSTATUS(status), 2) << c[0] << " " << c[1];
    EXPECT_NE(ReadTextFile(peer.dir + "/out.log").find("usage: boxsim"), std::string::npos) << c[0] << " " << c[1];
  }
}

TEST_F(BoxsimTest, GarbageBeforeAFrameIsDroppedAfterALineGap) {
  Start({});
  PeerSend(peer, {9, 9, 9});
  usleep(400000);
  PeerSend(peer, kReadFrame0);
  EXPECT_EQ(PeerReceive(peer, 128, 2000).size(), 128u);
}

// Waiting for the program's next byte costs nothing: the box sleeps until
// a byte or a stop comes (it woke ten times a second to look for a stop),
// and a stop ends it at once.
TEST_F(BoxsimTest, AnIdleBoxSleepsUntilAByteOrAStop) {
  Start({});
  PeerSend(peer, kReadFrame0);
  EXPECT_EQ(PeerReceive(peer, 128, 2000).size(), 128u);
  long wakeUps = PeerWakeUpsInASecond(peer);
  ASSERT_GE(wakeUps, 0);
  EXPECT_LE(wakeUps, 2);
  EXPECT_EQ(AskPeerToStop(&peer, 2000), 0);
}

}  // namespace
