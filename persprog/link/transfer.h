// The frame protocol with the programming box: the whole EEPROM read into
// RawImage, and the changed channels, their checksum words and the option
// block written back, every write frame answered by ETX.
//
// Frames are 8 bytes (e = EEPROM selector: 0 for type '1', 1 for '2'):
//   read all       e,   0,        3 3 3 3 3 3         -> 128 image bytes
//   write channel  e+2, c 1..16,  the channel's 6 image bytes -> ETX
//   write word     e+6, word w,   byte 2w, byte 2w+1, 0 0 0 0 -> ETX
//
// On any failure both set abortFlag and linkFailed and show the link
// failure window; the port must have been set up (BIOS serial init) first.
#pragma once

#include <cstdint>
#include <string>

#include "persprog/link/box_replies.h"

namespace persprog {

// How long the link waits, in place of the poll counts of the DOS
// program (see docs/decisions.md): a read fails when no byte has come for
// kDataTimeoutMs, or when the whole read takes longer than
// ReadTimeLimitMs; a write frame when its ETX has not come within
// kEtxTimeoutMs; after every ETX the box gets kSettleMs of quiet line
// before the next frame.
constexpr unsigned kDataTimeoutMs = 2000;
constexpr unsigned kEtxTimeoutMs = 2000;
constexpr unsigned kSettleMs = 20;
constexpr unsigned kOptionWordPauseMs = 500;
// The whole read may take kDataTimeoutMs for the box to start plus this
// many times the wire time of the read frame and the image.
constexpr unsigned kReadWireTimes = 3;
// Before each frame the link drops what the line has brought, for at most
// this long (and at most 1024 bytes), so a flood cannot hold it there.
constexpr unsigned kEmptyQueueMs = 100;

// The bound of a whole read at the line the BIOS serial settings byte sets.
unsigned ReadTimeLimitMs(uint8_t lineSettings);

// Every frame starts on an empty receive queue and counts only an answer
// that comes after its last byte has left (see box_replies.h). Esc during a
// read ends it as a link failure.
void ReadImage();
// After a failure: the port and the frame it stopped at, in words
// ("COM1: no acknowledgement (ETX) for the frame of channel 3").
extern std::string linkFailureText;
void WriteImage();
void ShowLinkFailure();

// How far the last WriteImage got, for a write cut short (a signal ends a
// batch write between two polls): the channels whose frame and checksum
// word the box acknowledged, what was on the line, and the option words
// acknowledged. Bit c - 1 stands for channel c.
constexpr int kOptionBlockInFlight = -1;
struct WriteProgress {
  bool started = false;
  uint16_t channelsToSend = 0;
  uint16_t channelsDone = 0;
  int inFlight = 0;  // the channel being sent, kOptionBlockInFlight, or 0
  bool optionsToSend = false;
  int optionWordsDone = 0;  // of 8
};
extern WriteProgress writeProgress;

}  // namespace persprog
