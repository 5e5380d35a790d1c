/*
 * Tests the wait set on real Windows events: entries go in with AddWait, WaitOnSet blocks and
 * marks the signalled ones, and WaitReadiness reads the marks back by handle until the next
 * WaitOnSet clears them.
 */
#include "pc/host/wait_set.h"

#include <gtest/gtest.h>
#include <windows.h>

#include <chrono>

namespace {

using pc::host::kWaitInput;
using pc::host::kWaitOutput;
using pc::host::WaitHandle;

struct Event {
  // Manual reset: WaitOnSet looks at each handle again after the wait returns, and an auto-reset
  // event, consumed by the first look, would then count as not ready.
  HANDLE handle = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  ~Event() { CloseHandle(handle); }
  WaitHandle Wait() const { return reinterpret_cast<WaitHandle>(handle); }
};

TEST(Win32WaitSetTest, EverySignalledEntryIsReadyForWhatItWaitsFor) {
  Event quiet, typed, room;
  SetEvent(typed.handle);
  SetEvent(room.handle);
  pc::host::WaitSet set;
  ASSERT_TRUE(pc::host::AddWait(&set, quiet.Wait(), kWaitInput));
  ASSERT_TRUE(pc::host::AddWait(&set, typed.Wait(), kWaitInput));
  ASSERT_TRUE(pc::host::AddWait(&set, room.Wait(), kWaitOutput));
  EXPECT_EQ(pc::host::WaitOnSet(&set, 1000), 2);
  EXPECT_EQ(pc::host::WaitReadiness(set, quiet.Wait()), 0);
  EXPECT_EQ(pc::host::WaitReadiness(set, typed.Wait()), kWaitInput);
  EXPECT_EQ(pc::host::WaitReadiness(set, room.Wait()), kWaitOutput);
}

TEST(Win32WaitSetTest, EndsAtTheTimeLimitOrWhenAnotherThreadSignals) {
  Event quiet;
  pc::host::WaitSet set;
  pc::host::AddWait(&set, quiet.Wait(), kWaitInput);
  auto start = std::chrono::steady_clock::now();
  EXPECT_EQ(pc::host::WaitOnSet(&set, 30), 0);
  // Five milliseconds of slack, as a Windows wait may end slightly before its limit.
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(25));

  HANDLE signaller = CreateThread(
      nullptr, 0, [](void* event) -> DWORD {
        Sleep(20);
        SetEvent(static_cast<HANDLE>(event));
        return 0;
      },
      quiet.handle, 0, nullptr);
  EXPECT_EQ(pc::host::WaitOnSet(&set, pc::host::kWaitForever), 1);
  EXPECT_EQ(pc::host::WaitReadiness(set, quiet.Wait()), kWaitInput);
  // The thread must be done before quiet goes out of scope and closes the event it was given.
  WaitForSingleObject(signaller, INFINITE);
  CloseHandle(signaller);
}

TEST(Win32WaitSetTest, RefusesNoHandleAndAnEmptySetOnlySleeps) {
  pc::host::WaitSet set;
  EXPECT_FALSE(pc::host::AddWait(&set, pc::host::kNoWaitHandle, kWaitInput));
  EXPECT_FALSE(pc::host::AddWait(&set, 0, kWaitInput));
  auto start = std::chrono::steady_clock::now();
  // WaitForMultipleObjects fails for zero handles, so an empty set takes the Sleep path and
  // returns 0, not -1.
  EXPECT_EQ(pc::host::WaitOnSet(&set, 20), 0);
  EXPECT_GE(std::chrono::steady_clock::now() - start, std::chrono::milliseconds(15));
}

}  // namespace
