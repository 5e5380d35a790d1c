#include "persprog/link/box_replies.h"

namespace persprog {

bool TakeEchoByte(EchoTracker& echo, uint8_t byte) {
  if (echo.broken || echo.matched >= kFrameBytes) return false;
  if (byte != echo.frame->bytes[echo.matched]) {
    echo.broken = true;
    return false;
  }
  ++echo.matched;
  return true;
}

void StartAckWatch(AckWatch& watch, const Frame& frame) {
  watch = AckWatch{};
  watch.echo.frame = &frame;
}

void AckWatchByte(AckWatch& watch, uint8_t byte, bool frameLeft, uint64_t nowMs) {
  bool echoUnderWay = watch.echo.matched > 0;
  bool echo = TakeEchoByte(watch.echo, byte);
  // A byte close behind an ETX shows it was no answer, and a line that
  // does that (a flood, a run of ETX) gives none for this frame; only an
  // echo going on behind the ETX of its first byte leaves the wait open.
  if (watch.pending && !echo) watch.spoiled = true;
  watch.pending = false;
  if (watch.spoiled || byte != ETX || !frameLeft) return;
  // Inside an echo that has begun, an ETX is one of the frame's own bytes.
  if (echo && echoUnderWay) return;
  watch.pending = true;
  watch.pendingSince = nowMs;
}

bool AckWatchDone(const AckWatch& watch, uint64_t nowMs, unsigned settleMs) {
  return watch.pending && nowMs - watch.pendingSince >= settleMs;
}

void StartImageCollector(ImageCollector& collector, const Frame& frame, uint8_t* image) {
  collector = ImageCollector{};
  collector.echo.frame = &frame;
  collector.image = image;
}

static void Store(ImageCollector& collector, uint8_t byte) {
  if (collector.received < kImageBytes) collector.image[collector.received++] = byte;
}

void ImageCollectorByte(ImageCollector& collector, uint8_t byte, bool frameLeft) {
  bool echo = TakeEchoByte(collector.echo, byte);
  if (!frameLeft) return;  // the box has not had the whole frame yet
  if (echo) {
    // Held until the echo is whole (dropped) or breaks off (image bytes).
    collector.held[collector.heldCount++] = byte;
    if (collector.echo.matched == kFrameBytes) collector.heldCount = 0;
    return;
  }
  for (int i = 0; i < collector.heldCount; ++i) Store(collector, collector.held[i]);
  collector.heldCount = 0;
  Store(collector, byte);
}

bool ImageComplete(const ImageCollector& collector) { return collector.received == kImageBytes; }

}  // namespace persprog
