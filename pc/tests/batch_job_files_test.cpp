// The batch jobs' files: host paths used as spelled, the whole size told
// for a file too large, what is not a file refused without waiting, and a
// read-only file not replaced.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#ifndef _WIN32
#include <poll.h>
#endif

#include <gtest/gtest.h>

#include <cerrno>
#include <filesystem>
#include <string>
#include <vector>

#include "pc/batch_job.h"
#include "pc/testing/temp_dir.h"

namespace fs = std::filesystem;
namespace pt = pc::testing;

namespace {

class BatchJobFiles : public ::testing::Test {
 protected:
  void SetUp() override { ASSERT_TRUE(pt::EnterTempDir(&dir_, "batch-job-files")); }
  void TearDown() override { pt::LeaveTempDir(&dir_); }
  pt::TempDir dir_;
};

TEST_F(BatchJobFiles, ReadAsSpelledWithTheWholeSizeTold) {
  ASSERT_TRUE(pt::WriteFileBytes("plan.chn", std::vector<uint8_t>(1000, 7)));
  fs::create_directory("folder");
#ifndef _WIN32
  ASSERT_EQ(mkfifo("fifo", 0600), 0);
#endif
  struct Case {
    const char* path;
    size_t maxBytes;
    int error;
    uint64_t size;
    size_t kept;
  } cases[] = {
      {"plan.chn", 1000, 0, 1000, 1000},
      {"plan.chn", 436, EFBIG, 1000, 0},
      {"folder", 436, EISDIR, 0, 0},
      {"missing.chn", 436, ENOENT, 0, 0},
#ifndef _WIN32
      {"PLAN.CHN", 436, ENOENT, 0, 0},  // Windows' file system is case-blind
      {"fifo", 436, 0, 0, 0},  // no writer: nothing to read, and no wait for one
#endif
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bytes;
    uint64_t size = 99;
    EXPECT_EQ(pc::ReadJobFile(c.path, &bytes, c.maxBytes, &size), c.error) << c.path << " " << c.maxBytes;
    EXPECT_EQ(size, c.size) << c.path << " " << c.maxBytes;
    EXPECT_EQ(bytes.size(), c.kept) << c.path << " " << c.maxBytes;
  }
}

TEST_F(BatchJobFiles, SavedAsSpelledAndNothingReplacedThatMayNotBe) {
  const std::vector<uint8_t> bytes = {1, 2, 3};
  EXPECT_EQ(pc::SaveJobFile("Radio.chn", bytes.data(), bytes.size()), 0);
  EXPECT_EQ(pt::ReadFileBytes("Radio.chn"), bytes);
#ifndef _WIN32  // a case-blind file system has it under both spellings
  EXPECT_FALSE(fs::exists("RADIO.CHN"));
#endif
  fs::create_directory("folder");
  EXPECT_EQ(pc::SaveJobFile("folder", bytes.data(), bytes.size()), EISDIR);
  ASSERT_TRUE(pt::WriteFileBytes("kept.chn", {9}));
  chmod("kept.chn", 0444);
  EXPECT_EQ(pc::SaveJobFile("kept.chn", bytes.data(), bytes.size()), EACCES);
  EXPECT_EQ(pt::ReadFileBytes("kept.chn"), std::vector<uint8_t>{9});
  EXPECT_EQ(pc::JobFileErrorText(EISDIR), "is a directory");
}

#ifndef _WIN32  // FIFOs and links a user makes are Linux's
// A save through a link or into a pipe or device (--export-csv to
// /dev/stdout, a FIFO a script reads) must leave the name as it was: a
// temporary renamed over it made a plain file of it (as root even of a
// device node under /dev).
TEST_F(BatchJobFiles, ALinkOrAPipeIsSavedThroughNotReplaced) {
  const std::vector<uint8_t> bytes = {1, 2, 3};
  ASSERT_TRUE(pt::WriteFileBytes("real.chn", {9}));
  fs::create_symlink("real.chn", "link.chn");
  EXPECT_EQ(pc::SaveJobFile("link.chn", bytes.data(), bytes.size()), 0);
  EXPECT_TRUE(fs::is_symlink("link.chn"));
  EXPECT_EQ(pt::ReadFileBytes("real.chn"), bytes);

  ASSERT_EQ(mkfifo("plan.fifo", 0600), 0);
  EXPECT_EQ(pc::SaveJobFile("plan.fifo", bytes.data(), bytes.size()), ENXIO) << "no reader: no wait";
  int reader = open("plan.fifo", O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  EXPECT_EQ(pc::SaveJobFile("plan.fifo", bytes.data(), bytes.size()), 0);
  EXPECT_TRUE(fs::is_fifo("plan.fifo"));
  pollfd ready = {reader, POLLIN, 0};
  ASSERT_EQ(poll(&ready, 1, 2000), 1);
  uint8_t got[8] = {};
  EXPECT_EQ(read(reader, got, sizeof got), 3);
  EXPECT_EQ(std::vector<uint8_t>(got, got + 3), bytes);
  close(reader);
}
#endif

}  // namespace
