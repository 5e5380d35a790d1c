// The help line on row 25: attribute toggles, the 80-cell cut and the
// stack of help ranges, over a tiny message file.
#include "kaltune/messages/help_line.h"

#include <gtest/gtest.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <map>
#include <string>
#include <vector>

#include "kaltune/messages/messages.h"
#include "pc/testing/headless_harness.h"
#include "pc/video.h"

namespace {

// Writes the index and the texts after it.
void WriteTexts(const std::string& path, const std::map<int, std::string>& texts) {
  size_t indexRecords = (size_t(texts.rbegin()->first) + 1 + 31) / 32;
  std::vector<uint8_t> file(indexRecords * 128, 0);
  for (int n = 1; n <= texts.rbegin()->first; ++n) file[n * 4] = 2;  // no text
  for (const auto& [n, text] : texts) {
    uint32_t offset = uint32_t(file.size());
    file[n * 4] = 0;
    file[n * 4 + 1] = uint8_t(offset);
    file[n * 4 + 2] = uint8_t(offset >> 8);
    file.push_back(0);
    file.push_back(uint8_t(text.size()));
    file.insert(file.end(), text.begin(), text.end());
  }
  file.resize((file.size() + 127) / 128 * 128, 0);
  file[0] = uint8_t(indexRecords);
  file[2] = uint8_t(file.size() / 128);
  std::ofstream(path, std::ios::binary).write(reinterpret_cast<const char*>(file.data()), std::streamsize(file.size()));
}

class HelpLineTest : public ::testing::Test {
 protected:
  void Start(bool monochrome) {
    pc::testing::HeadlessOptions options;
    options.monochrome = monochrome;
    pc::testing::StartHeadless(options);
    std::string path = std::string(P_tmpdir) + "/kt-help-" + std::to_string(getpid()) + ".MSG";
    std::map<int, std::string> texts;
    for (int n = 1; n <= 12; ++n) texts[n] = "line " + std::to_string(n);
    texts[20] = "Press \x10" "F1\x10 for help";
    texts[21] = "\x11" "ab\x10" "cd\x11" "ef\x10" "gh";
    texts[22] = std::string(90, 'v');
    texts[23] = "x\x10";
    texts[24] = std::string(99, 'w') + "\x10\x10\x10";
    texts[80] = "base help one";
    texts[81] = "base help two";
    WriteTexts(path, texts);
    int count = kMessageIndexSize;
    ASSERT_EQ(LoadMessages(path, &count), kMessagesLoaded);
    unlink(path.c_str());
    InitHelpLine(monochrome ? pc::kMonoSegment : pc::kColourSegment);
  }
  void TearDown() override {
    CloseMessages();
    pc::testing::StopHeadless();
  }
  // Row 25 as characters, trailing character-0 cells dropped.
  std::string Shown() {
    std::string row;
    for (int col = 1; col <= 80; ++col) row += char(pc::testing::CharAt(25, col));
    return row.substr(0, row.find_last_not_of('\0') + 1);
  }
};

TEST_F(HelpLineTest, TogglesPickTheAttributes) {
  struct Case {
    bool monochrome;
    int message;
    std::string text;
    std::vector<uint8_t> attrs;  // per shown character
    uint8_t fill;
  };
  const Case cases[] = {
      // Character 16 before and after a word: that word stands out.
      {false, 20, "Press F1 for help", {0x70, 0x70, 0x70, 0x70, 0x70, 0x70, 0x74, 0x74, 0x70, 0x70}, 0x70},
      {true, 20, "Press F1 for help", {0x01, 0x01, 0x01, 0x01, 0x01, 0x01, 0x70, 0x70, 0x01, 0x01}, 0x01},
      // Both toggles: index 2, 3, 1, 0 in turn.
      {false, 21, "abcdefgh", {0x74, 0x74, 0x70, 0x70, 0x74, 0x74, 0x70, 0x70}, 0x70},
      {true, 21, "abcdefgh", {0x00, 0x00, 0x00, 0x00, 0x70, 0x70, 0x01, 0x01}, 0x01},
      // The row is filled in the attribute in force at the end.
      {false, 23, "x", {0x70}, 0x74},
      {true, 23, "x", {0x01}, 0x70},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.message) + (c.monochrome ? " mono" : " colour"));
    Start(c.monochrome);
    ShowHelpLine(c.message);
    EXPECT_EQ(Shown(), c.text);
    for (size_t i = 0; i < c.attrs.size(); ++i) EXPECT_EQ(pc::testing::AttrAt(25, int(i) + 1), c.attrs[i]) << i;
    EXPECT_EQ(pc::testing::CharAt(25, 80), 0);
    EXPECT_EQ(pc::testing::AttrAt(25, 80), c.fill);
    CloseMessages();
    pc::testing::StopHeadless();
  }
  Start(false);
}

TEST_F(HelpLineTest, ShowsAtMostEightyCellsOfTheFirstHundredCharacters) {
  Start(false);
  ShowHelpLine(22);
  EXPECT_EQ(Shown(), std::string(80, 'v'));
  // Toggles past character 100 are not read: the line is not highlighted.
  ShowHelpLine(24);
  EXPECT_EQ(Shown(), std::string(80, 'w'));
  EXPECT_EQ(pc::testing::AttrAt(25, 80), 0x70);
  // Nothing else on the screen is touched.
  EXPECT_EQ(pc::testing::ScreenRow(24), std::string(80, ' '));
  ShowHelpLine(500);
  EXPECT_EQ(Shown(), "");
}

TEST_F(HelpLineTest, ElevenPushesOverwriteTheTopEntry) {
  Start(false);
  for (int n = 1; n <= 11; ++n) PushHelp(n, n);
  EXPECT_EQ(HelpDepth(), 10);
  EXPECT_EQ(Shown(), "line 11");
  PopHelp();
  EXPECT_EQ(Shown(), "line 9");
  EXPECT_EQ(HelpDepth(), 9);
  for (int i = 0; i < 12; ++i) PopHelp();
  EXPECT_EQ(HelpDepth(), 0);
  EXPECT_EQ(Shown(), "") << "the base entry starts all zero";
}

TEST_F(HelpLineTest, TabCyclesThroughTheRange) {
  Start(false);
  ReplaceHelp(80, 81);
  EXPECT_EQ(Shown(), "base help one");
  std::vector<std::string> seen;
  for (int i = 0; i < 3; ++i) {
    CycleHelp();
    seen.push_back(Shown());
  }
  EXPECT_EQ(seen, (std::vector<std::string>{"base help two", "base help one", "base help two"}));

  // A pushed range cycles on its own; popping returns to the base where it was.
  PushHelp(3, 5);
  CycleHelp();
  CycleHelp();
  CycleHelp();
  EXPECT_EQ(Shown(), "line 3");
  PopHelp();
  EXPECT_EQ(Shown(), "base help two");
  EXPECT_EQ(CurrentHelp(), 81);

  PushHelp(7, 7);
  CycleHelp();
  EXPECT_EQ(Shown(), "line 7");
}

TEST_F(HelpLineTest, HelpTopicIsKept) {
  Start(false);
  EXPECT_EQ(HelpTopic(), 0);
  SetHelpTopic(417);
  EXPECT_EQ(HelpTopic(), 417);
  InitHelpLine(pc::kColourSegment);
  EXPECT_EQ(HelpTopic(), 0);
}

}  // namespace
