// Numbered files of the day: the counter names, the next free name, and
// names taken exclusively when several processes save into one folder at
// once (the folder missing at the start).
#include "pc/backup_file.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <sys/wait.h>
#endif

#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pc/dos_files.h"
#include "pc/testing/temp_dir.h"

namespace fs = std::filesystem;
namespace pt = pc::testing;

namespace {

class BackupFileTest : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pt::EnterTempDir(&dir_, "backup-file")); }
  void TearDown() override { pt::LeaveTempDir(&dir_); }
  std::set<std::string> Names(const std::string& folder) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
  }
  pt::TempDir dir_;
};

const std::vector<uint8_t> kBytes = {1, 2, 3, 0xFF};

TEST(DayCounter, CountsInDecimalThenLetterAndDigitOrLetter) {
  struct Case {
    int n;
    const char* text;
  } cases[] = {
      {1, "01"}, {9, "09"}, {99, "99"}, {100, "A0"}, {109, "A9"}, {110, "AA"}, {135, "AZ"}, {136, "B0"},
      {pc::kNumberedFilesPerDay, "ZZ"}, {0, ""}, {pc::kNumberedFilesPerDay + 1, ""},
  };
  for (const Case& c : cases) EXPECT_EQ(pc::DayCounter(c.n), c.text) << c.n;
  for (int n = 1; n <= pc::kNumberedFilesPerDay; ++n) ASSERT_EQ(pc::DayCounterNumber(pc::DayCounter(n)), n);
  for (const char* text : {"00", "1A", "", "1", "A", "001", "a-"}) EXPECT_EQ(pc::DayCounterNumber(text), 0) << text;
  EXPECT_EQ(pc::DayCounterNumber("b0"), 136) << "names copied from a floppy may be lower case";
  EXPECT_EQ(pc::DayPrefix(pc::DosDate{2027, 1, 4, 1}), "270104");
}

TEST_F(BackupFileTest, TheFolderSettingIsUsedAsSpelledOrTurnsTheFilesOff) {
  struct Case {
    const char* value;  // nullptr: unset
    const char* folder;
  } cases[] = {
      {nullptr, "BACKUP"}, {"off", ""}, {"OFF", ""}, {"radio-backups/", "radio-backups"},
      {"/", "/"}, {"offset", "offset"},
#ifndef _WIN32
      {"", ""},  // Windows keeps no variable with an empty value: setting one unsets it
#endif
  };
  for (const Case& c : cases) {
    if (c.value) setenv("TEST_BACKUP_FOLDER", c.value, 1);
    else unsetenv("TEST_BACKUP_FOLDER");
    EXPECT_EQ(pc::NumberedFileFolder("TEST_BACKUP_FOLDER", "BACKUP"), c.folder) << (c.value ? c.value : "unset");
  }
  unsetenv("TEST_BACKUP_FOLDER");
}

TEST_F(BackupFileTest, MakesTheFolderAsSpelledAndTakesTheNextCounter) {
  std::string path;
  ASSERT_EQ(pc::SaveNumberedFile("radio-backups", "270104", ".CHN", kBytes, &path), 0);
  EXPECT_EQ(path, "radio-backups/27010401.CHN");
  EXPECT_EQ(pt::ReadFileBytes(path), kBytes);
#ifndef _WIN32  // a case-blind file system has the folder under both spellings
  EXPECT_FALSE(fs::exists("RADIO-BACKUPS"));
#endif
  // A lower-case name of the day (copied from a floppy) counts; another
  // day, another extension and a longer name do not.
  pt::WriteFileBytes("radio-backups/27010407.chn", {});
  pt::WriteFileBytes("radio-backups/27010309.CHN", {});
  pt::WriteFileBytes("radio-backups/270104A0.DAT", {});
  pt::WriteFileBytes("radio-backups/2701049.CHN", {});
  ASSERT_EQ(pc::SaveNumberedFile("radio-backups", "270104", ".CHN", kBytes, &path), 0);
  EXPECT_EQ(path, "radio-backups/27010408.CHN");
  ASSERT_EQ(pc::SaveNumberedFile("radio-backups", "270103", ".CHN", kBytes, &path), 0);
  EXPECT_EQ(path, "radio-backups/27010310.CHN");
}

TEST_F(BackupFileTest, RefusesWhatCannotHoldTheFileAndLeavesNoTemporary) {
  std::string path;
  pt::WriteFileBytes("plain-file", {});
  EXPECT_EQ(pc::SaveNumberedFile("plain-file", "270104", ".CHN", kBytes, &path), pc::kIoAccessDenied);
  EXPECT_EQ(path, "plain-file");
  EXPECT_EQ(pc::SaveNumberedFile("no/such/parent", "270104", ".CHN", kBytes, &path), pc::kIoPathNotFound);

  fs::create_directory("full");
  pt::WriteFileBytes("full/270104ZZ.CHN", {});
  EXPECT_EQ(pc::SaveNumberedFile("full", "270104", ".CHN", kBytes, &path), pc::kIoDiskFull);
  EXPECT_EQ(Names("full"), std::set<std::string>{"270104ZZ.CHN"});

#ifndef _WIN32  // Windows has no folder a user may read and not write into
  if (geteuid() != 0) {  // root writes into a read-only folder regardless
    fs::create_directory("locked");
    chmod("locked", 0555);
    EXPECT_EQ(pc::SaveNumberedFile("locked", "270104", ".CHN", kBytes, &path), pc::kIoWriteProtected);
    chmod("locked", 0755);
  }
#endif
}

#ifndef _WIN32  // needs fork
// Many processes save at the same moment into a folder none of them finds:
// every save succeeds, under a name of its own, with its bytes whole.
TEST_F(BackupFileTest, ParallelSavesNeverShareANameOrLoseAFile) {
  constexpr int kProcesses = 8;
  constexpr int kSavesEach = 12;
  int go[2];
  ASSERT_EQ(pipe(go), 0);
  std::vector<pid_t> children;
  for (int p = 0; p < kProcesses; ++p) {
    pid_t pid = fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
      close(go[1]);
      char c;
      if (read(go[0], &c, 1) != 0) _exit(3);  // all start when the pipe closes
      for (int i = 0; i < kSavesEach; ++i) {
        std::string path;
        std::vector<uint8_t> bytes(436, uint8_t(p * kSavesEach + i));
        if (pc::SaveNumberedFile("BACKUP", "270104", ".CHN", bytes, &path) != 0) _exit(1);
      }
      _exit(0);
    }
    children.push_back(pid);
  }
  close(go[0]);
  close(go[1]);
  for (pid_t pid : children) {
    int status = 0;
    ASSERT_EQ(waitpid(pid, &status, 0), pid);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "a save failed";
  }
  std::set<std::string> names = Names("BACKUP");
  ASSERT_EQ(names.size(), size_t(kProcesses * kSavesEach)) << "a name was shared, or a temporary was left";
  std::set<uint8_t> contents;
  for (const std::string& name : names) {
    std::vector<uint8_t> bytes = pt::ReadFileBytes("BACKUP/" + name);
    ASSERT_EQ(bytes.size(), 436u) << name;
    contents.insert(bytes[0]);
  }
  EXPECT_EQ(contents.size(), size_t(kProcesses * kSavesEach)) << "every save's bytes are there";
  EXPECT_EQ(*names.rbegin(), "270104" + pc::DayCounter(kProcesses * kSavesEach) + ".CHN");
}
#endif

}  // namespace
