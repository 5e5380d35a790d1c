/*
 * Checks what a start of the program finds, reads and writes, using real files in a temporary
 * tree. Each test lays out the message file and any configuration first, then starts the headless
 * screen, the units and Startup in that order, and looks at the screen, the globals or the files
 * left behind. The program's own directory and the current directory are kept apart, so a result
 * shows which of the two was used. Configuration, image and band table are process-wide state that
 * a start has to set afresh.
 */
#include "kaltune/shell/startup.h"

#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>

#include "kaltune/data/radio_image.h"
#include "kaltune/screen/notice.h"
#include "kaltune/data/band_table.h"
#include "kaltune/config/config.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;
using testing::FileExists;
using testing::ReadBytes;
using testing::WriteBytes;

// The first KALTUNE.EXE in the path is replaced wherever it stands. Without one, whatever follows
// the last slash or backslash gives way to the file name, and a bare or empty program name leaves
// the file name alone.
TEST(BesideProgramTest, ReplacesTheProgramNameOrUsesItsDirectory) {
  struct Case {
    const char* program;
    const char* expected;
  } cases[] = {
      {"C:\\TOOLS\\KALTUNE.EXE", "C:\\TOOLS\\KALTUNE.MSG"},
      {"/opt/kt/KALTUNE.EXE", "/opt/kt/KALTUNE.MSG"},
      {"/opt/kt/kaltune", "/opt/kt/KALTUNE.MSG"},
      {"C:\\TOOLS\\KT.EXE", "C:\\TOOLS\\KALTUNE.MSG"},
      {"kaltune", "KALTUNE.MSG"},
      {"KALTUNE.EXE", "KALTUNE.MSG"},
      {"", "KALTUNE.MSG"},
      {"/a/KALTUNE.EXE/KALTUNE.EXE", "/a/KALTUNE.MSG/KALTUNE.EXE"},  // the first one only
  };
  for (const Case& c : cases) EXPECT_EQ(BesideProgram(c.program, "KALTUNE.MSG"), c.expected) << c.program;
}

class StartupTest : public ::testing::Test {
 protected:
  void SetUp() override { tree_.Enter(); }
  // started_ keeps the harness from being stopped when a test failed before starting it, or has
  // already stopped it itself. The tree goes last, after the message file is closed.
  void TearDown() override {
    if (started_) ht::StopHeadless();
    CloseMessages();
    tree_.Leave();
  }
  // started_ is set before Startup runs, so TearDown stops the harness even when Startup returns
  // false.
  bool Start(const ht::HeadlessOptions& options) {
    ht::StartHeadless(options);
    started_ = true;
    StartUnits();
    return Startup();
  }
  std::string StatusBar() { return ht::ScreenRow(1); }

  testing::ProgramTree tree_;
  bool started_ = false;
};

// Enter made work/ the current directory and the message file is in bin/, so only the program's
// path can lead to it. The bar's text is compared from the second cell of the row.
TEST_F(StartupTest, FindsTheMessageFileBesideTheProgramFromAnotherDirectory) {
  ASSERT_TRUE(testing::CopyBuiltMessages(tree_.bin + "KALTUNE.MSG"));
  ASSERT_TRUE(Start(tree_.Options()));
  EXPECT_EQ(StatusBar().substr(1, MessageText(10).size()), MessageText(10));
  EXPECT_EQ(ht::CapturedStdout(), "");
}

TEST_F(StartupTest, FindsTheMessageFileBesideAProgramCalledKaltuneExe) {
  ASSERT_TRUE(testing::CopyBuiltMessages(tree_.bin + "KALTUNE.MSG"));
  EXPECT_TRUE(Start(tree_.Options("KALTUNE.EXE")));
}

TEST_F(StartupTest, FallsBackToTheMessageFileInTheCurrentDirectory) {
  ASSERT_TRUE(testing::CopyBuiltMessages(tree_.work + "KALTUNE.MSG"));
  EXPECT_TRUE(Start(tree_.Options()));
}

// The steps of Start are written out here because the screen has to be captured after StartUnits
// and before Startup.
TEST_F(StartupTest, WithoutAMessageFileSaysSoOnStandardOutputAndTouchesNothing) {
  ht::StartHeadless(tree_.Options());
  started_ = true;
  StartUnits();
  std::string before = ht::ScreenText();
  EXPECT_FALSE(Startup());
  EXPECT_EQ(ht::CapturedStdout(), "Fatal Error: Message file not found");
  EXPECT_EQ(ht::ScreenText(), before);
  EXPECT_FALSE(FileExists(tree_.work + "KALTUNE.CFG"));
}

