// A programming job against boxes that lie: after a read that went well
// the box goes silent or leaves a run of ETX on the line; a line that only
// echoes; a line that floods. None of them may get the write reported as
// done: each ends in the link failure window, with the data as it was and
// the job back at the action menu.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <utility>
#include <vector>

#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/temp_dir.h"
#include "persprog/link/tests/scripted_box.h"
#include "persprog/personality/image.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/shell/channel_file.h"
#include "persprog/shell/data_source_menu.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace pt = pc::testing;
using namespace persprog;
using persprog::testing::Bytes;
using persprog::testing::ScriptedBox;

namespace {

constexpr uint8_t kEtx = 0x03;

// Channels 1..16 programmed alike (checksums right), channel 3 erased so
// the read marks it for the write, an option block that is not erased.
Bytes RadioImage() {
  const uint8_t record[6] = {0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00};
  Bytes image(kEepromSize, 0);
  for (int c = 1; c <= kChannelCount; ++c) {
    for (int i = 0; i < 6; ++i) image[6 * (c - 1) + i] = record[i];
    image[0x5F + c] = 0x57;
  }
  for (int i = 12; i < 18; ++i) image[i] = 0xFF;
  image[0x62] = 0xFF;
  image[0x76] = 3;
  image[0x77] = 0x30;
  return image;
}

// What the job holds after the read: channel 3 cleared, the rest as read.
Bytes ImageAfterRead() {
  Bytes image = RadioImage();
  for (int i = 12; i < 18; ++i) image[i] = 0;
  image[0x62] = 0;
  return image;
}

// The setup menu's job as a user runs it: the source, channel editor and
// options menu left at once, the information box, "Write to Eeprom" with
// a serial number, a key for the failure window, then "Exit" at the
// action menu. Without the failure window the key goes to the print
// question instead and the write shows as done.
void PushJobKeys(const std::string& source) {
  pt::PushText(source);
  pt::PushKey("Enter");   // no channel to change
  pt::PushKey("Up");      // options menu: up from row 1 to "Program"
  pt::PushKey("Enter");
  pt::PushKey("Enter");   // file information unchanged
  pt::PushText("W");
  pt::PushText("12");
  pt::PushKey("Enter");   // the serial number
  pt::PushText("x");      // "Any key to continue..."
  pt::PushText("E");      // the action menu: "Exit"
}

class JobLink : public ::testing::Test {
 protected:
  ScriptedBox box;
  void SetUp() override {
    // A read leaves its backup in the current directory.
    ASSERT_TRUE(pt::EnterTempDir(&temp, "persprog-job-link"));
    ASSERT_TRUE(box.Open());
    setenv("COM1", box.SlavePath().c_str(), 1);
    StartMachine();
  }
  // A fresh machine and a fresh run for each job.
  void StartMachine() {
    pt::StartHeadless();
    StartScreenKit();
    ResetSettings();
    setupRecord = DefaultSetupRecord();
    UnpackSetup();
    extendedOptions = OptionLevelExtended();
    ResetImage();
    fileInfo = kNoFileInformation;
    linkFailed = false;
  }
  void TearDown() override {
    pt::StopHeadless();
    box.Close();
    unsetenv("COM1");
    pt::LeaveTempDir(&temp);
  }
  pt::TempDir temp;
  bool AllKeysTakenExactly() {
    if (pt::KeysExhausted()) return false;
    return pc::crt::ReadKey() == 27 && pt::KeysExhausted();
  }
};

struct Peer {
  const char* name;
  const char* source;  // "1" read the radio, "3" start from an empty personality
  bool echo;
  bool flood;
  Bytes afterRead;     // sent behind the image of a read
};

TEST_F(JobLink, NoLyingLineGetsTheWriteReportedAsDone) {
  const Peer peers[] = {
      {"silent after the read", "1", false, false, {}},
      {"a run of ETX after the read", "1", false, false, Bytes(40, kEtx)},
      {"an echo and nothing else", "3", true, false, {}},
      {"a flood", "3", false, true, {}},
  };
  for (const Peer& p : peers) {
    SCOPED_TRACE(p.name);
    box.echo = p.echo;
    box.flood = p.flood;
    Bytes answer = RadioImage();
    answer.insert(answer.end(), p.afterRead.begin(), p.afterRead.end());
    box.answer = [answer](const Bytes& frame) { return frame[0] <= 1 ? answer : Bytes{}; };
    size_t framesBefore = box.Frames().size();
    pt::StopHeadless();
    StartMachine();
    PushJobKeys(p.source);
    DataSourceMenu();
    box.flood = false;
    EXPECT_TRUE(linkFailed);
    EXPECT_FALSE(abortFlag);
    EXPECT_TRUE(AllKeysTakenExactly()) << pt::ScreenDump();
    // The first write frame failed and nothing followed it.
    size_t frames = box.Frames().size() - framesBefore;
    size_t reads = std::string(p.source) == "1" ? 1 : 0;
    EXPECT_EQ(frames, reads + 1);
    // The data is as it was before the write.
    Bytes expected = reads ? ImageAfterRead() : Bytes(kEepromSize, 0);
    if (!reads) {
      for (int i = 0x60; i < 0x80; ++i) expected[i] = 0;  // an empty personality after the unpack
      expected[0x76] = 3;
      expected[0x77] = 0x30;
      expected[0x73] = expected[0x74] = expected[0x75] = 0xFF;
    }
    EXPECT_EQ(Bytes(RawImage.begin(), RawImage.begin() + kEepromSize), expected);
    EXPECT_NE(pt::ScreenRow(4).find("RX Frequency"), std::string::npos) << pt::ScreenDump();
  }
}

int ReadJobMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  StartScreenKit();
  ResetSettings();
  setupRecord = DefaultSetupRecord();
  UnpackSetup();
  extendedOptions = OptionLevelExtended();
  ResetImage();
  DataSourceMenu();
  pc::StopMachine();
  return 0;
}

