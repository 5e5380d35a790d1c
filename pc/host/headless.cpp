// The headless display: no screen, keys from a script, for tests.
//
// Keys come from a queue that a test fills. When the program waits for a key
// and the queue is empty, it may only go on polling for as long as the test
// has granted idle time (moving the virtual clock by each poll's wait);
// after that it blocks until the test gives it keys or time. So a screen
// test is deterministic: nothing happens between two of the test's steps
// except what the keys and the granted time cause.
//
// When the program runs on the test's own thread (a unit calling a screen
// routine directly) there is nobody to wait for: an empty queue without
// idle time then answers Esc and marks the script as exhausted.
#include "pc/host/headless.h"

#include <condition_variable>
#include <deque>
#include <mutex>

#include "pc/clock.h"
#include "pc/host/display.h"

namespace pc {

static struct {
  std::mutex lock;
  std::condition_variable changed;
  std::deque<uint16_t> keys;
  uint64_t idleGrantMs = 0;
  bool programThread = false;  // the program runs on a thread of its own
  bool waiting = false;        // blocked: no key, no idle time
  bool released = false;       // the test gave up on the program
  bool exhausted = false;
  uint64_t presents = 0;
  uint64_t bells = 0;
  std::string stdoutText;
} headless;

void HeadlessStdOut(const std::string& text) {
  std::lock_guard<std::mutex> guard(headless.lock);
  headless.stdoutText += text;
}

namespace host {

static bool HeadlessOpen(std::string*) { return true; }

static void HeadlessClose() {}

static void HeadlessPresent(const DisplayFrame&) {
  std::lock_guard<std::mutex> guard(headless.lock);
  ++headless.presents;
}

static bool TakeKey(uint16_t* key) {
  if (headless.keys.empty()) return false;
  *key = headless.keys.front();
  headless.keys.pop_front();
  return true;
}

static bool HeadlessReadKey(unsigned timeoutMs, uint16_t* key) {
  std::unique_lock<std::mutex> guard(headless.lock);
  if (TakeKey(key)) return true;
  if (timeoutMs == 0) return false;
  for (;;) {
    if (headless.idleGrantMs > 0) {
      uint64_t spend = headless.idleGrantMs < timeoutMs ? headless.idleGrantMs : timeoutMs;
      headless.idleGrantMs -= spend;
      AdvanceClock(spend);
      return false;
    }
    if (headless.released || !headless.programThread) {
      headless.exhausted = true;
      *key = 0x011B;  // Esc
      return true;
    }
    headless.waiting = true;
    headless.changed.notify_all();
    headless.changed.wait(guard, [] {
      return !headless.keys.empty() || headless.idleGrantMs > 0 || headless.released;
    });
    headless.waiting = false;
    if (TakeKey(key)) return true;
  }
}

static void HeadlessBell() {
  std::lock_guard<std::mutex> guard(headless.lock);
  ++headless.bells;
}

static WaitHandle HeadlessInputHandle() { return kNoWaitHandle; }

const DisplayOps headlessDisplay = {
    "headless", HeadlessOpen, HeadlessClose, HeadlessPresent, HeadlessReadKey, HeadlessBell, HeadlessInputHandle,
};

}  // namespace host

namespace headless_control {

void Reset(bool programThread) {
  std::lock_guard<std::mutex> guard(headless.lock);
  headless.keys.clear();
  headless.idleGrantMs = 0;
  headless.programThread = programThread;
  headless.waiting = false;
  headless.released = false;
  headless.exhausted = false;
  headless.presents = 0;
  headless.bells = 0;
  headless.stdoutText.clear();
}

void PushKey(uint16_t key) {
  std::lock_guard<std::mutex> guard(headless.lock);
  headless.keys.push_back(key);
  headless.waiting = false;
  headless.changed.notify_all();
}

void GrantIdle(uint64_t ms) {
  std::lock_guard<std::mutex> guard(headless.lock);
  headless.idleGrantMs += ms;
  headless.waiting = false;
  headless.changed.notify_all();
}

bool WaitUntilBlocked(unsigned timeoutMs) {
  std::unique_lock<std::mutex> guard(headless.lock);
  return headless.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs), [] {
    return headless.waiting && headless.keys.empty() && headless.idleGrantMs == 0;
  });
}

void Release() {
  std::lock_guard<std::mutex> guard(headless.lock);
  headless.released = true;
  headless.changed.notify_all();
}

void NotifyProgramEnded() {
  std::lock_guard<std::mutex> guard(headless.lock);
  headless.changed.notify_all();
}

bool Exhausted() {
  std::lock_guard<std::mutex> guard(headless.lock);
  return headless.exhausted;
}

size_t PendingKeys() {
  std::lock_guard<std::mutex> guard(headless.lock);
  return headless.keys.size();
}

uint64_t Bells() {
  std::lock_guard<std::mutex> guard(headless.lock);
  return headless.bells;
}

std::string StdOut() {
  std::lock_guard<std::mutex> guard(headless.lock);
  return headless.stdoutText;
}

}  // namespace headless_control
}  // namespace pc
