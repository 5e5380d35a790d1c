// Atomic saves of host files as the batch jobs and msgc make them: the
// temporary beside the file whatever the path's form, and the temporaries
// of unfinished saves removed when the program ends.
#include "pc/host/atomic_file.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "pc/testing/temp_dir.h"

namespace fs = std::filesystem;
namespace pt = pc::testing;

namespace {

class AtomicFile : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pt::EnterTempDir(&dir_, "atomic-file")); }
  void TearDown() override { pt::LeaveTempDir(&dir_); }
  // Every file below the test directory, '/'-separated.
  std::set<std::string> Files() {
    std::set<std::string> names;
    for (const auto& entry : fs::recursive_directory_iterator("."))
      if (!entry.is_directory()) names.insert(fs::relative(entry.path(), ".").generic_string());
    return names;
  }
  pt::TempDir dir_;
};

TEST_F(AtomicFile, TheTemporaryIsBesideTheFileWhateverThePathsForm) {
  fs::create_directory("sub");
  std::string absolute = dir_.path + "/sub/OUT.BIN";
  struct Case {
    std::string path;
    std::string saved;  // below the test directory
  } cases[] = {
      {"OUT.BIN", "OUT.BIN"},
      {"sub/OUT.BIN", "sub/OUT.BIN"},
      {absolute, "sub/OUT.BIN"},
#ifdef _WIN32
      {"sub\\OUT.BIN", "sub/OUT.BIN"},
      {"sub/..\\sub\\OUT.BIN", "sub/OUT.BIN"},
      {[&] {
         std::string p = absolute;
         std::replace(p.begin(), p.end(), '/', '\\');
         return p;
       }(),
       "sub/OUT.BIN"},
      {absolute.substr(0, 2) + "sub\\OUT.BIN", "sub/OUT.BIN"},  // the drive's current directory
#endif
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.path);
    const std::vector<uint8_t> bytes(c.path.begin(), c.path.end());
    EXPECT_EQ(pc::host::SaveFileAtomically(c.path, bytes.data(), bytes.size()), 0);
    EXPECT_EQ(pt::ReadFileBytes(c.saved), bytes);
    EXPECT_EQ(Files(), std::set<std::string>{c.saved});
    fs::remove(c.saved);
  }
}

// What a program that ends in the middle of its saves leaves: the files it
// finished, and none of the temporaries of those it did not.
TEST_F(AtomicFile, UnfinishedSavesLeaveNoTemporaryAtTheEnd) {
  std::string finishedPath, firstPath, secondPath;
  int finished = -1, first = -1, second = -1;
  ASSERT_EQ(pc::host::CreateTemporary("", "DONE.DAT", &finishedPath, &finished), 0);
  ASSERT_EQ(pc::host::CreateTemporary("", "DATA.DAT", &firstPath, &first), 0);
  ASSERT_EQ(pc::host::CreateTemporary("", "DATA.DAT", &secondPath, &second), 0);
  EXPECT_NE(firstPath, secondPath);
  EXPECT_EQ(Files().size(), 3u);
  ASSERT_EQ(pc::host::ReplaceWithTemporary(finished, finishedPath, "DONE.DAT"), 0);
  pc::host::DiscardUnfinishedTemporaries();
  EXPECT_EQ(Files(), std::set<std::string>{"DONE.DAT"});
  pc::host::DiscardUnfinishedTemporaries();  // nothing left to do
  EXPECT_EQ(Files(), std::set<std::string>{"DONE.DAT"});
}

}  // namespace
