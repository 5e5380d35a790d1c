// The device end of the cable for link tests: a pseudo-terminal whose
// slave is COM1, and a thread on its master that plays a script of
// exchanges: wait for the bytes the program should send, then answer.
//
// Every byte the program sent is kept (Heard), so a test compares the
// whole conversation, not just what it expected.
#pragma once

#include <atomic>
#include <cstdint>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pc/testing/pty_peer.h"

namespace kaltune::testing {

using Bytes = std::vector<uint8_t>;

struct Exchange {
  Bytes expect;  // what the program should send next
  Bytes reply;   // what the device answers (nothing: it stays silent)
};

// The two zero bytes a Resync sends; a pseudo-terminal drops the break
// itself and passes them.
extern const Bytes kResyncBytes;

class ScriptedDevice {
 public:
  // Opens the pseudo-terminal and names its slave in COM1.
  bool Open();
  // Plays the script on a thread; each expect waits up to expectMs.
  void Play(std::vector<Exchange> script, int expectMs = 3000);
  // Waits for the script's end; then gathers whatever else comes for
  // quietMs (a program that sends more than the script shows it here).
  void Finish(int quietMs = 100);
  ~ScriptedDevice();

  Bytes Heard();          // every byte the program sent
  Bytes ExpectedHeard();  // the expects of the script, back to back
  bool Matched();         // every expect came as scripted
  int Master() const { return pty_.master; }

 private:
  pc::testing::Pty pty_;
  std::thread thread_;
  std::mutex mutex_;
  Bytes heard_;
  std::vector<Exchange> script_;
  std::atomic<bool> matched_{true};
};

// A write frame (header with the several bit when data holds more than
// one byte, two address bytes, count, data) and a read request.
Bytes WriteFrame(uint8_t command, uint16_t address, const Bytes& data);
Bytes ReadRequest(uint8_t command, uint16_t address, int count);
// An acknowledge followed by data.
Bytes Reply(uint8_t ack, const Bytes& data = {});
Bytes Concat(std::initializer_list<Bytes> parts);
// count bytes starting at first, counting up.
Bytes Counting(uint8_t first, int count);

}  // namespace kaltune::testing
