// Whole transfers against devsim on a pseudo-terminal, on a headless
// machine: a read and a write that round-trip a 2048-byte memory byte for
// byte, the images that do not fit, frequencies that cannot be coded, and
// every fault devsim can play, each of which must end with a failure
// result, its message, and the image in memory as it was.
#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/link/transfers.h"
#include "kaltune/link/tests/transfer_rig.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/notice.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using Bytes = std::vector<uint8_t>;

using testing::NoticeText;

int FailureMessage(int result) { return kMsgPressSpaceOrEsc + result; }

bool SameFrequencies(const std::array<FrequencyPair, 256>& a, const std::array<FrequencyPair, 256>& b) {
  for (size_t i = 0; i < a.size(); ++i)
    if (a[i].slot[0] != b[i].slot[0] || a[i].slot[1] != b[i].slot[1]) return false;
  return true;
}

// The printable start of a message: what the notice window must show.
std::string FirstLine(int message) {
  std::string out;
  for (char c : MessageText(message)) {
    if (c == '\r' || c == '\n') {
      if (out.empty()) continue;
      break;
    }
    out += c;
  }
  return out;
}

// An image of sets parameter sets and channels channels, its bytes counting
// from seed, every channel on 156 MHz and up in band 1 (136-174 MHz).
void MakeImage(int sets, int channels, uint8_t seed) {
  NewImage();
  auto& image = imageState.image;
  for (size_t i = 0; i < image.size(); ++i) image[i] = static_cast<uint8_t>(seed + i * 7);
  image[kHdrSetCount] = static_cast<uint8_t>(sets);  // step choice 00
  image[kHdrChannelCount] = static_cast<uint8_t>(channels);
  for (int c = 0; c < channels; ++c) {
    uint8_t* record = &image[static_cast<size_t>(ChannelOffset(c))];
    record[0] = 0;  // set 0
    imageState.frequencies[static_cast<size_t>(c)] = {{156000000 + c * 12500, 160000000 + c * 25000}};
  }
  for (size_t i = static_cast<size_t>(ImageLength()); i < image.size(); ++i) image[i] = 0;
}

// The image as a device of this firmware holds it: frequencies packed in
// its coding, the date stamped, the check word in the memory's order.
Bytes DeviceMemory(uint16_t memoryBytes) {
  firmwareFlag = true;
  SelectBand(1);
  EXPECT_EQ(PackFrequencies(DeviceCoding()), 0);
  StampDate();
  ComputeCheckWord(true, memoryBytes > 2000);
  Bytes memory(imageState.image.begin(), imageState.image.begin() + ImageLength() + 2);
  memory.resize(memoryBytes, 0);
  return memory;
}

class DevsimTransfer : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!testing::BeginTransferRig()) GTEST_SKIP() << "no compiled message file";
    begun = true;
    ASSERT_TRUE(devsim.Prepare());
  }
  void TearDown() override {
    if (begun) testing::EndTransferRig();
  }
  void StartDevsim(std::vector<std::string> args) { ASSERT_TRUE(devsim.Start(args)) << devsim.Log(); }

  testing::Devsim devsim;
  bool begun = false;
};

