// Channel files: the chooser over small directories of real files, the
// blank and corrupted cases, and the save under a typed name.
#include "persprog/shell/channel_file.h"

#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/temp_dir.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/screen.h"

namespace pt = pc::testing;
using namespace persprog;

namespace {

using Bytes = std::vector<uint8_t>;

// A good channel file: the default head, an image whose bytes tell the
// files apart, and the information text.
Bytes ChannelFileBytes(const std::string& info, uint8_t seed) {
  ChannelFileRecord record;
  SetChannelFileHead(record, DefaultSetupRecord());
  for (int i = 0; i < kCfImageSize; ++i) record.bytes[kCfImage + i] = static_cast<uint8_t>(seed + i);
  SetChannelFileInfo(record, info);
  return Bytes(record.bytes.begin(), record.bytes.end());
}

Bytes RecordBytes() { return Bytes(channelFileRecord.bytes.begin(), channelFileRecord.bytes.end()); }

// The record LoadChannelFile gives when it starts a new file.
Bytes BlankRecordBytes() {
  Bytes b(kChannelFileRecordSize, 0xFF);
  SetupRecord head = DefaultSetupRecord();
  std::copy(head.bytes.begin(), head.bytes.end(), b.begin());
  PutPString(b.data(), kCfFileInfo, kFileInfoMax, "No File Information");
  return b;
}

int Chimes() {
  int n = 0;
  for (const pc::SoundEvent& e : pc::SoundLog()) n += e.hz == 813;
  return n;
}

class ChannelFiles : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pt::EnterTempDir(&temp, "persprog-chn"));
    dir = temp.path;
    pt::StartHeadless();
    StartScreenKit();
    ResetSettings();
    setupRecord = DefaultSetupRecord();
    abortFlag = false;
    channelFileRecord = ChannelFileRecord{};
  }
  void TearDown() override {
    pt::StopHeadless();
    pt::LeaveTempDir(&temp);
  }
  void WriteFile(const std::string& name, const Bytes& bytes) { ASSERT_TRUE(pt::WriteFileBytes(dir + "/" + name, bytes)); }
  Bytes ReadFile(const std::string& name) { return pt::ReadFileBytes(dir + "/" + name); }
  // The names in the order the directory search gives them (the chooser's
  // order; the list is not sorted).
  std::vector<std::string> SearchOrder() {
    std::vector<std::string> names;
    pc::SearchRec rec;
    for (int r = pc::FindFirst("*.CHN", 0, &rec); r == 0; r = pc::FindNext(&rec)) names.push_back(rec.name);
    return names;
  }
  std::vector<std::string> HostFiles() {
    std::vector<std::string> names;
    pc::SearchRec rec;
    for (int r = pc::FindFirst("*.*", 0, &rec); r == 0; r = pc::FindNext(&rec)) names.push_back(rec.name);
    std::sort(names.begin(), names.end());
    return names;
  }
  // n files F01.CHN.. with information "info 1".., image seed i.
  void MakeNumberedFiles(int n) {
    for (int i = 1; i <= n; ++i) {
      char name[16];
      snprintf(name, sizeof name, "F%03d.CHN", i);
      WriteFile(name, ChannelFileBytes("info " + std::to_string(i), static_cast<uint8_t>(i)));
    }
  }
  // The file the record was loaded from, by its image seed.
  int LoadedSeed() { return channelFileRecord.bytes[kCfImage]; }
  int SeedOf(const std::string& name) { return ReadFile(name)[kCfImage]; }

  pt::TempDir temp;
  std::string dir;
};

// The chooser box: centred, 12 wide, so its rows start at column 35 of
// screen rows 6 and down.
std::string ChooserRow(int i) { return pt::ScreenRow(5 + i).substr(34, 12); }

