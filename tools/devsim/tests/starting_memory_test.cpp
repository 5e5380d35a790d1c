// The starting memory scripts/run gives a new devsim, as kaltune's read
// takes it: for each memory size, a check word that agrees in the memory's
// byte order, and after the band is chosen from the image the four
// channels' frequencies, tones and labels as they were made. A message
// file without the band the image needs makes nothing.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "kaltune/data/band_table.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tones.h"
#include "kaltune/link/transfers.h"
#include "kaltune/messages/messages.h"
#include "pc/testing/child_process.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/temp_dir.h"

namespace pt = pc::testing;
using namespace kaltune;

namespace {

// Both the tool and KALTUNE.MSG are looked for here; with BIN_DIR unset that is the current
// directory.
std::string BinDir() {
  const char* dir = getenv("BIN_DIR");
  return dir ? dir : ".";
}

// Checks only that the child could be run. The exit status is left to the caller, because some
// runs are meant to end with 1 or 2. EXPECT rather than ASSERT, since a fatal assertion cannot be
// used in a function that returns a value.
pt::ChildRun MakeMemory(const std::string& messages, const std::string& out, const std::string& size) {
  pt::ChildOptions options;
  options.command = {BinDir() + "/devsim_starting_memory", messages, out, "--size", size};
  pt::ChildRun run;
  std::string error;
  EXPECT_TRUE(pt::RunChild(options, 10000, &run, &error)) << error;
  return run;
}

TEST(StartingMemory, ReadsAsFourChannelsInEveryMemorySize) {
  pt::TempDir dir;
  ASSERT_TRUE(pt::EnterTempDir(&dir, "starting-memory"));
  struct Expected {
    uint8_t label;
    int32_t slot0, slot1;
    int toneA, toneB;
  };
  // A hand-kept copy of the tool's kChannels, in the same order: a channel changed there must be
  // changed here too.
  const Expected expected[] = {{0x01, 150012500, 150012500, kToneOff, kToneOff},
                               {0x02, 152500000, 157100000, 28, 28},
                               {0x03, 155750000, 155750000, 44, kToneOff},
                               {0x10, 160025000, 160625000, 20, 20}};
  for (unsigned size : {128u, 512u, 2048u}) {
    SCOPED_TRACE(size);
    std::string path = dir.path + "/radio" + std::to_string(size) + ".bin";
    pt::ChildRun run = MakeMemory(BinDir() + "/KALTUNE.MSG", path, std::to_string(size));
    ASSERT_EQ(run.status, 0) << run.err;
    std::vector<uint8_t> memory = pt::ReadFileBytes(path);
    // The tool pads the image with zeros up to the memory size, so the file is exactly that long
    // however short the image is.
    ASSERT_EQ(memory.size(), size);

    // What F6 does with the bytes, from the memory on.
    pt::StartHeadless();
    int count = kMessageIndexSize;
    ASSERT_EQ(LoadMessages(BinDir() + "/KALTUNE.MSG", &count), kMessagesLoaded);
    // The globals outlive each pass of the loop. Without this reset, frequencies left by the
    // 128-byte pass could satisfy the checks of the 512-byte one.
    imageState = ImageState{};
    LoadBandTable();
    ResetBandState();
    std::copy(memory.begin(), memory.end(), imageState.image.begin());
    EXPECT_EQ(ChannelCount(), 4);
    EXPECT_EQ(SetCount(), 1) << "the channels share one parameter set";
    // The two bytes over ImageLength() are counted as the tool counts them before it accepts a
    // size: in 128 bytes the image may take 126 at most.
    EXPECT_LE(ImageLength() + 2, static_cast<int>(size));
    // The byte order must be picked by the same comparison the tool makes when it stores the word.
    EXPECT_TRUE(ComputeCheckWord(false, size > static_cast<unsigned>(kLowFirstAbove)));
    // The same three numbers the tool packs the frequencies for, set before BandAfterRead as the
    // tool sets them before packing.
    firmwareFlag = FirmwareFlagOf(2, 31, 1);
    BandAfterRead();
    for (int c = 0; c < 4; ++c) {
      SCOPED_TRACE(c);
      const uint8_t* record = &imageState.image[static_cast<size_t>(ChannelOffset(c))];
      EXPECT_EQ(imageState.frequencies[static_cast<size_t>(c)].slot[0], expected[c].slot0);
      EXPECT_EQ(imageState.frequencies[static_cast<size_t>(c)].slot[1], expected[c].slot1);
      EXPECT_EQ(record[kChLabel], expected[c].label);
      EXPECT_EQ(ToneIndexA(record), expected[c].toneA);
      EXPECT_EQ(ToneIndexB(record), expected[c].toneB);
    }
    CloseMessages();
    pt::StopHeadless();
  }
  pt::LeaveTempDir(&dir);
}

TEST(StartingMemory, NothingIsMadeWithoutItsMessageFileOrWithAWrongSize) {
  pt::TempDir dir;
  ASSERT_TRUE(pt::EnterTempDir(&dir, "starting-memory"));
  std::string out = dir.path + "/radio.bin";
  pt::ChildRun missing = MakeMemory(dir.path + "/no-such.msg", out, "2048");
  EXPECT_EQ(missing.status, 1);
  EXPECT_NE(missing.err.find("cannot read the message file"), std::string::npos) << missing.err;
  // 1000 is none of the three sizes, so the tool stops with its usage text before it opens the
  // message file, hence 2 and not 1.
  pt::ChildRun badSize = MakeMemory(BinDir() + "/KALTUNE.MSG", out, "1000");
  EXPECT_EQ(badSize.status, 2);
  EXPECT_NE(badSize.err.find("usage"), std::string::npos) << badSize.err;
  // Both runs were given this path, so one look covers both failures.
  EXPECT_TRUE(pt::ReadFileBytes(out).empty()) << "no memory file made";
  pt::LeaveTempDir(&dir);
}

}  // namespace
