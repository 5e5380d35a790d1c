// The main screen as the editor draws it: a redraw pass over an image in
// which every field holds a value, compared cell by cell (characters and
// attributes) with a checked-in screen.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <map>
#include <string>

#include "kaltune/data/channel_list.h"
#include "kaltune/data/editor_modes.h"
#include "kaltune/data/parameter_editor.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tests/editor_fixture.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/shell/shell_hooks.h"
#include "kaltune/shell/startup.h"
#include "kaltune/tests/program_fixture.h"
#include "kaltune/tests/screen_golden.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;

// A header, one parameter set and two channels with every field of the
// editor set to a value of its own (set pool count 1, channel count 2).
constexpr std::array<uint8_t, 28> kHeader = {
    0x65, 0x18,  // 05-Mar-92
    0xD2, 0x04,  // customer number 1234
    120,         // field 5
    0xAD,        // field 13: 13 (26 s); field 33: 5
    0x41,        // one set, step choice 01
    2,           // two channels
    0xD9,        // field 11: 9; fields 6, 7, 8, 9: 1, 0, 1, 1
    200,         // field 18: 500 ms
    25, 50, 75,  // fields 20, 21, 22
    30,          // field 12
    5, 15,       // fields 23, 24
    3,           // start-up channel 4
    60, 90,      // fields 14, 15
    0xDA,        // bit 0 clear; fields 25, 10, 4, 27, 16, 17, 26: 1, 0, 1, 1, 0, 1, 1
    0x80, 0x80,  // base bytes
    0x62,        // field 34: 2; field 19: 6 (300 ms)
    0x57,        // field 36: 7; field 35: 5
    44, 33,      // fields 28, 29
    0xE4,        // field 30: 100; field 32: 1
    77,          // field 31
};
constexpr std::array<uint8_t, 18> kSet = {
    10, 20, 30, 40, 12, 14,  // fields 37, 41, 38, 42, 39, 43
    0x98, 0x76, 0x5B,        // code 46 98765; field 49: 3; field 57: 1
    0xB6,                    // fields 52, 51, 53, 54: 2, 1, 3, 2
    0x12, 0x34, 0x54,        // code 45 12345; field 48: 4; field 55: 0
    0x97,                    // field 40: 7; field 44: 9
    0xF0, 0x00, 0xFE,        // code 47 OFF; field 50: 6; field 56: 1
    0xA5,                    // field 58: 5; field 59: 20 (1000 ms)
};
constexpr std::array<uint8_t, 14> kChannel = {
    0x02,              // set 0; field 67: 2
    0x42,              // label 42
    0x10, 0x20, 0x30,  // code 62 10203
    0x00,
    0xAB, 0xCD, 0xE0,  // code 63 ABCDE
    0x00,
    0x55, 0x66, 0x7F,  // code 64 55667; tone A 63
    0xEE,              // tone B 46
};

void FillImage() {
  NewImage();
  std::memcpy(&imageState.image[0], kHeader.data(), kHeader.size());
  std::memcpy(&imageState.image[28], kSet.data(), kSet.size());
  for (int channel = 0; channel < 2; ++channel) {
    std::memcpy(&imageState.image[ChannelOffset(channel)], kChannel.data(), kChannel.size());
    imageState.frequencies[static_cast<size_t>(channel)] = FrequencyPair{{156000000, 160600000}};
  }
  imageState.image[ChannelOffset(1) + kChLabel] = 0x43;
  LoadChannel(0);
}

std::string captured;

// The first key the editor hands over comes right after the redraw pass
// (field 0 takes none): take the screen then, and leave.
void CaptureAndLeave(uint8_t) {
  if (captured.empty()) captured = testing::GoldenOfScreen();
  exitMode = kLeaveNow;
}

class EditorScreenTest : public ::testing::Test {
 protected:
  void SetUp() override {
    tree_.Enter();
    std::map<int, std::string> texts = testing::ProgramTexts();
    for (const auto& [number, text] : testing::EditorTexts().shortTexts) texts.insert({number, text});
    testing::WriteShortMessages(tree_.bin + "KALTUNE.MSG", texts);
    ht::StartHeadless(tree_.Options());
    StartUnits();
    ASSERT_TRUE(Startup());
    shellHooks = ShellHooks{};
    shellHooks.parameterEditor = ParameterEditor;
    fieldKeyDispatcher = CaptureAndLeave;
    captured.clear();
  }
  void TearDown() override {
    shellHooks = ShellHooks{};
    fieldKeyDispatcher = nullptr;
    ht::StopHeadless();
    CloseMessages();
    tree_.Leave();
  }
  testing::ProgramTree tree_;
};

TEST_F(EditorScreenTest, ARedrawPassShowsEveryFieldOfTheImage) {
  FillImage();
  MainScreen();
  ASSERT_FALSE(captured.empty());
  EXPECT_TRUE(testing::MatchesGolden("editor_redraw.screen", captured)) << captured;
}

// Unmarked fields are drawn in the list colour, marked ones in the field
// colour: the same pass with half the marks cleared.
TEST_F(EditorScreenTest, TheMarksShowInTheRedrawPass) {
  FillImage();
  for (int field = 1; field < kFieldCount; field += 2) FlipMark(field);
  MainScreen();
  ASSERT_FALSE(captured.empty());
  EXPECT_TRUE(testing::MatchesGolden("editor_redraw_marks.screen", captured)) << captured;
}

}  // namespace
}  // namespace kaltune