TEST_F(ChannelFiles, ThreeFilesWrapPlainlyAndLoadTheChosenOne) {
  WriteFile("ALPHA.CHN", ChannelFileBytes("first file", 10));
  WriteFile("BRAVO.CHN", ChannelFileBytes("second file", 20));
  WriteFile("CHARLIE.CHN", ChannelFileBytes("third file", 30));
  std::vector<std::string> order = SearchOrder();
  ASSERT_EQ(order.size(), 3u);
  // Up on row 1 goes to row 3: no scrolling with 3 files.
  pt::PushKey("Up");
  pt::PushKey("Enter");
  LoadChannelFile(kPortCount);
  EXPECT_FALSE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted());
  EXPECT_EQ(RecordBytes(), ReadFile(order[2]));
  // The information line showed the file under the bar.
  std::string info = ChannelFileInfo(channelFileRecord);
  EXPECT_EQ(pt::ScreenRow(kFileInfoRow).substr((80 - info.size()) / 2, info.size()), info) << pt::ScreenDump();
  EXPECT_EQ(pt::ScreenRow(kFileInfoRow).substr(1, 5), "-----");
}

// The chooser polls for keys between redraws: give it a few polls so the
// screen shows what the last key did.
bool Settle() {
  if (!pt::WaitIdle()) return false;
  pt::Idle(20);
  return pt::WaitIdle();
}

// The chooser as the user sees it, on a program thread of its own.
int ChooserMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  StartScreenKit();
  LoadChannelFile(kPortCount);
  pc::StopMachine();
  return abortFlag ? 3 : 0;
}

TEST_F(ChannelFiles, ThreeFilesMakeAThreeRowChooserInSearchOrder) {
  pt::StopHeadless();
  WriteFile("ALPHA.CHN", ChannelFileBytes("first file", 10));
  WriteFile("BRAVO.CHN", ChannelFileBytes("second file", 20));
  WriteFile("CHARLIE.CHN", ChannelFileBytes("third file", 30));
  WriteFile("NOTES.TXT", Bytes(436, 0));
  std::vector<std::string> order = SearchOrder();
  ASSERT_EQ(order.size(), 3u);
  pt::RunProgram(ChooserMain);
  ASSERT_TRUE(Settle());
  for (int i = 1; i <= 3; ++i) EXPECT_EQ(ChooserRow(i), (order[i - 1] + "     ").substr(0, 12)) << pt::ScreenDump();
  EXPECT_EQ(pt::CharAt(9, 34), 0xC0);  // the single frame closes under row 3
  // The information line follows the bar.
  pt::PushKey("Up");
  ASSERT_TRUE(Settle());
  Bytes last = ReadFile(order[2]);
  std::string lastInfo = GetPString(last.data(), kCfFileInfo, kFileInfoMax);
  EXPECT_NE(pt::ScreenRow(kFileInfoRow).find(lastInfo), std::string::npos) << pt::ScreenDump();
  pt::PushKey("Esc");
  int code = 0;
  ASSERT_TRUE(pt::WaitExit(&code));
  EXPECT_EQ(code, 3);
  // Everything the chooser drew was put back.
  for (int row = 5; row <= 10; ++row) EXPECT_EQ(pt::ScreenRow(row), std::string(80, ' ')) << row;
}

TEST_F(ChannelFiles, TwentyFilesScrollAtBothEndsAndKeepTheBar) {
  pt::StopHeadless();
  MakeNumberedFiles(20);
  std::vector<std::string> order = SearchOrder();
  ASSERT_EQ(order.size(), 20u);
  pt::RunProgram(ChooserMain);
  ASSERT_TRUE(Settle());
  auto visibleFrom = [&](int top) {
    for (int i = 1; i <= 14; ++i)
      if (ChooserRow(i) != (order[top + i - 1] + std::string(12, ' ')).substr(0, 12)) return false;
    return ChooserRow(15).find_first_not_of("\xC4") == std::string::npos;  // bottom frame on row 20
  };
  EXPECT_TRUE(visibleFrom(0)) << pt::ScreenDump();
  for (int i = 0; i < 13; ++i) pt::PushKey("Down");
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(visibleFrom(0));  // bar on row 14, nothing scrolled yet
  pt::PushKey("Down");
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(visibleFrom(1)) << pt::ScreenDump();
  EXPECT_NE(pt::ScreenRow(kFileInfoRow).find("info"), std::string::npos);
  for (int i = 0; i < 10; ++i) pt::PushKey("Down");  // past the end: the last file stays on row 14
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(visibleFrom(6)) << pt::ScreenDump();
  pt::PushKey("Esc");
  int code = 0;
  ASSERT_TRUE(pt::WaitExit(&code));
  EXPECT_EQ(code, 3);
}

