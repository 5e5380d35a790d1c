#include "kaltune/link/device_link.h"

#include <algorithm>

#include "kaltune/link/serial_driver.h"

namespace kaltune {

DeviceLinkState deviceLink;

namespace {

constexpr uint8_t kRefusalCodeMask = 0x3F;

// Only the low six bits choose the error, so 42h gives code 2 whatever acknowledge was expected.
LinkError RefusalError(uint8_t reply) {
  switch (reply & kRefusalCodeMask) {
    case 1: return kLinkRefused1;
    case 2: return kLinkRefused2;
    case 3: return kLinkRefused3;
    case 17: return kLinkRefused17;
    default: return kLinkWrongReply;
  }
}

uint8_t HeaderOf(uint8_t command, bool read, int count) {
  uint8_t header = command & kFrameCommandMask;
  if (read) header |= kFrameRead;
  if (count > 1) header |= kFrameSeveral;
  return header;
}

void SendWriteFrame(uint8_t header, int addressLength, uint32_t address, int count, int bufferOffset) {
  deviceLink.frame = {header, address, count};
  SendByte(header);
  SendAddress(address, addressLength);
  if (count > 1) SendByte(static_cast<uint8_t>(count & 0xFF));
  for (int i = 0; i < count; ++i) SendByte(deviceLink.buffer[static_cast<size_t>(bufferOffset + i)]);
}

}  // namespace

void ResyncLink() {
  Resync();
  deviceLink.error = kLinkOk;
}

void SendAddress(uint32_t address, int length) {
  for (int i = length - 1; i >= 0; --i) SendByte(static_cast<uint8_t>((address >> (8 * i)) & 0xFF));
}

// Success leaves the error untouched, so callers must clear an old one before they wait.
void WaitAck(uint8_t expected) {
  int reply = ReceiveWithTimeout(kLinkWaitTicks);
  if (reply == kNoByte) {
    deviceLink.error = kLinkNoAck;
  } else if (reply != expected) {
    deviceLink.error = RefusalError(static_cast<uint8_t>(reply));
  }
}

void WriteRegisters(uint8_t command, int addressLength, uint32_t address, int count, int bufferOffset, int retries) {
  // The frame's data must lie in the buffer.
  bufferOffset = std::clamp(bufferOffset, 0, kLinkBufferBytes);
  count = std::clamp(count, 0, kLinkBufferBytes - bufferOffset);
  uint8_t header = HeaderOf(command, false, count);
  // A stale byte left in the ring would otherwise be taken for this frame's acknowledge.
  FlushReceive();
  do {
    // This also catches an error left by an earlier operation, before the first frame goes out.
    if (deviceLink.error != kLinkOk) ResyncLink();
    SendWriteFrame(header, addressLength, address, count, bufferOffset);
    WaitAck(AcknowledgeOf(header));
    --retries;
  } while (retries > 0 && deviceLink.error != kLinkOk);
}

void ReadRegisters(uint8_t command, int addressLength, uint32_t address, int count, int length, int retries) {
  FlushReceive();
  deviceLink.error = kLinkOk;
  ReadState& r = deviceLink.read;
  r.command = command;
  r.addressLength = addressLength;
  r.retries = retries;
  r.currentAddress = address;
  // Inclusive end: 300 registers from address 0 end at 299.
  r.endAddress = static_cast<int64_t>(address) + count - 1;
  r.windowStart = 1;
  r.windowEnd = 0;
  length = std::clamp(length, 0, kLinkBufferBytes);
  for (int i = 0; i < length && deviceLink.error == kLinkOk; ++i)
    deviceLink.buffer[static_cast<size_t>(i)] = static_cast<uint8_t>(ReadNextByte() & 0xFF);
}

int ReadNextByte() {
  ReadState& r = deviceLink.read;
  int attempts = r.retries;
  int result = kNoByte;
  do {
    if (deviceLink.error != kLinkOk) {
      ResyncLink();
      // An empty window forces a new request from currentAddress, which has not moved past the
      // missing byte.
      r.windowEnd = r.windowStart - 1;  // what was asked for is no longer coming
    }
    if (r.currentAddress < r.windowStart || r.currentAddress > r.windowEnd) SendReadRequest();
    if (deviceLink.error == kLinkOk) {
      result = ReceiveWithTimeout(kLinkWaitTicks);
      if (result == kNoByte) deviceLink.error = kLinkNoData;
      else ++r.currentAddress;
    }
    --attempts;
  } while (attempts > 0 && deviceLink.error != kLinkOk);
  return result;
}

void SendReadRequest() {
  ReadState& r = deviceLink.read;
  int64_t start = r.currentAddress;
  int count = static_cast<int>(std::min<int64_t>(r.endAddress - start + 1, kMaxRequestRegisters));
  uint8_t header = HeaderOf(r.command, true, count);
  deviceLink.frame = {header, static_cast<uint32_t>(start), count};
  SendByte(header);
  SendAddress(static_cast<uint32_t>(start), r.addressLength);
  if (count > 1) SendByte(static_cast<uint8_t>(count & 0xFF));
  WaitAck(AcknowledgeOf(header));
  r.windowStart = start;
  r.windowEnd = start + count - 1;
}

}  // namespace kaltune
