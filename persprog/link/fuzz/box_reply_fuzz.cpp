// The box's replies byte by byte, as the transfer feeds them to the reply
// state machines. Input byte 0 bit 0 picks the machine (0 the acknowledge
// watch of a write frame, 1 the image collector of the read frame), bytes
// 1..8 are the frame sent, then pairs: (bit 7 the frame has left the port
// (it stays left once it has), bits 0-6 the gap in ms before the byte;
// the byte). The checks are what the transfer relies on:
//   - an acknowledge is an ETX that came after the frame had left, with at
//     least the settle time of quiet behind it;
//   - an image is 128 bytes that came after the frame had left, in order,
//     with at most the rest of an echo of the frame dropped in front.
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "persprog/link/box_replies.h"
#include "persprog/link/transfer.h"

using namespace persprog;

namespace {

struct Arrival {
  uint8_t byte;
  bool frameLeft;
  uint64_t ms;
};

void Fail(const char* what) {
  fprintf(stderr, "box_reply_fuzz: %s\n", what);
  abort();
}

std::vector<Arrival> Arrivals(const uint8_t* data, size_t size) {
  std::vector<Arrival> arrivals;
  bool left = false;
  uint64_t ms = 1000;
  for (size_t i = 1 + kFrameBytes; i + 1 < size; i += 2) {
    left = left || (data[i] & 0x80) != 0;
    ms += data[i] & 0x7F;
    arrivals.push_back({data[i + 1], left, ms});
  }
  return arrivals;
}

void CheckAcknowledge(const Frame& frame, const std::vector<Arrival>& arrivals) {
  AckWatch watch;
  StartAckWatch(watch, frame);
  const Arrival* last = nullptr;
  auto check = [&](uint64_t now) {
    if (!AckWatchDone(watch, now, kSettleMs)) return false;
    if (!last || last->byte != ETX) Fail("acknowledged without an ETX last");
    if (!last->frameLeft) Fail("acknowledged by an ETX from before the frame had left");
    if (now - last->ms < kSettleMs) Fail("acknowledged without the quiet behind the ETX");
    return true;
  };
  for (const Arrival& a : arrivals) {
    if (check(a.ms)) return;  // the transfer stops waiting here
    AckWatchByte(watch, a.byte, a.frameLeft, a.ms);
    last = &a;
  }
  check((last ? last->ms : 0) + kSettleMs);
}

void CheckImage(const Frame& frame, const std::vector<Arrival>& arrivals) {
  uint8_t image[kImageBytes + 16];
  memset(image, 0xEE, sizeof image);
  ImageCollector collector;
  StartImageCollector(collector, frame, image);
  std::vector<uint8_t> answer;  // what came after the frame had left
  for (const Arrival& a : arrivals) {
    if (ImageComplete(collector)) break;
    ImageCollectorByte(collector, a.byte, a.frameLeft);
    if (a.frameLeft) answer.push_back(a.byte);
    if (collector.received > kImageBytes) Fail("more than an image stored");
  }
  for (size_t i = kImageBytes; i < sizeof image; ++i)
    if (image[i] != 0xEE) Fail("a byte stored behind the image");
  if (!ImageComplete(collector)) return;
  // The image is the answer from some j on, where the j bytes dropped are
  // the end of the frame (the rest of its echo).
  for (size_t j = 0; j <= static_cast<size_t>(kFrameBytes) && j + kImageBytes <= answer.size(); ++j) {
    bool echoTail = memcmp(answer.data(), frame.bytes + kFrameBytes - j, j) == 0;
    if (echoTail && memcmp(image, answer.data() + j, kImageBytes) == 0) return;
  }
  Fail("the image is not the answer with at most an echo dropped in front");
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1 + static_cast<size_t>(kFrameBytes)) return 0;
  Frame frame;
  memcpy(frame.bytes, data + 1, kFrameBytes);
  std::vector<Arrival> arrivals = Arrivals(data, size);
  if (data[0] & 1) CheckImage(frame, arrivals);
  else CheckAcknowledge(frame, arrivals);
  return 0;
}