TEST_F(ChannelFiles, ScrollingKeysChooseTheRightFile) {
  struct Case {
    const char* name;
    int files;
    std::vector<std::string> keys;
    int chosen;  // index into the search order
  } cases[] = {
      {"down to row 14", 20, std::vector<std::string>(13, "Down"), 13},
      {"one scroll down", 20, std::vector<std::string>(14, "Down"), 14},
      {"down past the end", 20, std::vector<std::string>(30, "Down"), 19},
      {"up on row 1 of the top", 20, {"Up"}, 0},
      {"14 files wrap plainly", 14, {"Up"}, 13},
      {"only the first 100 of 105", 105, std::vector<std::string>(120, "Down"), 99},
  };
  // Down to the end, then up again past the top: back on the first file.
  Case back{"down and back up", 20, std::vector<std::string>(19, "Down"), 0};
  for (int i = 0; i < 20; ++i) back.keys.push_back("Up");
  // Down to the end, up 13 rows and one scroll: the sixth file on row 1.
  Case oneUp{"one scroll up", 20, std::vector<std::string>(19, "Down"), 5};
  for (int i = 0; i < 14; ++i) oneUp.keys.push_back("Up");
  std::vector<Case> all(std::begin(cases), std::end(cases));
  all.push_back(back);
  all.push_back(oneUp);
  for (const Case& c : all) {
    if (system(("rm -f '" + dir + "'/*").c_str()) != 0) FAIL();
    MakeNumberedFiles(c.files);
    std::vector<std::string> order = SearchOrder();
    for (const std::string& key : c.keys) pt::PushKey(key);
    pt::PushKey("Enter");
    abortFlag = false;
    LoadChannelFile(kPortCount);
    EXPECT_FALSE(abortFlag) << c.name;
    EXPECT_EQ(LoadedSeed(), SeedOf(order[c.chosen])) << c.name;
  }
}

TEST_F(ChannelFiles, HotKeyPicksAtOnceAndLowerCaseNamesAreFound) {
  // Names as a DOS floppy copied onto this machine shows them.
  WriteFile("alpha.chn", ChannelFileBytes("first file", 10));
  WriteFile("bravo.chn", ChannelFileBytes("second file", 20));
  WriteFile("Charlie.Chn", ChannelFileBytes("third file", 30));
  pt::PushText("c");
  LoadChannelFile(kPortCount);
  EXPECT_FALSE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted());  // no Enter needed
  EXPECT_EQ(RecordBytes(), ReadFile("Charlie.Chn"));
}

TEST_F(ChannelFiles, NamesNoDosDiskCanHoldAreNotOffered) {
  WriteFile("verylongname.chn", ChannelFileBytes("long", 10));
  WriteFile("a.b.chn", ChannelFileBytes("dots", 20));
  pt::PushKey("Enter");
  LoadChannelFile(kPortCount);
  // No channel file at all: a new one, without a chooser.
  EXPECT_EQ(RecordBytes(), BlankRecordBytes());
  EXPECT_FALSE(abortFlag);
}

TEST_F(ChannelFiles, NoFilesStartsANewFileWithoutAChooser) {
  WriteFile("NOTES.TXT", ChannelFileBytes("not a channel file", 1));
  setupRecord.bytes[kSetupRadioType] = '3';  // the head is the current setup record
  pt::PushKey("Enter");
  LoadChannelFile(kPortCount);
  EXPECT_FALSE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted());  // nothing was asked
  Bytes expected = BlankRecordBytes();
  expected[kSetupRadioType] = '3';
  EXPECT_EQ(RecordBytes(), expected);
  EXPECT_EQ(Chimes(), 0);
}

