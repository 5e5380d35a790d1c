// The register-frame protocol with the programming device: register writes
// and reads carried by acknowledged frames, with retries and a break-and-
// flush resynchronisation in between.
//
//   write frame   header (command, + 40h when count > 1), address (most
//                 significant byte first), count (only when > 1), data
//   read request  header (80h + command, + 40h when count > 1), address,
//                 count (only when > 1; 256 is sent as 0)
//   acknowledge   (header AND C0h) XOR C0h: C0h, 80h, 40h or 00h; a reply
//                 with low six bits set is a refusal with that code; a
//                 read's acknowledge is followed by its data bytes
//
// One read request covers up to 256 registers (the read window); the data
// bytes are then taken one at a time. A byte that does not come ends the
// window: after a Resync the next attempt asks again from that byte's
// address, so the buffer always holds the registers in address order.
//
// Callers may rely on:
//   - deviceLink.error is the LinkError of the last failed attempt; it
//     stays set until the next read starts or a write resynchronises.
//   - A write frame is sent at most retries times, a read gives each data
//     byte at most retries attempts; nothing waits longer than
//     kLinkWaitTicks for any one byte.
//   - deviceLink.frame is the last write frame or read request sent.
//   - Reads fill deviceLink.buffer from index 0; a failed byte leaves the
//     low byte of kNoByte (0) in its place, so a caller must test error.
#pragma once

#include <array>
#include <cstdint>

namespace kaltune {

constexpr int kLinkBufferBytes = 4096;
constexpr int kLinkRetries = 3;          // every transfer operation passes this
constexpr int kMaxRequestRegisters = 256;

enum LinkError : uint16_t {
  kLinkOk = 0,
  kLinkNoAck = 3,         // no acknowledge byte in time
  kLinkNoData = 4,        // a data byte did not come in time
  kLinkRefused1 = 5,      // refusal codes 1, 2, 3 and 17
  kLinkRefused2 = 6,
  kLinkRefused3 = 7,
  kLinkRefused17 = 8,
  kLinkWrongReply = 9,    // any other reply
};

// Header bits.
constexpr uint8_t kFrameRead = 0x80;
constexpr uint8_t kFrameSeveral = 0x40;
constexpr uint8_t kFrameCommandMask = 0x3F;
constexpr uint8_t kFrameTopBits = 0xC0;

// The acknowledge that answers a frame with this header.
constexpr uint8_t AcknowledgeOf(uint8_t header) { return static_cast<uint8_t>((header & kFrameTopBits) ^ kFrameTopBits); }

struct ReadState {
  uint8_t command = 0;
  int addressLength = 0;
  int retries = 0;
  // Addresses are 32-bit; held wider so that an empty window below
  // address 0 stays empty.
  int64_t currentAddress = 0;
  int64_t endAddress = 0;
  int64_t windowStart = 1;
  int64_t windowEnd = 0;
};

// The last frame sent, so that a failure can name it: the header, the
// first register and how many registers the frame covers.
struct LastFrame {
  uint8_t header = 0;
  uint32_t address = 0;
  int count = 0;
};

struct DeviceLinkState {
  LinkError error = kLinkOk;
  LastFrame frame;
  std::array<uint8_t, kLinkBufferBytes> buffer{};
  ReadState read;
};

extern DeviceLinkState deviceLink;

// Sends count bytes of the buffer from bufferOffset on to count registers
// of the command's space from address on.
void WriteRegisters(uint8_t command, int addressLength, uint32_t address, int count, int bufferOffset, int retries);
// Reads length bytes into the buffer from index 0, out of the count
// registers from address on.
void ReadRegisters(uint8_t command, int addressLength, uint32_t address, int count, int length, int retries);

// The steps of a read and a frame, for the reads above.
int ReadNextByte();
void SendReadRequest();
void SendAddress(uint32_t address, int length);
void WaitAck(uint8_t expected);

// Resync of the serial line, and the link error cleared.
void ResyncLink();

}  // namespace kaltune
