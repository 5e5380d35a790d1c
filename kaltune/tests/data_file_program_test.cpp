// F2 and F3 as a user meets them, headless: a name typed for F3 loads the
// file and is in KALTUNE.CFG after the way out; F2 saves the image as a
// data file of L + 2 bytes; F3 with the picker takes the file chosen.
#include <gtest/gtest.h>

#include <cstdlib>
#include <map>
#include <string>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "kaltune/tests/program_fixture.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;
using testing::Press;
using testing::Type;

// An image whose frequencies lie in the band table's VHF band, so that a
// load and a save (which packs them again) give the same bytes.
std::string Fixture() { return std::string(TEST_SOURCE_DIR) + "/kaltune/print/tests/fixtures/report_two_sets.dat"; }

// The fixture's start-up channel reads "Save"; the editor then holds
// header byte 16 at 1 (a byte outside the check word). Everything else
// comes back as the file had it.
std::vector<uint8_t> AsTheEditorKeepsIt(std::vector<uint8_t> image) {
  image[16] = 1;
  return image;
}

class DataFileProgramTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.Begin();
    std::map<int, std::string> texts = testing::ProgramTexts();
    texts[350] = "66000000;88000000;10700000;20000;12500;25000";
    texts[351] = "136000000;174000000;21400000;6250;5000;6250";
    texts[87] = "No channel here";
    testing::WriteShortMessages(program_.tree.bin + "KALTUNE.MSG", texts);
  }
  void TearDown() override {
    program_.End();
    unsetenv("LPT2");
  }
  // Starts the program and loads the data file of that name with F3.
  void RunAndLoad(const std::string& name, const std::vector<uint8_t>& image) {
    testing::WriteBytes(program_.tree.work + name, image);
    program_.Run();
    ASSERT_TRUE(program_.WaitForMainScreen());
    Press("F3");
    ASSERT_TRUE(ht::WaitForText("File name"));
    Type(name);
    Press("Enter");
    ASSERT_TRUE(ht::WaitIdle());
  }
  testing::ProgramTest program_;
};

TEST_F(DataFileProgramTest, TypedNameLoadsAndIsRememberedAcrossRuns) {
  testing::WriteBytes(program_.tree.work + "RADIO7.DAT", testing::ReadBytes(Fixture()));
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F3");
  ASSERT_TRUE(ht::WaitForText("File name"));
  Type("radio7.dat");
  Press("Enter");
  ht::WaitIdle();
  EXPECT_FALSE(ht::ScreenContains("File name")) << "the dialog closed";

  // F2 offers the remembered name; a new one saves the loaded image.
  Press("F2");
  ASSERT_TRUE(ht::WaitForText("RADIO7.DAT"));
  Type("COPY.DAT");
  Press("Enter");
  ht::WaitIdle();
  EXPECT_EQ(testing::ReadBytes(program_.tree.work + "COPY.DAT"), AsTheEditorKeepsIt(testing::ReadBytes(Fixture())))
      << "the file loaded is the file saved: L + 2 bytes, the check word high byte first";

  Press("Alt-X");
  int code = -1;
  ASSERT_TRUE(program_.Exit(&code));
  std::vector<uint8_t> cfg = program_.ConfigFile();
  ASSERT_EQ(cfg.size(), static_cast<size_t>(kConfigFileBytes));
  EXPECT_EQ(std::string(cfg.begin() + kCfgDataMask + 1, cfg.begin() + kCfgDataMask + 1 + cfg[kCfgDataMask]),
            "RADIO7.DAT")
      << "the load's name, not the save's, is the configuration's mask";
}

TEST_F(DataFileProgramTest, PickerChoosesTheFileToLoad) {
  std::vector<uint8_t> image = testing::ReadBytes(Fixture());
  testing::WriteBytes(program_.tree.work + "A.DAT", {1, 2, 3});  // too short: refused if it were chosen
  testing::WriteBytes(program_.tree.work + "B.DAT", image);
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F3");
  ASSERT_TRUE(ht::WaitForText("File name"));
  Press("F3");
  ASSERT_TRUE(ht::WaitForText("File list"));
  EXPECT_TRUE(ht::ScreenContains(" A.DAT          B.DAT"));
  Press("Right");
  Press("Enter");
  ht::WaitIdle();
  EXPECT_FALSE(ht::ScreenContains("File list"));
  Press("F2");
  ASSERT_TRUE(ht::WaitForText("B.DAT"));
  Type("C.DAT");
  Press("Enter");
  ht::WaitIdle();
  EXPECT_EQ(testing::ReadBytes(program_.tree.work + "C.DAT"), AsTheEditorKeepsIt(image));
  Press("Alt-X");
}

// Group 4 stands at (43, 12): its title's channel number at screen row
// 13, columns 76-78; the label (text row 8, column 24) at row 23.
std::string ChannelInTitle() { return ht::ScreenRow(13).substr(75, 3); }
std::string LabelShown() { return ht::ScreenRow(23).substr(69, 2); }