TEST_F(StartupTest, OnlyAnExact300SwitchesMode300On) {
  ASSERT_TRUE(testing::CopyBuiltMessages(tree_.bin + "KALTUNE.MSG"));
  struct Case {
    std::vector<std::string> args;
    bool on;
  } cases[] = {
      {{"300"}, true},     {{"300", "x"}, true}, {{}, false},        {{"3000"}, false},
      {{"300x"}, false},   {{" 300"}, false},    {{"300 "}, false},  {{"0300"}, false},
      {{"30"}, false},     {{"x", "300"}, false}, {{"/300"}, false},
  };
  // Each case is a full start, so it must also be a full stop. Clearing started_ keeps TearDown
  // from stopping the harness a second time after the last case.
  for (const Case& c : cases) {
    std::string name = c.args.empty() ? "(none)" : "\"" + c.args[0] + "\"";
    ASSERT_TRUE(Start(tree_.Options("kaltune", c.args))) << name;
    EXPECT_EQ(mode300, c.on) << name;
    EXPECT_EQ(StatusBar().substr(39, 4), c.on ? "300 " : "    ") << name;
    ht::StopHeadless();
    started_ = false;
    CloseMessages();
  }
}

TEST_F(StartupTest, PrefersTheConfigurationInTheCurrentDirectory) {
  ASSERT_TRUE(testing::CopyBuiltMessages(tree_.bin + "KALTUNE.MSG"));
  // The two files set different bytes, so the checks tell apart reading the right file, reading
  // the wrong one and merging both.
  std::vector<uint8_t> here(kConfigFileBytes, 0), beside(kConfigFileBytes, 0);
  here[kCfgComPort] = 1;
  beside[kCfgPrinterPort] = 2;
  WriteBytes(tree_.work + "KALTUNE.CFG", here);
  WriteBytes(tree_.bin + "KALTUNE.CFG", beside);
  ASSERT_TRUE(Start(tree_.Options()));
  EXPECT_EQ(ConfigByte(kCfgComPort), 1);
  EXPECT_EQ(ConfigByte(kCfgPrinterPort), 0);
}

TEST_F(StartupTest, ReadsTheConfigurationBesideTheProgramWhenTheCurrentDirectoryHasNone) {
  ASSERT_TRUE(testing::CopyBuiltMessages(tree_.bin + "KALTUNE.MSG"));
  std::vector<uint8_t> beside(kConfigFileBytes, 0);
  beside[kCfgToneDisplay] = 1;
  // The mask is stored as a length byte followed by its characters, here 5 and "R*.DA".
  beside[kCfgDataMask] = 5;
  memcpy(&beside[kCfgDataMask + 1], "R*.DA", 5);
  WriteBytes(tree_.bin + "KALTUNE.CFG", beside);
  ASSERT_TRUE(Start(tree_.Options()));
  EXPECT_EQ(ConfigByte(kCfgToneDisplay), 1);
  EXPECT_EQ(config.rememberedMask, "R*.DA");
  EXPECT_FALSE(config.configChanged);
  EXPECT_FALSE(FileExists(tree_.work + "KALTUNE.CFG"));  // written only when it changes
}

TEST_F(StartupTest, WithoutAnyConfigurationWritesAZeroOneHereAndTheMaskIsEmpty) {
  ASSERT_TRUE(testing::CopyBuiltMessages(tree_.bin + "KALTUNE.MSG"));
  ASSERT_TRUE(Start(tree_.Options()));
  // The file is compared whole, so both its length and its zero content are checked.
  EXPECT_EQ(ReadBytes(tree_.work + "KALTUNE.CFG"), std::vector<uint8_t>(kConfigFileBytes, 0));
  EXPECT_FALSE(FileExists(tree_.bin + "KALTUNE.CFG"));
  EXPECT_EQ(config.rememberedMask, "");
}

