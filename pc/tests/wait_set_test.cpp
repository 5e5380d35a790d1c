/*
 * Checks a wait set against real pipes: handles are added with what they wait for, one wait
 * records what is ready, and readiness is then looked up by handle.
 */
#include "pc/host/wait_set.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>

namespace {

using pc::host::kWaitGone;
using pc::host::kWaitInput;
using pc::host::kWaitOutput;

struct Pipe {
  // -1 marks an end that is not open, so the destructor skips it; both stay -1 if pipe() fails.
  int read = -1, write = -1;
  Pipe() {
    int ends[2];
    if (pipe(ends) == 0) read = ends[0], write = ends[1];
  }
  ~Pipe() {
    if (read >= 0) close(read);
    if (write >= 0) close(write);
  }
};

TEST(WaitSetTest, ReportsWhatEachEntryIsReadyFor) {
  Pipe quiet, typed, closed;
  ASSERT_EQ(::write(typed.write, "k", 1), 1);
  close(closed.write);
  // Keeps the destructor from closing this number again, which could by then belong to another
  // descriptor.
  closed.write = -1;
  pc::host::WaitSet set;
  ASSERT_TRUE(pc::host::AddWait(&set, quiet.read, kWaitInput));
  ASSERT_TRUE(pc::host::AddWait(&set, typed.read, kWaitInput));
  ASSERT_TRUE(pc::host::AddWait(&set, closed.read, kWaitInput));
  ASSERT_TRUE(pc::host::AddWait(&set, quiet.write, kWaitOutput));
  // Three of four: the byte, the closed writer and the empty pipe's writable end count; quiet.read
  // does not.
  EXPECT_EQ(pc::host::WaitOnSet(&set, 1000), 3);
  EXPECT_EQ(pc::host::WaitReadiness(set, quiet.read), 0);
  EXPECT_EQ(pc::host::WaitReadiness(set, typed.read), kWaitInput);
  // Tests one bit, as other readiness may be reported along with it.
  EXPECT_TRUE(pc::host::WaitReadiness(set, closed.read) & kWaitGone);
  EXPECT_EQ(pc::host::WaitReadiness(set, quiet.write), kWaitOutput);
  EXPECT_EQ(pc::host::WaitReadiness(set, 999), 0);  // not in the set
}

TEST(WaitSetTest, EndsAtTheTimeLimitWhenNothingIsReady) {
  Pipe quiet;
  pc::host::WaitSet set;
  pc::host::AddWait(&set, quiet.read, kWaitInput);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pc::host::WaitOnSet(&set, 30), 0);
  // 5 ms below the limit, as slack for timer rounding.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));
  EXPECT_EQ(pc::host::WaitReadiness(set, quiet.read), 0);
}

TEST(WaitSetTest, RefusesNoHandleNothingAskedAndAFullSet) {
  pc::host::WaitSet set;
  EXPECT_FALSE(pc::host::AddWait(&set, pc::host::kNoWaitHandle, kWaitInput));
  EXPECT_FALSE(pc::host::AddWait(&set, 0, 0));
  // The same handle each time: duplicates take an entry each.
  for (int i = 0; i < pc::host::kMaxWaitEntries; ++i) EXPECT_TRUE(pc::host::AddWait(&set, 0, kWaitInput));
  EXPECT_FALSE(pc::host::AddWait(&set, 0, kWaitInput));
  EXPECT_EQ(set.count, pc::host::kMaxWaitEntries);
}

}  // namespace