// An F3 that loads nothing still takes the editor back to channel 1: the
// screen shows channel 1, so that what is typed next lands where it shows.
TEST_F(DataFileProgramTest, AnF3ThatLoadsNothingShowsChannelOne) {
  ASSERT_NO_FATAL_FAILURE(RunAndLoad("RADIO7.DAT", testing::ReadBytes(Fixture())));
  EXPECT_EQ(LabelShown(), "D8") << "channel 1 of the file";
  struct Case {
    const char* how;
    std::vector<std::string> keys;
  } cases[] = {
      {"cancelled", {"F3", "Esc"}},
      {"a file that is not there", {"F3", "\"NONE.DAT", "Enter", "Enter"}},
  };
  for (const Case& c : cases) {
    for (const char* key : {"F7", "Down", "Enter"}) Press(key);
    ASSERT_TRUE(ht::WaitIdle());
    ASSERT_EQ(ChannelInTitle(), "  2") << c.how << "\n" << ht::ScreenDump();
    ASSERT_EQ(LabelShown(), " D") << c.how;
    for (const std::string& key : c.keys) {
      if (key[0] == '"') Type(key.substr(1));
      else Press(key.c_str());
    }
    ASSERT_TRUE(ht::WaitIdle());
    EXPECT_EQ(ChannelInTitle(), "  1") << c.how << "\n" << ht::ScreenDump();
    EXPECT_EQ(LabelShown(), "D8") << c.how;
  }
  Press("Alt-X");
}

// The report loads every channel of the image in turn; the editor stays
// on the channel it shows, so that what is typed after F8 lands there and
// not in the image's last channel.
TEST_F(DataFileProgramTest, AReportLeavesTheEditorOnItsChannel) {
  std::string printer = program_.tree.root + "/printer.out";
  setenv("LPT2", printer.c_str(), 1);
  ASSERT_NO_FATAL_FAILURE(RunAndLoad("RADIO7.DAT", testing::ReadBytes(Fixture())));
  for (const char* key : {"F7", "Down", "Enter"}) Press(key);
  ASSERT_TRUE(ht::WaitIdle());
  ASSERT_EQ(ChannelInTitle(), "  2");
  Press("F8");
  ASSERT_TRUE(ht::WaitIdle());
  // The list opens on the editor's channel; Enter takes it back.
  for (const char* key : {"F7", "Enter"}) Press(key);
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(ChannelInTitle(), "  2") << ht::ScreenDump();
  EXPECT_EQ(LabelShown(), " D");
  Press("Alt-X");
}

// Group 4, field 60 or 61 (slot 0 or 1): value column 24 of text row r is
// screen column 70, row 15 + r.
std::string SlotShown(int slot) { return ht::ScreenRow(15 + slot).substr(69, 9); }

// Data without channels, as a blank radio's memory gives: the channel
// fields show nothing and take nothing (a store would drop it), the help
// line says why; F7 adds the first channel, which then takes the entry
// and is saved.
TEST_F(DataFileProgramTest, DataWithoutChannelsTakeNoChannelInputUntilF7AddsOne) {
  std::vector<uint8_t> image(28 + 18 + 2, 0);
  image[kHdrSetCount] = 1;
  image[kHdrBaseSlot0] = image[kHdrBaseSlot1] = 0x80;
  uint16_t check = CheckWordOf(image.data(), 46, ImageLayout{});
  image[46] = static_cast<uint8_t>(check >> 8);
  image[47] = static_cast<uint8_t>(check & 0xFF);
  ASSERT_NO_FATAL_FAILURE(RunAndLoad("BLANK.DAT", image));
  Press("PgUp");  // group 4, field 60
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(ht::ScreenRow(25).substr(0, 15), "No channel here") << ht::ScreenDump();
  Type("156");
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SlotShown(0), std::string(9, ' ')) << ht::ScreenDump();
  EXPECT_EQ(SlotShown(1), std::string(9, ' '));
  EXPECT_EQ(ChannelInTitle(), "   ");

  Press("F7");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_NE(ht::ScreenRow(13).find("  1 \xB3  1 \xB3 00 \xB3 N/A"), std::string::npos) << ht::ScreenDump();
  Press("Enter");  // the editor goes on at field 61, now channel 1's
  Type("156");
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_FALSE(ht::ScreenContains("No channel here"));
  EXPECT_EQ(ChannelInTitle(), "  1");
  EXPECT_EQ(SlotShown(1), "156.00000") << ht::ScreenDump();
  Press("F2");
  ASSERT_TRUE(ht::WaitForText("BLANK.DAT"));
  Type("ONE.DAT");
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  std::vector<uint8_t> saved = testing::ReadBytes(program_.tree.work + "ONE.DAT");
  ASSERT_EQ(saved.size(), 28u + 18 + 14 + 2);
  EXPECT_EQ(saved[kHdrChannelCount], 1);
  Press("Alt-X");
}

}  // namespace
}  // namespace kaltune