TEST_F(ChannelFiles, CorruptedFilesAreListedWithoutInformationAndLoadBlank) {
  struct Case {
    const char* name;
    int offset;  // -1: one byte short
    uint8_t value;
  } cases[] = {
      {"valid mark 145", kSetupValidMark, 145},
      {"valid mark high byte", kSetupValidMark + 1, 1},
      {"radio type 5", kSetupRadioType, '5'},
      {"port index 2", kSetupPortIndex, 2},
      {"435 bytes", -1, 0},
  };
  for (const Case& c : cases) {
    if (system(("rm -f '" + dir + "'/*").c_str()) != 0) FAIL();
    Bytes bad = ChannelFileBytes("should not show", 7);
    if (c.offset < 0)
      bad.pop_back();
    else
      bad[c.offset] = c.value;
    WriteFile("BAD.CHN", bad);
    int chimesBefore = Chimes();
    pt::PushKey("Enter");
    abortFlag = false;
    LoadChannelFile(kPortCount);
    EXPECT_FALSE(abortFlag) << c.name;
    EXPECT_EQ(Chimes(), chimesBefore + 1) << c.name;  // "Corrupted File!"
    EXPECT_EQ(RecordBytes(), BlankRecordBytes()) << c.name;
  }
}

TEST_F(ChannelFiles, CorruptedFileShowsAnEmptyInformationLine) {
  pt::StopHeadless();
  Bytes bad = ChannelFileBytes("should not show", 7);
  bad[kSetupValidMark] = 143;
  WriteFile("BAD.CHN", bad);
  WriteFile("GOOD.CHN", ChannelFileBytes("good file", 8));
  std::vector<std::string> order = SearchOrder();
  pt::RunProgram(ChooserMain);
  ASSERT_TRUE(Settle());
  for (int i = 0; i < 2; ++i) {
    std::string info = pt::ScreenRow(kFileInfoRow);
    if (order[i] == "BAD.CHN")
      EXPECT_EQ(info.substr(0, 79), RuleLine()) << pt::ScreenDump();
    else
      EXPECT_NE(info.find("-good file-"), std::string::npos) << pt::ScreenDump();
    pt::PushKey("Down");
    ASSERT_TRUE(Settle());
  }
  pt::PushKey("Esc");
  int code = 0;
  ASSERT_TRUE(pt::WaitExit(&code));
}

TEST_F(ChannelFiles, EscInTheChooserLoadsNothing) {
  WriteFile("ALPHA.CHN", ChannelFileBytes("first file", 10));
  pt::PushKey("Down");
  pt::PushKey("Esc");
  LoadChannelFile(kPortCount);
  EXPECT_TRUE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted());
}

TEST_F(ChannelFiles, SaveWritesExactlyTheRecordUnderTheUpperCaseName) {
  channelFileRecord.bytes = {};
  std::copy_n(ChannelFileBytes("saved", 99).begin(), kChannelFileRecordSize, channelFileRecord.bytes.begin());
  WriteFile("abc.chn", Bytes(436, 0));  // an old file of that name is replaced
  pt::PushText("abc");
  pt::PushKey("Enter");
  SaveChannelFile();
  EXPECT_FALSE(abortFlag);
  EXPECT_EQ(HostFiles(), std::vector<std::string>{"abc.chn"});
  EXPECT_EQ(ReadFile("abc.chn"), RecordBytes());
  pt::PushText("New8char");
  pt::PushKey("Enter");
  SaveChannelFile();
  EXPECT_EQ(ReadFile("NEW8CHAR.CHN"), RecordBytes());
  // The box takes no ninth character: the name is cut at 8.
  pt::PushText("ninechars");
  pt::PushKey("Enter");
  SaveChannelFile();
  EXPECT_EQ(ReadFile("NINECHAR.CHN"), RecordBytes());
  EXPECT_FALSE(pt::CursorVisible());
}