// After a read the user is told which programmed channels' checksums are
// wrong, closes the box and goes on with the job; a radio whose channels
// are right, erased or unprogrammed shows no box.
TEST_F(JobLink, ReadTellsWhichChannelsHaveAWrongChecksum) {
  struct Case {
    const char* name;
    bool erased;                                 // the radio all FF instead
    std::vector<std::pair<int, uint8_t>> bytes;  // changed in the radio's image
    const char* message;                         // nullptr: no box
  } cases[] = {
      {"every checksum right", false, {}, nullptr},
      {"an erased radio", true, {}, nullptr},
      {"channel 16 wrong", false, {{0x6F, 0x58}}, "Checksum error on channel 16"},
      {"channels 2 and 9 wrong", false, {{0x61, 0x00}, {0x68, 0xFF}}, "Checksum errors on channels 2 9"},
      {"a wrong checksum on an unprogrammed channel", false, {{0x18, 0}, {0x19, 0}, {0x64, 0x11}}, nullptr},
  };
  const char* const kChannelPrompt = "Number of Channel to Change followed by <CR>";
  pt::StopHeadless();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    Bytes image = c.erased ? Bytes(kEepromSize, 0xFF) : RadioImage();
    for (const auto& [at, value] : c.bytes) image[at] = value;
    box.answer = [image](const Bytes& frame) { return frame[0] <= 1 ? image : Bytes{}; };
    pt::RunProgram(ReadJobMain);
    pt::PushText("1");
    if (c.message) {
      ASSERT_TRUE(pt::WaitForText(c.message)) << pt::ScreenDump();
      EXPECT_TRUE(pt::ScreenContains(" Any key to continue.. "));
      EXPECT_FALSE(pt::ScreenContains(kChannelPrompt));
      pt::PushText("x");
    }
    ASSERT_TRUE(pt::WaitForText(kChannelPrompt)) << pt::ScreenDump();
    EXPECT_FALSE(pt::ScreenContains("Checksum")) << pt::ScreenDump();
    if (!c.erased) {
      EXPECT_NE(pt::ScreenRow(5).find("150.000000"), std::string::npos) << pt::ScreenDump();  // the listing as read
    }
    pt::PushKey("Esc");
    int code = -1;
    ASSERT_TRUE(pt::WaitExit(&code));
    EXPECT_EQ(code, 0);
  }
  pt::StartHeadless();
}

}  // namespace
