// What the box's replies mean, byte by byte, apart from the serial port:
// whether an ETX acknowledges the frame just sent, and which received bytes
// are the image of a read. Pure state machines fed with each byte as it
// comes and whether the frame had left the port by then, so the transfer
// and a fuzz target can drive them alike.
//
// What callers may rely on:
//   - Nothing that arrives before the frame's last byte has left is an
//     answer: the box answers only a whole frame.
//   - Bytes that repeat the frame from its first byte are an echo of it (a
//     cable or box that echoes what it is sent) and never an answer. An ETX
//     that could be the echo of a frame's first byte counts only when the
//     echo does not go on behind it.
//   - An ETX is the acknowledgement only when the line stays quiet behind
//     it for the settle time: a box sends one ETX and then programs. An ETX
//     with more bytes close behind it (a flood, noise, a stale run of ETX)
//     makes the whole wait fail, since such a line can fake any answer.
//     Other bytes before the ETX are skipped.
//   - An image is the first 128 answer bytes; an echo of the read frame in
//     front of them is dropped.
#pragma once

#include <cstdint>

namespace persprog {

constexpr int kFrameBytes = 8;
constexpr uint8_t ETX = 0x03;

struct Frame {
  uint8_t bytes[kFrameBytes];
};

// Follows an echo of the frame: how many of its bytes have come back in
// order from the first, until a byte that is not the next one.
struct EchoTracker {
  const Frame* frame = nullptr;
  int matched = 0;
  bool broken = false;
};
// True when byte continues the echo (and counts it).
bool TakeEchoByte(EchoTracker& echo, uint8_t byte);

struct AckWatch {
  EchoTracker echo;
  bool pending = false;     // an ETX came; waiting for the quiet behind it
  bool spoiled = false;     // an ETX had bytes close behind it: no answer will count
  uint64_t pendingSince = 0;
};
void StartAckWatch(AckWatch& watch, const Frame& frame);
// A byte came at nowMs; frameLeft when the frame had left the port by then.
void AckWatchByte(AckWatch& watch, uint8_t byte, bool frameLeft, uint64_t nowMs);
// True once an ETX has been followed by settleMs of quiet.
bool AckWatchDone(const AckWatch& watch, uint64_t nowMs, unsigned settleMs);

constexpr int kImageBytes = 128;

struct ImageCollector {
  EchoTracker echo;
  uint8_t* image = nullptr;  // kImageBytes
  int received = 0;          // image bytes stored
  uint8_t held[kFrameBytes] = {};
  int heldCount = 0;         // answer bytes that may yet turn out to be an echo
};
void StartImageCollector(ImageCollector& collector, const Frame& frame, uint8_t* image);
void ImageCollectorByte(ImageCollector& collector, uint8_t byte, bool frameLeft);
bool ImageComplete(const ImageCollector& collector);

}  // namespace persprog
