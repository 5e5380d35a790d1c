// Shared set-up of the personality screen tests: a headless machine with
// the screen kit started and a fresh image, key scripts, and a way to run a
// routine on a thread of its own so a test can look at the screen while it
// waits for a key.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/speaker.h"
#include "pc/testing/headless_harness.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/settings.h"

namespace persprog_test {

namespace pt = pc::testing;

// Named keys, or "=text" for typed characters.
inline void PushKeys(const std::vector<std::string>& keys) {
  for (const std::string& k : keys) {
    if (!k.empty() && k[0] == '=') {
      pt::PushText(k.substr(1));
    } else {
      pt::PushKey(k);
    }
  }
}

inline std::vector<std::string> Repeat(const std::string& key, int times) {
  return std::vector<std::string>(static_cast<size_t>(times), key);
}

inline std::vector<std::string> Join(std::vector<std::vector<std::string>> parts) {
  std::vector<std::string> all;
  for (auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

inline int Beeps() {
  int count = 0;
  for (const pc::SoundEvent& e : pc::SoundLog()) count += e.hz == 200;
  return count;
}

inline bool Chimed() {
  for (const pc::SoundEvent& e : pc::SoundLog())
    if (e.hz == 813) return true;
  return false;
}

// Text of a screen row from column col (1-based), length n.
inline std::string At(int row, int col, size_t n) { return pt::ScreenRow(row).substr(static_cast<size_t>(col - 1), n); }

// The radio and an empty personality, as a job starts.
inline void StartJob(char type, char spacing) {
  persprog::ResetSettings();
  persprog::radioType = type;
  persprog::spacingCode = spacing;
  persprog::modelVariant = spacing == '1' ? '1' : '2';
  persprog::SetFrequencyPlan();
  persprog::ResetImage();
  persprog::channelRecords.fill(persprog::ChannelRecord{});
  persprog::UnpackImage();
  persprog::channelChanged.fill(false);
  persprog::menuItems = {};
}

inline void PutChannel(int c, std::vector<uint8_t> bytes) {
  for (size_t i = 0; i < bytes.size(); ++i) persprog::channelRecords[c].bytes[i] = bytes[i];
}

class PersonalityScreen : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::StartHeadless();
    persprog::snowCheck = false;
    persprog::StartScreenKit();
    pc::crt::ClrScr();
    StartJob('1', '3');
    pc::ClearSoundLog();
  }
  void TearDown() override {
    pt::StopHeadless();
    persprog::ResetSettings();
  }
};

// A routine run as a program of its own, for tests that look at the
// screen while the routine waits.
inline std::function<void()>& ThreadRoutine() {
  static std::function<void()> routine;
  return routine;
}

inline int RoutineMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  persprog::snowCheck = false;
  persprog::StartScreenKit();
  pc::crt::ClrScr();
  ThreadRoutine()();
  pc::StopMachine();
  return 0;
}

class PersonalityThread : public ::testing::Test {
 protected:
  void SetUp() override { StartJob('1', '3'); }
  void Run(std::function<void()> routine) {
    ThreadRoutine() = std::move(routine);
    pt::RunProgram(RoutineMain);
  }
  // The BIOS holds 15 keys: longer scripts go in batches, each taken
  // before the next is pushed.
  void Feed(const std::vector<std::string>& keys) {
    for (size_t i = 0; i < keys.size(); i += 10) {
      size_t end = std::min(keys.size(), i + 10);
      PushKeys(std::vector<std::string>(keys.begin() + static_cast<long>(i), keys.begin() + static_cast<long>(end)));
      pt::WaitIdle();  // false once the routine has ended
    }
  }
  // Ends the routine (Esc from now on) and waits for it.
  void Finish() {
    PushKeys(Repeat("Esc", 6));
    int code = -1;
    EXPECT_TRUE(pt::WaitExit(&code, 5000));
  }
  void TearDown() override { persprog::ResetSettings(); }
};

}  // namespace persprog_test
