// What counts as the box's answer, byte by byte, without a serial port.
#include "persprog/link/box_replies.h"

#include <gtest/gtest.h>

#include <vector>

namespace persprog {
namespace {

// One received byte: its value, whether the frame had left by then, and
// the time it came (ms).
struct Rx {
  uint8_t byte;
  bool left;
  uint64_t at;
};

// Each frame carries 03h, the value of ETX, somewhere else: here in byte 1, in the next frame in
// the first and last bytes, and in the option word in byte 2. Their echoes must not pass for an
// acknowledgement.
const Frame kChannel3 = {{2, 3, 0x10, 0x39, 0x00, 0xA0, 0x2B, 0x00}};
const Frame kChannel5OnEeprom2 = {{3, 5, 0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x03}};
const Frame kOptionWord = {{6, 0x3B, 0x03, 0x30, 0, 0, 0, 0}};

constexpr unsigned kSettle = 20;

// Feeds the bytes and asks, 100 ms after the last one, whether the frame
// was acknowledged.
bool Acknowledged(const Frame& frame, const std::vector<Rx>& bytes) {
  AckWatch watch;
  StartAckWatch(watch, frame);
  uint64_t last = 0;
  for (const Rx& rx : bytes) {
    // Asked before the byte is fed, because the quiet up to its arrival counts. With an ETX at 5
    // and another byte at 40, 35 ms have passed and the frame is acknowledged; feeding the byte
    // first would spoil the watch.
    if (AckWatchDone(watch, rx.at, kSettle)) return true;
    AckWatchByte(watch, rx.byte, rx.left, rx.at);
    last = rx.at;
  }
  return AckWatchDone(watch, last + 100, kSettle);
}

std::vector<Rx> EchoOf(const Frame& frame, bool left, uint64_t at) {
  std::vector<Rx> bytes;
  // All bytes get the same time, so no ETX inside the echo ever has the settle time behind it.
  for (uint8_t b : frame.bytes) bytes.push_back({b, left, at});
  return bytes;
}

// The first n bytes of the echo before the frame has left, the rest after.
std::vector<Rx> Straddling(const Frame& frame, int n) {
  std::vector<Rx> bytes = EchoOf(frame, true, 3);
  // With n = 5, bytes 0 to 4 count as early and 5 to 7 as late. The tracker must follow the early
  // ones too, or the late ones would not be known as echo. n may not exceed the frame's 8 bytes.
  for (int i = 0; i < n; ++i) bytes[i].left = false;
  return bytes;
}

std::vector<Rx> Join(std::vector<Rx> a, const std::vector<Rx>& b) {
  a.insert(a.end(), b.begin(), b.end());
  return a;
}

TEST(AckWatchTest, WhatAcknowledgesAFrame) {
  std::vector<Rx> flood;
  // The first value is 3, an ETX at 0 ms, and the next byte comes at 10 ms, inside the 20 ms
  // settle time, so the watch is spoiled from then on. The factor 37 is odd, so no value repeats
  // within the 200 bytes.
  for (int i = 0; i < 200; ++i) flood.push_back({static_cast<uint8_t>(i * 37 + 3), true, static_cast<uint64_t>(i * 10)});
  // The rows differ in what stands before and behind the ETX. For the EEPROM 2 echo, the first 03h
  // starts a wait, the 05h behind it continues the echo and ends that wait without spoiling it,
  // and the closing 03h is taken as echo. A separate ETX at 30 ms can therefore still acknowledge.
  struct Case {
    const char* name;
    const Frame& frame;
    std::vector<Rx> bytes;
    bool acknowledged;
  } cases[] = {
      {"a lone ETX", kChannel3, {{ETX, true, 5}}, true},
      {"other bytes, then ETX", kChannel3, {{0x15, true, 1}, {0x00, true, 2}, {0x7F, true, 3}, {ETX, true, 4}}, true},
      {"nothing", kChannel3, {}, false},
      {"an ETX before the frame left", kChannel3, {{ETX, false, 0}}, false},
      {"a run of ETX before the frame left", kChannel3, {{ETX, false, 0}, {ETX, false, 0}, {ETX, false, 1}}, false},
      {"an ETX with more bytes close behind", kChannel3, {{ETX, true, 5}, {0x41, true, 10}}, false},
      {"a run of ETX after the frame left", kChannel3, {{ETX, true, 5}, {ETX, true, 14}, {ETX, true, 23}, {ETX, true, 32}},
       false},
      {"an ETX, then a byte after the settle time", kChannel3, {{ETX, true, 5}, {0x41, true, 40}}, true},
      {"a lone ETX after one with a byte close behind", kChannel3, {{ETX, true, 5}, {0x41, true, 10}, {ETX, true, 200}},
       false},
      {"a flood", kChannel3, flood, false},
      {"the echo of a frame with 03h in byte 1", kChannel3, EchoOf(kChannel3, true, 3), false},
      {"an echo that came while the frame left", kChannel3, Straddling(kChannel3, 5), false},
      {"an echo ending in 03h", kChannel5OnEeprom2, EchoOf(kChannel5OnEeprom2, true, 3), false},
      {"the echo of a word frame carrying 03h", kOptionWord, EchoOf(kOptionWord, true, 3), false},
      {"an echo, then the box's ETX", kChannel3, Join(EchoOf(kChannel3, true, 3), {{ETX, true, 30}}), true},
      {"an echo on EEPROM 2, then the box's ETX", kChannel5OnEeprom2,
       Join(EchoOf(kChannel5OnEeprom2, true, 3), {{ETX, true, 30}}), true},
      {"EEPROM 2: the box's ETX alone", kChannel5OnEeprom2, {{ETX, true, 8}}, true},
      {"a broken-off echo, then ETX", kChannel3, {{2, true, 1}, {9, true, 2}, {ETX, true, 3}}, true},
  };
  for (const Case& c : cases) EXPECT_EQ(Acknowledged(c.frame, c.bytes), c.acknowledged) << c.name;
}

TEST(AckWatchTest, TheAcknowledgementWaitsForTheSettleTime) {
  AckWatch watch;
  StartAckWatch(watch, kChannel3);
  AckWatchByte(watch, ETX, true, 100);
  // The limit is inclusive: 19 ms of quiet is too little and 20 ms is enough. Asking does not
  // change the watch, so both times can be tried on the same one.
  EXPECT_FALSE(AckWatchDone(watch, 100 + kSettle - 1, kSettle));
  EXPECT_TRUE(AckWatchDone(watch, 100 + kSettle, kSettle));
}

const Frame kRead = {{0, 0, 3, 3, 3, 3, 3, 3}};

struct Collected {
  int received;
  std::vector<uint8_t> image;
};

Collected Collect(const std::vector<Rx>& bytes) {
  // The buffer has exactly the size of an image, and places that were never stored keep 0xEE.
  std::vector<uint8_t> image(kImageBytes, 0xEE);
  ImageCollector collector;
  StartImageCollector(collector, kRead, image.data());
  // Feeding goes on after the image is complete, so the 140-byte case shows that the surplus is
  // ignored.
  for (const Rx& rx : bytes) ImageCollectorByte(collector, rx.byte, rx.left);
  return {collector.received, image};
}

std::vector<Rx> Answer(int count, int first) {
  std::vector<Rx> bytes;
  // Starting at 1 keeps these bytes from matching the read frame, which begins with 0, so the
  // collector stores them at once.
  for (int i = 0; i < count; ++i) bytes.push_back({static_cast<uint8_t>(first + i), true, 0});
  return bytes;
}

std::vector<uint8_t> Ramp(int count, int first) {
  std::vector<uint8_t> bytes;
  // Must follow the same formula as Answer, since it gives the image expected from those bytes.
  for (int i = 0; i < count; ++i) bytes.push_back(static_cast<uint8_t>(first + i));
  return bytes;
}

TEST(ImageCollectorTest, WhichBytesAreTheImage) {
  // An image that starts like the read frame but is none: channel 1 with
  // receive word 0, option byte 3.
  std::vector<Rx> lookalike = {{0, true, 0}, {0, true, 0}, {3, true, 0}, {0x20, true, 0}};
  // The first three bytes match the frame and are held back. 0x20 arrives where the frame has 3,
  // so the held bytes are stored, then 0x20 itself; with these 124 more the image reaches 128
  // bytes.
  std::vector<Rx> lookalikeRest = Answer(124, 10);
  std::vector<uint8_t> lookalikeImage = {0, 0, 3, 0x20};
  std::vector<uint8_t> rest = Ramp(124, 10);
  lookalikeImage.insert(lookalikeImage.end(), rest.begin(), rest.end());
  // An echo that arrives before the frame has left is not stored, but it is still tracked to its
  // end, so the answer behind it starts a clean image. An echo that arrives afterwards is held and
  // dropped at its eighth byte, which leaves a count of 0.
  struct Case {
    const char* name;
    std::vector<Rx> bytes;
    int received;
    std::vector<uint8_t> image;  // empty: not checked
  } cases[] = {
      {"128 bytes", Answer(128, 1), 128, Ramp(128, 1)},
      {"more than 128: the first 128", Answer(140, 1), 128, Ramp(128, 1)},
      {"bytes before the frame left are none of it", Join({{0x55, false, 0}, {ETX, false, 0}}, Answer(128, 1)), 128,
       Ramp(128, 1)},
      {"an echo in front is dropped", Join(EchoOf(kRead, true, 0), Answer(128, 1)), 128, Ramp(128, 1)},
      {"an echo begun before the frame left", Join(EchoOf(kRead, false, 0), Answer(128, 1)), 128, Ramp(128, 1)},
      {"an echo alone is no image", EchoOf(kRead, true, 0), 0, {}},
      {"an image that starts like the frame", Join(lookalike, lookalikeRest), 128, lookalikeImage},
      {"a short answer", Answer(100, 1), 100, {}},
  };
  for (const Case& c : cases) {
    Collected got = Collect(c.bytes);
    EXPECT_EQ(got.received, c.received) << c.name;
    if (!c.image.empty()) {
      EXPECT_EQ(got.image, c.image) << c.name;
    }
  }
}

}  // namespace
}  // namespace persprog
