// BIOS keyboard (int 16h): a key is a 16-bit word, scan code in the high
// byte and character in the low byte; extended keys (function, cursor and
// Alt keys) have character 0.
#pragma once

#include <cstdint>

namespace pc {

// Scan codes of the keys the programs use, as the BIOS reports them.
enum BiosScan : uint8_t {
  kScanEsc = 0x01, kScanBackspace = 0x0E, kScanTab = 0x0F, kScanEnter = 0x1C,
  kScanAltW = 0x11, kScanAltX = 0x2D,
  kScanF1 = 0x3B, kScanF2 = 0x3C, kScanF3 = 0x3D, kScanF4 = 0x3E, kScanF5 = 0x3F,
  kScanF6 = 0x40, kScanF7 = 0x41, kScanF8 = 0x42, kScanF9 = 0x43, kScanF10 = 0x44,
  kScanHome = 0x47, kScanUp = 0x48, kScanPgUp = 0x49, kScanLeft = 0x4B,
  kScanRight = 0x4D, kScanEnd = 0x4F, kScanDown = 0x50, kScanPgDn = 0x51,
  kScanIns = 0x52, kScanDel = 0x53,
};

constexpr uint16_t BiosKey(uint8_t scan, uint8_t character) {
  return static_cast<uint16_t>(scan << 8 | character);
}

// int 16h function 01h: is a key waiting? When none is, the program is
// idle: the machine sleeps until a key or the next moment something is due
// (machine.h, WaitIdle) before answering, so a polling loop costs nothing
// and a key is seen at once.
bool BiosKeyAvailable();

// The key at the head of the type-ahead buffer, left there; false when
// none is waiting. Takes in the keys the host already has but never waits,
// so a transfer can watch for Esc without slowing down.
bool BiosPeekKey(uint16_t* key);

// int 16h function 00h: waits for a key and takes it. The next idle poll
// after a key taken only looks (idle.h, NoteKeyTaken).
uint16_t BiosReadKey();

// Files a key as the keyboard interrupt would (host backends and tests).
// False when the 15-key type-ahead buffer is full.
bool BiosStuffKey(uint16_t key);

// The type-ahead buffer holds 15 keys.
bool BiosKeyBufferFull();

// Empties the type-ahead buffer.
void ResetKeyboard();

}  // namespace pc