// Nothing to read and nothing can be written (a directory stands where
// the file would go): the notice says so before the main screen, waits
// for its key, and the program starts with the zero configuration.
TEST_F(StartupTest, AConfigurationThatCannotBeCreatedIsReportedAtStart) {
  testing::WriteShortMessages(tree_.bin + "KALTUNE.MSG",
                              {{10, "T"}, {11, "Notice"}, {12, "H"}, {66, "Config not written"}});
  // A directory of that name can be neither read as a configuration nor replaced by a file, and
  // this holds even when the tests run as root.
  ASSERT_TRUE(std::filesystem::create_directory(tree_.work + "KALTUNE.CFG"));
  ht::StartHeadless(tree_.Options());
  started_ = true;
  StartUnits();
  // The key is queued before Startup because the notice waits for it inside that call.
  ht::PushKey("Enter");
  ASSERT_TRUE(Startup());
  EXPECT_FALSE(ht::KeysExhausted()) << "the notice waited for one key only";
  ASSERT_NE(noticeWindow, nullptr);
  std::string shown;  // the notice is closed again: read its window
  // Cells are character and attribute pairs, so a step of two collects the characters alone.
  for (size_t i = 0; i < noticeWindow->cells.size(); i += 2) shown += static_cast<char>(noticeWindow->cells[i]);
  EXPECT_NE(shown.find("Config not written"), std::string::npos);
  EXPECT_TRUE(std::filesystem::is_directory(tree_.work + "KALTUNE.CFG"));
  EXPECT_EQ(config.rememberedMask, "");
  EXPECT_FALSE(config.configChanged);
}

// Saves killed outright leave temporaries; the start clears those of the
// configuration and of data files, here and where the remembered mask
// points, and nothing else.
TEST_F(StartupTest, ClearsWhatKilledSavesOfItsOwnFilesLeft) {
  ASSERT_TRUE(testing::CopyBuiltMessages(tree_.bin + "KALTUNE.MSG"));
  // This yields the number of a process that has certainly ended. Without waitpid the child would
  // remain as a zombie and its number would still count as in use.
  pid_t ended = fork();
  if (ended == 0) _exit(0);
  int status = 0;
  waitpid(ended, &status, 0);
  const std::string pid = std::to_string(ended);
  std::vector<uint8_t> cfg(kConfigFileBytes, 0);
  cfg[kCfgDataMask] = 11;
  memcpy(&cfg[kCfgDataMask + 1], "RADIO\\*.DAT", 11);
  WriteBytes(tree_.work + "KALTUNE.CFG", cfg);
  // The directory is lower case while the mask says RADIO, so the case below that expects a
  // removal in it also needs the name matched without regard to case.
  std::filesystem::create_directory(tree_.work + "radio");
  struct Case {
    std::string name;
    bool removed;
  } cases[] = {
      {".KALTUNE.CFG." + pid + "-1.tmp", true},
      {".FIRST.DAT." + pid + "-2.tmp", true},
      {"radio/.SECOND.DAT." + pid + "-1.tmp", true},
      {".OTHER.CHN." + pid + "-1.tmp", false},
      {"radio/.KALTUNE.CFG." + pid + "-1.tmp", false},
      {".FIRST.DAT.tmp", false},
  };
  // The files kept differ in one respect each: another extension, a configuration temporary
  // outside the current directory, or a name without a process number.
  for (const Case& c : cases) WriteBytes(tree_.work + c.name, {1, 2, 3});
  ASSERT_TRUE(Start(tree_.Options()));
  EXPECT_EQ(config.rememberedMask, "RADIO\\*.DAT");
  for (const Case& c : cases) EXPECT_EQ(FileExists(tree_.work + c.name), !c.removed) << c.name;
}

TEST_F(StartupTest, StartsWithAnEmptyImageAndTheBandTableOfTheMessageFile) {
  testing::WriteShortMessages(tree_.bin + "KALTUNE.MSG",
                              {{10, "T"}, {11, "N"}, {12, "H"}, {350, "100;200;x;4"}, {351, "ab"}});
  // Filling the image with a non-zero pattern shows that the start builds a new one and does not
  // rely on zeroed memory.
  imageState.image.fill(0x55);
  ASSERT_TRUE(Start(tree_.Options()));
  EXPECT_EQ(ImageLength(), 28 + 18 + 14);
  EXPECT_EQ(imageState.image[kHdrChannelCount], 1);
  ASSERT_EQ(bandTable.count, 1);
  // A field that is not a number reads as 0, as do the fields missing at the end, so "100;200;x;4"
  // gives 100, 200, 0, 4, 0, 0. Message 351 holds "ab" and adds no row, which leaves the count at
  // 1.
  EXPECT_EQ(bandTable.rows[0].value, (std::array<int32_t, 6>{100, 200, 0, 4, 0, 0}));
}

}  // namespace
}  // namespace kaltune
