/*
 * Plays the device's half of a serial conversation on a background thread while the test's own
 * thread runs the link code. Play starts that thread; Finish joins it and then drains late bytes,
 * so Heard and Matched are final only after Finish. Both threads touch heard_, under mutex_, while
 * script_ is replaced only when no thread is running.
 */
#include "kaltune/link/tests/scripted_device.h"

#include <stdlib.h>
#include <unistd.h>

namespace kaltune::testing {

const Bytes kResyncBytes = {0x00, 0x00};

bool ScriptedDevice::Open() {
  if (!pc::testing::OpenPty(&pty_)) return false;
  setenv("COM1", pty_.slave.c_str(), 1);
  unsetenv("SERIAL_TRACE");
  return true;
}

void ScriptedDevice::Play(std::vector<Exchange> script, int expectMs) {
  // Assigning over a joinable std::thread terminates the process, and the old thread still reads
  // script_, so it must end first.
  if (thread_.joinable()) thread_.join();
  {
    std::lock_guard<std::mutex> lock(mutex_);
    heard_.clear();
  }
  matched_ = true;
  script_ = std::move(script);
  thread_ = std::thread([this, expectMs] {
    for (const Exchange& e : script_) {
      Bytes got = pc::testing::ReadPeer(pty_.master, e.expect.size(), expectMs);
      {
        std::lock_guard<std::mutex> lock(mutex_);
        heard_.insert(heard_.end(), got.begin(), got.end());
      }
      // A short read after the timeout counts as a mismatch too. The bytes are already in heard_,
      // so the test can show what came instead.
      if (got != e.expect) {
        matched_ = false;
        return;
      }
      if (!e.reply.empty() && !pc::testing::WritePeer(pty_.master, e.reply)) {
        matched_ = false;
        return;
      }
    }
  });
}

void ScriptedDevice::Finish(int quietMs) {
  if (thread_.joinable()) thread_.join();
  Bytes rest = pc::testing::ReadPeer(pty_.master, 65536, quietMs);
  std::lock_guard<std::mutex> lock(mutex_);
  heard_.insert(heard_.end(), rest.begin(), rest.end());
}

ScriptedDevice::~ScriptedDevice() {
  if (thread_.joinable()) thread_.join();
  pc::testing::ClosePty(&pty_);
}

Bytes ScriptedDevice::Heard() {
  std::lock_guard<std::mutex> lock(mutex_);
  return heard_;
}

Bytes ScriptedDevice::ExpectedHeard() {
  Bytes all;
  for (const Exchange& e : script_) all.insert(all.end(), e.expect.begin(), e.expect.end());
  return all;
}

bool ScriptedDevice::Matched() { return matched_; }

// Command 2, address 2 and 32 bytes of data give 42 00 02 20 and the data; a single byte gives no
// count.
Bytes WriteFrame(uint8_t command, uint16_t address, const Bytes& data) {
  bool several = data.size() > 1;
  Bytes f = {static_cast<uint8_t>(command | (several ? 0x40 : 0)), static_cast<uint8_t>(address >> 8),
             static_cast<uint8_t>(address & 0xFF)};
  if (several) f.push_back(static_cast<uint8_t>(data.size() & 0xFF));
  for (uint8_t b : data) f.push_back(b);
  return f;
}

Bytes ReadRequest(uint8_t command, uint16_t address, int count) {
  bool several = count > 1;
  Bytes f = {static_cast<uint8_t>(0x80 | command | (several ? 0x40 : 0)), static_cast<uint8_t>(address >> 8),
             static_cast<uint8_t>(address & 0xFF)};
  // The count is one byte, so 256 goes out as 00.
  if (several) f.push_back(static_cast<uint8_t>(count & 0xFF));
  return f;
}

Bytes Reply(uint8_t ack, const Bytes& data) {
  Bytes r = {ack};
  for (uint8_t b : data) r.push_back(b);
  return r;
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const Bytes& p : parts)
    for (uint8_t b : p) all.push_back(b);
  return all;
}

Bytes Counting(uint8_t first, int count) {
  Bytes b;
  for (int i = 0; i < count; ++i) b.push_back(static_cast<uint8_t>(first + i));
  return b;
}

}  // namespace kaltune::testing
