// The programming device's register spaces as the transfers use them (all
// addressed with two address bytes), its control values and the access
// sequence. devsim, the simulated device, is built from the same header,
// so the two cannot drift apart.
//
//   space 0  identity   3 major version, 4 minor version (0..99),
//                       5 revision letter (0 none, 1 A, ...), 6 length n of
//                       the identification text, 7 .. 6 + n the text;
//                       0-2 not used
//   space 1  access     0-5: the access sequence opens the memory; six
//                       zero bytes close it again
//   space 2  control    0 control (write starts an action) and status
//                       (read two bytes: byte 0 bit 7 done, bits 0-1 the
//                       memory size code after action 4); 1 block number;
//                       2-33 block buffer
#pragma once

#include <array>
#include <cstdint>

namespace kaltune {

constexpr int kDeviceAddressLength = 2;
constexpr int kBlockBytes = 32;

enum DeviceSpace : uint8_t { kSpaceIdentity = 0, kSpaceAccess = 1, kSpaceControl = 2 };

enum IdentityRegister : uint16_t {
  kIdMajor = 3,
  kIdMinor = 4,
  kIdRevision = 5,
  kIdTextLength = 6,
  kIdText = 7,
};
constexpr int kIdentityBytes = 7;  // registers 0..6, read in one request

enum ControlRegister : uint16_t { kCtlStatus = 0, kCtlBlockNumber = 1, kCtlBlockBuffer = 2 };
constexpr int kStatusBytes = 2;
constexpr uint8_t kStatusDone = 0x80;
constexpr uint8_t kStatusSizeMask = 0x03;

// Control values and the status reads each may take to report done.
enum ControlValue : uint8_t {
  kActionEndWrite = 0x00,   // not polled
  kActionReportSize = 0x04,
  kActionEndRead = 0x05,
  kActionReadBlock = 0x40,  // memory block (block number) into the buffer
  kActionWriteBlock = 0x60, // the buffer into memory block (block number)
};
constexpr int kPollsReportSize = 17;
constexpr int kPollsEndRead = 34;
constexpr int kPollsReadBlock = 34;
constexpr int kPollsWriteBlock = 100;
constexpr int kPollsEndWrite = 17;

// Memory size codes of status byte 0 after action 4.
constexpr int MemoryBytesOfSizeCode(int code) { return code > 1 ? 2048 : code == 1 ? 512 : 128; }

// The access sequence every transfer writes to space 1 before it moves the
// memory. The device refuses block actions until it holds this value. The
// bytes alternate their bits so that a line stuck at one level, or a
// sequence shifted by a byte, never matches.
constexpr std::array<uint8_t, 6> kAccessSequence = {0x5A, 0xA5, 0x3C, 0xC3, 0x96, 0x69};
constexpr int kAccessBytes = static_cast<int>(kAccessSequence.size());

}  // namespace kaltune