// Names the save takes: 1 to 8 characters of the name box's range that
// can be a DOS file name here (no drive, path or wild card).
TEST(ChannelFileNameTest, WhichTypedNamesAreTaken) {
  struct Case {
    const char* name;
    bool valid;
  } cases[] = {
      {"", false},           {"A", true},           {"ABCDEFGH", true},    {"ABCDEFGHI", false},
      {"0123456789AB", false}, {"A_B^@`", true},     {"a:x", false},        {"a;b", false},
      {"a<b", false},        {"a=b", false},        {"a>b", false},        {"a?", false},
      {"[x", false},         {"x\\y", false},       {"x]", false},         {"z9", true},
  };
  for (const Case& c : cases) EXPECT_EQ(ValidChannelFileName(c.name), c.valid) << '"' << c.name << '"';
}

TEST_F(ChannelFiles, SavesThatWriteNothing) {
  struct Case {
    const char* name;
    std::string typed;
    const char* end;
  } cases[] = {
      {"empty name", "", "Enter"},
      {"Esc", "abc", "Esc"},
      {"a dot is not accepted", ".", "Enter"},
      {"drive letter", "a:x", "Enter"},
      {"backslash", "\\tmp", "Enter"},
      {"wild card", "a?", "Enter"},
  };
  for (const Case& c : cases) {
    abortFlag = false;
    pt::PushText(c.typed);
    pt::PushKey(c.end);
    SaveChannelFile();
    EXPECT_TRUE(abortFlag) << c.name;
    EXPECT_TRUE(HostFiles().empty()) << c.name;
    EXPECT_FALSE(pt::KeysExhausted()) << c.name;
  }
}

int SaveMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  StartScreenKit();
  SaveChannelFile();
  pc::StopMachine();
  return abortFlag ? 3 : 0;
}

TEST_F(ChannelFiles, WriteProtectedDiskOffersRetryThenGivesUp) {
  pt::StopHeadless();
  // Root writes through permissions: it needs a read-only mount.
  if (geteuid() != 0) {
    ASSERT_EQ(chmod(dir.c_str(), 0555), 0);
  } else {
    if (!pt::MountReadOnly(&temp)) GTEST_SKIP() << "no mount namespace here";
  }
  pt::RunProgram(SaveMain);
  pt::PushText("abc");
  pt::PushKey("Enter");
  ASSERT_TRUE(pt::WaitForText("Write Protect Error - Please check disk!")) << pt::ScreenDump();
  EXPECT_TRUE(pt::ScreenContains("Any key to continue - Esc to abort"));
  pt::PushText("r");  // retry: the same error again
  ASSERT_TRUE(Settle());
  EXPECT_TRUE(pt::ScreenContains("Write Protect Error - Please check disk!"));
  pt::PushKey("Esc");
  int code = 0;
  ASSERT_TRUE(pt::WaitExit(&code));
  EXPECT_EQ(code, 3);  // given up: nothing saved, so the caller keeps its menu
  EXPECT_TRUE(HostFiles().empty());
  if (geteuid() != 0) chmod(dir.c_str(), 0755);
}

TEST_F(ChannelFiles, DirectoryGoneIsReportedAndRetriedUntilEsc) {
  WriteFile("ALPHA.CHN", ChannelFileBytes("first file", 10));
  // The current directory vanishes under the program (a pulled stick).
  ASSERT_EQ(system(("rm -rf '" + dir + "'").c_str()), 0);
  pt::PushText("r");   // "Disk Missing": try again
  pt::PushKey("Esc");  // and give up
  LoadChannelFile(kPortCount);
  EXPECT_FALSE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted());
  EXPECT_EQ(Chimes(), 2);  // the disk error box, twice
  EXPECT_EQ(RecordBytes(), BlankRecordBytes());
  ASSERT_EQ(mkdir(dir.c_str(), 0700), 0);  // for TearDown
}

}  // namespace
