#include "kaltune/shell/command_keys.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kaltune/data/radio_image.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/shell_hooks.h"
#include "kaltune/shell/startup.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;

// A header byte the editor changes in the working header (field 20).
constexpr int kEditedHeaderByte = 10;

// What the connected units were asked to do, in order.
std::vector<std::string> calls;

void Record(const std::string& call) { calls.push_back(call); }

// Starts from an empty table, so a hook not named here, such as clearTransferResult, stays
// unconnected until a test sets it.
void InstallRecordingHooks() {
  shellHooks = ShellHooks{};
  shellHooks.moveField = [](int delta) { Record("field " + std::to_string(delta)); };
  shellHooks.moveGroup = [](int delta) { Record("group " + std::to_string(delta)); };
  shellHooks.setMarkingMode = [](bool on) { Record(on ? "marking on" : "marking off"); };
  shellHooks.setAllMarks = [](bool on) { Record(on ? "mark all" : "clear all"); };
  shellHooks.toggleMark = [] { Record("toggle"); };
  // The result 0 stands for frequencies that could be coded, so F2 goes on to the save hook; the
  // last test returns 1 to stop it there.
  shellHooks.packFrequencies = [](int coding) -> uint16_t {
    Record("pack " + std::to_string(coding));
    return 0;
  };
  shellHooks.saveFileDialog = [] { Record("save"); };
  shellHooks.loadCommand = [] { Record("load"); };
  // The device commands see the image as the store left it.
  shellHooks.writeToDevice = [] { Record("write H10=" + std::to_string(imageState.image[kEditedHeaderByte])); };
  // Plays a device that holds two channels and leaves channel 1 current, so a command that goes
  // back to channel 0 afterwards can be seen to do so.
  shellHooks.readFromDevice = [] {
    Record("read");
    imageState.image[kHdrChannelCount] = 2;
    imageState.currentChannel = 1;
  };
  shellHooks.channelList = [] { Record("channel list"); };
  shellHooks.printReport = [] { Record("print"); };
}

class CommandKeysTest : public ::testing::Test {
 protected:
  // The tree must be entered first, since the message file is written into it and the headless
  // machine takes its options from it.
  void SetUp() override {
    tree_.Enter();
    testing::WriteShortMessages(tree_.bin + "KALTUNE.MSG",
                                {{11, "Notice"}, {kSetPoolFullMessage, "Channel not stored: set pool full"}});
    ht::StartHeadless(tree_.Options());
    StartUnits();
    ASSERT_TRUE(Startup());
    // Comes after StartUnits and Startup, so the table holds just these stubs when a test begins,
    // whatever those two calls put there.
    InstallRecordingHooks();
    calls.clear();
    exitMode = kRunning;
    markingMode = false;
  }
  void TearDown() override {
    shellHooks = ShellHooks{};
    markingMode = false;
    ht::StopHeadless();
    CloseMessages();
    tree_.Leave();
  }
  testing::ProgramTree tree_;
};

TEST_F(CommandKeysTest, NavigationKeysMoveTheEditorCursor) {
  struct Case {
    uint8_t key;
    const char* call;
  } cases[] = {
      {kKeyEnter, "field 1"},   {kKeyDown, "field 1"},  {kKeyUp, "field -1"},  {kKeyHome, "field -300"},
      {kKeyEnd, "field 300"},   {kKeyPgUp, "group -1"}, {kKeyPgDn, "group 1"},
  };
  // Home and End are expected as moves of 300 fields, handed on as they are; keeping the cursor
  // within the fields is left to the hook.
  for (const Case& c : cases) {
    calls.clear();
    CommandKey(c.key);
    EXPECT_EQ(calls, std::vector<std::string>{c.call}) << int(c.key);
    EXPECT_EQ(exitMode, kRunning);
  }
}

TEST_F(CommandKeysTest, UnboundKeysDoNothingButClearTheTransferResult) {
  // Static, so the hook can count without capturing a local; the assignment below resets it if the
  // test is repeated in one process.
  static int cleared = 0;
  cleared = 0;
  shellHooks.clearTransferResult = [] { ++cleared; };
  for (uint8_t key : {uint8_t{'a'}, uint8_t{' '}, kKeyLeft, kKeyRight, uint8_t{128 + 0x52}, uint8_t{0}}) {
    CommandKey(key);
    EXPECT_TRUE(calls.empty()) << int(key);
  }
  EXPECT_EQ(exitMode, kRunning);
  EXPECT_EQ(cleared, 6);
}

TEST_F(CommandKeysTest, EscAsksToLeaveAndAltXLeaves) {
  CommandKey(kKeyEsc);
  EXPECT_EQ(exitMode, kExitAsked);
  // Set back by hand, so the second expectation can only be met by Alt-X itself.
  exitMode = kRunning;
  CommandKey(kKeyAltX);
  EXPECT_EQ(exitMode, kLeaveNow);
  EXPECT_TRUE(calls.empty());
}