TEST_F(DevsimTransfer, ReadAndWriteRoundTripA2048ByteMemory) {
  MakeImage(1, 3, 0x11);
  auto frequencies = imageState.frequencies;
  Bytes memory = DeviceMemory(2048);
  int length = ImageLength();
  uint16_t crc = CheckWordOf(memory.data(), length, imageState.layout);
  EXPECT_EQ(memory[static_cast<size_t>(length)], crc & 0xFF) << "low byte first in a 2048-byte memory";
  EXPECT_EQ(memory[static_cast<size_t>(length) + 1], crc >> 8);
  devsim.SetMemory(memory);
  StartDevsim({"--size", "2048", "--version", "2.31A", "--ident", "BENCH"});

  NewImage();
  imageState.frequencies = {};
  imageState.redrawAllFields = false;
  pc::testing::PushText(" ");
  ReadFromDevice();
  EXPECT_EQ(transfer.result, kTransferOk) << devsim.Log();
  EXPECT_NE(NoticeText().find(FirstLine(kMsgImageRead)), std::string::npos) << NoticeText();
  EXPECT_NE(NoticeText().find("BENCH"), std::string::npos);
  EXPECT_NE(NoticeText().find("2.31A"), std::string::npos);
  EXPECT_NE(NoticeText().find("100%"), std::string::npos);
  EXPECT_EQ(Bytes(imageState.image.begin(), imageState.image.begin() + length + 2),
            Bytes(memory.begin(), memory.begin() + length + 2));
  for (int c = 0; c < 3; ++c) {
    EXPECT_EQ(imageState.frequencies[c].slot[0], frequencies[c].slot[0]) << c;
    EXPECT_EQ(imageState.frequencies[c].slot[1], frequencies[c].slot[1]) << c;
  }
  EXPECT_TRUE(imageState.redrawAllFields);
  EXPECT_EQ(devsim.FramesWith("read space 2 address 2 count 32"), 3);  // 90 bytes: three blocks

  devsim.SetMemory(Bytes(2048, 0));  // devsim keeps its own copy; the file must come back whole
  pc::testing::PushText(" ");
  WriteToDevice();
  EXPECT_EQ(transfer.result, kTransferOk) << devsim.Log();
  EXPECT_NE(NoticeText().find(FirstLine(kMsgImageWritten)), std::string::npos) << NoticeText();
  EXPECT_EQ(devsim.Memory(), memory);
  EXPECT_EQ(devsim.FramesWith("write space 2 address 2 count 32"), 3);
}

TEST_F(DevsimTransfer, ImagesThatDoNotFitAreRefusedBeforeAnythingIsWritten) {
  struct Case {
    int sets, channels;
    const char* size;
    TransferResult result;
  } cases[] = {
      {1, 6, "128", kTransferNoFitSmall},   // 132 bytes
      {1, 34, "512", kTransferNoFit512},    // 522
      {5, 28, "512", kTransferNoFit512},    // exactly 512
      {1, 33, "512", kTransferNoFit512},    // 508: fits
      {1, 145, "2048", kTransferNoFit2048}, // 2078
  };
  cases[3].result = kTransferOk;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.size) + " bytes, " + std::to_string(c.channels) + " channels");
    devsim.SetMemory({});
    StartDevsim({"--size", c.size});
    MakeImage(c.sets, c.channels, 0x20);
    SelectBand(1);
    transfer = TransferState{};
    WriteToDevice();
    EXPECT_EQ(transfer.result, c.result);
    int message = c.result == kTransferOk ? kMsgImageWritten : FailureMessage(c.result);
    EXPECT_NE(NoticeText().find(FirstLine(message)), std::string::npos) << NoticeText();
    EXPECT_EQ(devsim.FramesWith("write space 2 address 2 count 32") > 0, c.result == kTransferOk);
  }
}

TEST_F(DevsimTransfer, FrequenciesThatCannotBeCodedWriteNothing) {
  StartDevsim({"--size", "2048"});
  MakeImage(1, 2, 0x30);
  imageState.frequencies[0] = {{136000000, 136000000}};
  imageState.frequencies[1] = {{174000000, 174000000}};  // 6080 steps apart: no 12-bit offset holds it
  SelectBand(1);
  Bytes before(imageState.image.begin(), imageState.image.end());
  WriteToDevice();
  EXPECT_EQ(transfer.result, kTransferBadFrequencies);
  EXPECT_NE(NoticeText().find(FirstLine(FailureMessage(kTransferBadFrequencies))), std::string::npos)
      << NoticeText();
  EXPECT_EQ(devsim.FramesWith("space 2 address 1 "), 0) << devsim.Log();
  EXPECT_EQ(devsim.FramesWith("space 2 address 2 "), 0);
  EXPECT_EQ(Bytes(imageState.image.begin(), imageState.image.end()), before);
  EXPECT_EQ(devsim.Memory(), Bytes(2048, 0));
}

