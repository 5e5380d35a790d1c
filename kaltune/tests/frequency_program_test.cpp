// Channel frequencies in the whole program with the shipped message file:
// typed into fields 60 and 61, saved with F2 in the file coding, gone
// after F4, back after F3; and the band question of a frequency in
// another band, answered both ways.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "kaltune/messages/messages.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "kaltune/tests/program_fixture.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;
using testing::Press;
using testing::Type;

using kaltune::testing::FirstLine;

// Group 4 stands at (43, 12): value column 24 of text row r is screen
// column 70, row 15 + r.
std::string SlotShown(int slot) { return ht::ScreenRow(15 + slot).substr(69, 9); }

class FrequencyProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.tree.Enter();
    ASSERT_TRUE(testing::CopyBuiltMessages(program_.tree.bin + "KALTUNE.MSG"));
    ht::StartHeadless();
    int count = kMessageIndexSize;
    ASSERT_EQ(LoadMessages(program_.tree.bin + "KALTUNE.MSG", &count), kMessagesLoaded);
    title_ = FirstLine(10);
    question_ = FirstLine(132);
    CloseMessages();
    ht::StopHeadless();
    program_.Run();
    ASSERT_TRUE(ht::WaitForText(title_)) << ht::ScreenDump();
    ASSERT_TRUE(ht::WaitIdle());
    Press("PgUp");  // group 4, field 60
  }
  void TearDown() override {
    Press("Alt-X");
    program_.End();
  }
  testing::ProgramTest program_;
  std::string title_, question_;
};

TEST_F(FrequencyProgramTest, SavedInTheFileCodingAndLoadedBack) {
  Type("156.0125");
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SlotShown(0), "156.01250");
  EXPECT_EQ(SlotShown(1), "156.01250") << "an empty slot 1 takes the first frequency";
  Type("151.5");
  Press("Enter");
  Press("F2");
  Type("FREQ.DAT");
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());

  // Band 1 of the shipped table: 6.25 kHz on step choice 00, 21.4 MHz
  // offset; unit 512 in a data file.
  std::vector<uint8_t> file = testing::ReadBytes(program_.tree.work + "FREQ.DAT");
  ASSERT_EQ(file.size(), 62u) << ht::ScreenDump();
  int raw0 = 156012500 / 6250;                // 24962
  int raw1 = (151500000 - 21400000) / 6250;   // 20816
  const int channel = 28 + 18;
  EXPECT_EQ(file[21], raw0 / 512);
  EXPECT_EQ(file[20], raw1 / 512);
  EXPECT_EQ((file[channel + 4] & 0x0F) << 8 | file[channel + 5], raw0 % 512);
  EXPECT_EQ((file[channel + 8] & 0x0F) << 8 | file[channel + 9], raw1 % 512);

  Press("F4");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SlotShown(0), std::string(9, ' '));
  Press("F3");
  Type("FREQ.DAT");
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SlotShown(0), "156.01250") << ht::ScreenDump();
  EXPECT_EQ(SlotShown(1), "151.50000");
}

TEST_F(FrequencyProgramTest, AFrequencyInAnotherBandAsksFirst) {
  Type("156");
  Press("Enter");
  Press("Up");
  Type("80");
  Press("Enter");
  ASSERT_TRUE(ht::WaitForText(question_)) << ht::ScreenDump();
  Type("n");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains(question_));
  EXPECT_EQ(SlotShown(0), "156.00000");
  EXPECT_EQ(SlotShown(1), "156.00000");

  Press("Up");
  Type("80");
  Press("Enter");
  ASSERT_TRUE(ht::WaitForText(question_));
  Type("y");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SlotShown(0), " 80.00000");
  EXPECT_EQ(SlotShown(1), " 80.00000") << "slot 1 of the old band takes the new frequency";
}

// Field 25 (header byte 19 bit 1) in group 1 at (41, 2): text row 6 is
// screen row 11, value column 25 screen column 69.
std::string Field25Shown() { return ht::ScreenRow(11).substr(68, 3); }

// The question says which keys answer it, and a yes clears header byte
// 19 under the screen: the options it holds show their new values.
TEST_F(FrequencyProgramTest, TheBandQuestionNamesItsKeysAndAYesShowsTheClearedOptions) {
  Type("156");
  Press("Enter");
  for (const char* key : {"PgDn", "PgDn", "Down", "Down", "Down", "Down", "Down", "Down", "Right", "Down"}) Press(key);
  ASSERT_TRUE(ht::WaitIdle());
  ASSERT_EQ(Field25Shown(), "On ") << ht::ScreenDump();
  for (const char* key : {"PgDn", "PgDn", "PgDn"}) Press(key);  // field 61
  Type("440");
  Press("Enter");
  ASSERT_TRUE(ht::WaitForText(question_)) << ht::ScreenDump();
  EXPECT_EQ(ht::ScreenRow(25).substr(0, 17), "Y Change the band");
  Type("y");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SlotShown(1), "440.00000");
  EXPECT_EQ(SlotShown(0), "440.00000") << "slot 0 of the old band takes the new frequency";
  EXPECT_EQ(Field25Shown(), "Off") << ht::ScreenDump();
}

}  // namespace
}  // namespace kaltune