TEST_F(CommandKeysTest, F4OutsideMarkingModeDiscardsTheData) {
  // A non-zero fill makes leftover bytes visible. The counts are then set to real values, because
  // 0x55 would claim 85 sets and 85 channels.
  imageState.image.fill(0x55);
  imageState.image[kHdrSetCount] = 2;
  imageState.image[kHdrChannelCount] = 3;
  imageState.currentChannel = 2;
  imageState.redrawAllFields = false;
  CommandKey(kKeyF4);
  EXPECT_TRUE(calls.empty());
  EXPECT_EQ(ChannelCount(), 1);
  EXPECT_EQ(SetCount(), 1);
  EXPECT_EQ(imageState.currentChannel, 0);
  // One set and one channel take 28 + 18 + 14 = 60 bytes, so byte 100 lies past the records and
  // shows that the rest of the array is cleared too.
  EXPECT_EQ(imageState.image[100], 0);
  EXPECT_TRUE(imageState.redrawAllFields);
}

// Outside marking mode the same three keys discard the data, write to the device and read from it,
// so the flag has to be looked at before any of that. The unchanged image shows that none of it
// happened.
TEST_F(CommandKeysTest, InMarkingModeF4ToF6OnlyChangeMarks) {
  markingMode = true;
  imageState.image[kHdrChannelCount] = 3;
  std::array<uint8_t, kImageBytes> before = imageState.image;
  for (uint8_t key : {kKeyF4, kKeyF5, kKeyF6}) CommandKey(key);
  EXPECT_EQ(calls, (std::vector<std::string>{"mark all", "clear all", "toggle"}));
  EXPECT_EQ(imageState.image, before);
}

TEST_F(CommandKeysTest, F9SwitchesMarkingModeOver) {
  // The stub records the call but leaves markingMode alone, so the flag is set by hand before the
  // second press.
  CommandKey(kKeyF9);
  markingMode = true;  // as the editor's setMarkingMode would leave it
  CommandKey(kKeyF9);
  EXPECT_EQ(calls, (std::vector<std::string>{"marking on", "marking off"}));
}

// The commands that work on the whole image commit the working copies
// first; an edited header byte in the image shows that the store ran
// before them.
TEST_F(CommandKeysTest, DataCommandsStoreTheCurrentChannelFirst) {
  struct Case {
    uint8_t key;
    std::vector<std::string> calls;
  } cases[] = {
      {kKeyF2, {"pack 0", "save"}},
      {kKeyF3, {"load"}},
      {kKeyF5, {"write H10=4"}},
      {kKeyF6, {"read"}},
      {kKeyF7, {"channel list"}},
      {kKeyF8, {"print"}},
  };
  for (const Case& c : cases) {
    // A fresh image per key takes the edited header byte back out, so "write H10=4" cannot come
    // from the store of an earlier case.
    NewImage();
    imageState.workHeader[kEditedHeaderByte] = 4;  // reaches the image only through StoreChannel
    calls.clear();
    CommandKey(c.key);
    EXPECT_EQ(calls, c.calls) << int(c.key);
  }
}

TEST_F(CommandKeysTest, DeviceCommandsReloadTheWorkingCopies) {
  NewImage();
  imageState.workChannel[kChLabel] = 0x42;
  CommandKey(kKeyF5);
  EXPECT_EQ(imageState.workChannel[kChLabel], 0x42);  // stored, then loaded back

  // After a read the first channel is the current one.
  CommandKey(kKeyF6);
  // The stub left channel 1 current, so 0 here is the command's own doing. channelShown counts
  // from one, hence 1 for channel 0.
  EXPECT_EQ(imageState.currentChannel, 0);
  EXPECT_EQ(imageState.channelShown, 1);
  // The stub does not touch the channel records, so this is the label F5 stored, loaded again from
  // the image.
  EXPECT_EQ(imageState.workChannel[kChLabel], 0x42);
}

// A write stamps today's date into the header: the editor redraws, so
// the date field shows the date the working header now holds.
TEST_F(CommandKeysTest, AWriteShowsTheDateItStamped) {
  NewImage();
  imageState.redrawAllFields = false;
  shellHooks.writeToDevice = [] { StampDate(); };
  CommandKey(kKeyF5);
  EXPECT_NE(imageState.workHeader[kHdrDateStamp] | imageState.workHeader[kHdrDateStamp + 1], 0);
  EXPECT_TRUE(imageState.redrawAllFields);
}