// Every fault devsim plays ends with result 1 and message 141, except a
// single lost byte, which the link reads again; a read that does not go
// through leaves the image and the frequency table as they were.
TEST_F(DevsimTransfer, FaultsEndCleanlyWithTheImageIntact) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
    TransferResult result;
    const char* logShows;  // the fault happened
  } cases[] = {
      {"silent", {"--silent"}, kTransferLinkFailed, "no answer"},
      {"wrong acknowledge", {"--wrong-ack"}, kTransferLinkFailed, "-> ack 15"},
      {"refusal 17 from the start", {"--refuse", "17"}, kTransferLinkFailed, "refused 11"},
      {"block data read refused", {"--refuse", "2", "--refuse-after", "9"}, kTransferLinkFailed,
       "read space 2 address 2 count 32 -> refused"},
      {"second block number refused", {"--refuse", "1", "--refuse-after", "10"}, kTransferLinkFailed,
       "write space 2 address 1 count 1 -> refused"},
      {"never done", {"--never-done"}, kTransferLinkFailed, "space 2 address 0 count 2"},
      {"too slow for the size report", {"--busy-polls", "17"}, kTransferLinkFailed, "space 2 address 0 count 2"},
      // Identity 7 + 7 and text 2 bytes (0-15), size status 16-17, the
      // first block's status 18-19, its data from 20.
      {"one lost data byte of a block", {"--drop-byte", "25"}, kTransferOk, "data byte 25 dropped"},
      {"a block byte lost three times", {"--drop-byte", "25,26,27"}, kTransferLinkFailed, "data byte 27 dropped"},
  };
  MakeImage(1, 2, 0x40);
  Bytes memory = DeviceMemory(512);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    devsim.SetMemory(memory);
    std::vector<std::string> options = {"--size", "512", "--ident", "AB"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    StartDevsim(options);
    MakeImage(1, 1, 0x55);  // the image in memory: one channel, other bytes
    auto imageBefore = imageState.image;
    auto frequenciesBefore = imageState.frequencies;
    transfer = TransferState{};
    ReadFromDevice();
    EXPECT_EQ(transfer.result, c.result) << devsim.Log();
    EXPECT_NE(devsim.Log().find(c.logShows), std::string::npos) << devsim.Log();
    if (c.result == kTransferOk) {
      EXPECT_EQ(Bytes(imageState.image.begin(), imageState.image.begin() + 62 + 14),
                Bytes(memory.begin(), memory.begin() + 62 + 14));
      continue;
    }
    EXPECT_NE(NoticeText().find(FirstLine(FailureMessage(c.result))), std::string::npos) << NoticeText();
    EXPECT_TRUE(imageState.image == imageBefore);
    EXPECT_TRUE(SameFrequencies(imageState.frequencies, frequenciesBefore));
  }
}

TEST_F(DevsimTransfer, AFailedWriteStopsAtTheBlockAndLeavesTheMemory) {
  struct Case {
    const char* name;
    std::vector<std::string> options;
  } cases[] = {
      {"block data write refused", {"--refuse", "1", "--refuse-after", "7"}},
      {"second block number refused", {"--refuse", "2", "--refuse-after", "10"}},
      {"second block's data refused", {"--refuse", "3", "--refuse-after", "11"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    devsim.SetMemory(Bytes(128, 0xA5));
    std::vector<std::string> options = {"--size", "128", "--ident", "AB"};
    options.insert(options.end(), c.options.begin(), c.options.end());
    StartDevsim(options);
    MakeImage(1, 1, 0x66);
    SelectBand(1);
    transfer = TransferState{};
    WriteToDevice();
    EXPECT_EQ(transfer.result, kTransferLinkFailed) << devsim.Log();
    EXPECT_NE(NoticeText().find(FirstLine(FailureMessage(kTransferLinkFailed))), std::string::npos);
    Bytes after = devsim.Memory();
    ASSERT_EQ(after.size(), 128u);
    EXPECT_EQ(Bytes(after.begin() + 32, after.end()), Bytes(96, 0xA5)) << "nothing after the failed block";
  }
}

}  // namespace
}  // namespace kaltune