// A device whose memory holds no channels (a blank radio): its header is
// what the editor shows and what a later save writes, not the last one.
TEST_F(CommandKeysTest, AReadWithoutChannelsStillTakesTheReadHeader) {
  NewImage();
  // This edit is stored before the read and then overwritten by it; 0x11 turning up later would
  // mean the old working header had survived.
  imageState.workHeader[kEditedHeaderByte] = 0x11;
  shellHooks.readFromDevice = [] {
    Record("read");
    // Clearing the image also makes the channel count 0, so there is no channel record to load
    // after the read.
    imageState.image.fill(0);
    imageState.image[kEditedHeaderByte] = 0x33;
  };
  CommandKey(kKeyF6);
  EXPECT_EQ(imageState.currentChannel, 0);
  EXPECT_EQ(imageState.workHeader[kEditedHeaderByte], 0x33);
  // F2 stores the working copies again. The header byte stays 0x33 only if the working header was
  // taken from the image after the read, even with no channel to load.
  CommandKey(kKeyF2);
  EXPECT_EQ(calls, (std::vector<std::string>{"read", "pack 0", "save"}));
  EXPECT_EQ(imageState.image[kEditedHeaderByte], 0x33);
  EXPECT_EQ(ChannelCount(), 0);
}

TEST_F(CommandKeysTest, CommandsOfUnitsNotConnectedDoNothing) {
  // Undoes the stubs of SetUp. A key whose hook is empty must return before it stores anything, so
  // the edited byte stays 0 in the image.
  shellHooks = ShellHooks{};
  NewImage();
  imageState.workHeader[kEditedHeaderByte] = 4;
  for (uint8_t key : {kKeyF2, kKeyF3, kKeyF5, kKeyF6, kKeyF7, kKeyF8, kKeyF9, kKeyUp, kKeyPgDn})
    CommandKey(key);
  EXPECT_EQ(imageState.image[kEditedHeaderByte], 0);  // nothing was stored
  EXPECT_EQ(exitMode, kRunning);
}

// Channel i gets a set of its own, up to the 63 sets the count field can
// name; the last channel shares set 0.
void FillSetPool() {
  NewImage();
  constexpr int kChannels = kMaxSets + 1;
  imageState.workHeader[kHdrChannelCount] = kChannels;
  imageState.image[kHdrChannelCount] = kChannels;
  for (int i = 0; i < kChannels; ++i) {
    imageState.workSet.fill(0);
    imageState.workSet[0] = static_cast<uint8_t>(i < kMaxSets ? i : 0);
    ASSERT_EQ(StoreChannel(i), StoreResult::ok) << i;
  }
  ASSERT_EQ(SetCount(), kMaxSets);
  LoadChannel(kMaxSets);
  imageState.currentChannel = kMaxSets;
}

// Cells are pairs of character and attribute, so every second byte is taken. The rows are joined
// with whatever lies between them, so a text is found only if the window shows it on one row.
bool NoticeWindowHolds(std::string_view text) {
  const std::vector<uint8_t>& cells = noticeWindow->cells;
  std::string characters;
  for (size_t i = 0; i < cells.size(); i += 2) characters += static_cast<char>(cells[i]);
  return characters.find(text) != std::string::npos;
}

// A full pool is kept, saved, written, read over and printed as it is.
TEST_F(CommandKeysTest, AFullPoolRunsEveryCommand) {
  for (uint8_t key : {kKeyF2, kKeyF5, kKeyF6, kKeyF8}) {
    FillSetPool();
    calls.clear();
    CommandKey(key);
    EXPECT_FALSE(calls.empty()) << int(key);
    EXPECT_FALSE(NoticeWindowHolds("Channel not stored: set pool full")) << int(key);
  }
}

TEST_F(CommandKeysTest, AChannelThatDoesNotFitIsReportedAndTheCommandDoesNotRun) {
  for (uint8_t key : {kKeyF2, kKeyF5, kKeyF6, kKeyF8}) {
    FillSetPool();
    imageState.workSet[0] = 200;  // would be the 64th set
    std::array<uint8_t, kImageBytes> before = imageState.image;
    calls.clear();
    ht::PushKey("Enter");  // for the notice
    CommandKey(key);
    EXPECT_TRUE(calls.empty()) << int(key);
    EXPECT_EQ(imageState.image, before) << int(key);
    EXPECT_EQ(imageState.workSet[0], 200) << "the edit is kept, key " << int(key);
    EXPECT_TRUE(NoticeWindowHolds("Channel not stored: set pool full")) << int(key);
    EXPECT_FALSE(NoticeOpen());
    EXPECT_FALSE(ht::KeysExhausted()) << "the notice waited for its key, key " << int(key);
  }
}

}  // namespace
}  // namespace kaltune

namespace kaltune {
namespace {

// A non-zero result from the pack hook must end the command before the save hook, so the list
// stops at "pack 0". The notice has to be closed again by the time CommandKey returns.
TEST_F(CommandKeysTest, F2SavesNothingWhenTheFrequenciesCannotBeCoded) {
  shellHooks.packFrequencies = [](int coding) -> uint16_t {
    Record("pack " + std::to_string(coding));
    return 1;  // a spread too wide for the offsets
  };
  pc::testing::PushKey("Enter");  // the notice waits for a key
  CommandKey(kKeyF2);
  EXPECT_EQ(calls, (std::vector<std::string>{"pack 0"}));
  EXPECT_TRUE(pc::testing::KeysExhausted() == false) << "the notice took the key";
  EXPECT_FALSE(noticeWindow->shown);
}

}  // namespace
}  // namespace kaltune
