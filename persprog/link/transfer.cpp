#include "persprog/link/transfer.h"

#include <string>

#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/uart8250.h"
#include "pc/video.h"
#include "persprog/link/serial_port.h"
#include "persprog/personality/image.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

enum FrameCode : uint8_t { kFrameRead = 0, kFrameChannel = 2, kFrameWord = 6 };
constexpr int kFrameBytes = 8;
constexpr uint8_t kFirstChecksumWord = 0x2F;  // + pair number k = 1..8
constexpr uint8_t kFirstOptionWord = 0x38;
constexpr uint8_t kLastOptionWord = 0x3F;
constexpr uint16_t kStatusTransmitterEmpty = pc::kLsrTransmitterEmpty << 8;
constexpr unsigned kDrainTimeoutMs = 1000;

static uint8_t Selector() { return eepromType == '2' ? 1 : 0; }

static void ClearRow(int row) {
  crt::GotoXY(1, row);
  crt::ClrEol();
}

static void WriteAt(int column, int row, const std::string& text) {
  crt::GotoXY(column, row);
  crt::Write(text);
}

static void Fail() {
  ShowLinkFailure();
  abortFlag = true;
  linkFailed = true;
}

// The port's host device could not be opened: say which and why on row
// 25, so the user knows what to fix, then the usual failure.
static bool PortUsable() {
  pc::SerialPortState state = pc::SerialState(portIndex + 1);
  if (state.open) return true;
  ClearRow(kDiagnosticsRow);
  WriteAt(1, kDiagnosticsRow, state.error.substr(0, 79));
  Fail();
  return false;
}

static bool SendFrame(const uint8_t (&frame)[kFrameBytes]) {
  for (uint8_t byte : frame)
    if (!UartWriteByte(portIndex, byte)) return false;
  return true;
}

// Reads and drops bytes until ETX; *polls counts the polls made.
static bool WaitForEtx(unsigned* polls) {
  uint64_t deadline = pc::MachineMs() + kEtxTimeoutMs;
  bool got = false;
  *polls = 0;
  while (!got && pc::MachineMs() < deadline) {
    ++*polls;
    if (UartDataReady(portIndex)) got = UartReadByte(portIndex) == ETX;
  }
  pc::Delay(kSettleMs);
  return got;
}

static bool WaitTransmitterEmpty() {
  uint64_t deadline = pc::MachineMs() + kDrainTimeoutMs;
  for (;;) {
    uint16_t status = UartReadStatus(portIndex);
    ClearRow(kDiagnosticsRow);
    WriteAt(1, kDiagnosticsRow, std::to_string(status));
    if (status & kStatusTransmitterEmpty) return true;
    if (pc::MachineMs() >= deadline) return false;
  }
}

// Shows what arrived, byte for byte as glyphs, from row 4.
static void DumpImage() {
  uint8_t* video = pc::VideoMemory();
  int offset = (kBodyFirstRow - 1) * pc::kRowBytes;
  for (int i = 0; i < kEepromSize; ++i) {
    video[offset + 2 * i] = RawImage[i];
    video[offset + 2 * i + 1] = crt::TextAttr;
  }
}

void ReadImage() {
  if (!PortUsable()) return;
  const uint8_t frame[kFrameBytes] = {static_cast<uint8_t>(kFrameRead + Selector()), 0, 3, 3, 3, 3, 3, 3};
  bool sent = SendFrame(frame);
  int received = 0;
  ClearRow(kStatusRow);
  uint64_t lastByte = pc::MachineMs();
  while (sent && received < kEepromSize) {
    if (UartDataReady(portIndex)) {
      RawImage[received++] = UartReadByte(portIndex);
      lastByte = pc::MachineMs();
    } else {
      WriteAt(1, kStatusRow, std::to_string(received));
      if (pc::MachineMs() - lastByte > kDataTimeoutMs) break;
    }
  }
  if (received == kEepromSize) return;
  ClearBody();
  DumpImage();
  Fail();
}

static bool WriteWord(uint8_t word, uint8_t low, uint8_t high, unsigned* polls) {
  const uint8_t frame[kFrameBytes] = {static_cast<uint8_t>(kFrameWord + Selector()), word, low, high, 0, 0, 0, 0};
  return SendFrame(frame) && (ClearRow(kStatusRow), WaitForEtx(polls));
}

static bool WriteChannel(int c) {
  WriteAt(9, c + 4, "*");
  uint8_t frame[kFrameBytes] = {static_cast<uint8_t>(kFrameChannel + Selector()), static_cast<uint8_t>(c)};
  for (int i = 0; i < kChannelRecordSize; ++i) frame[2 + i] = RawImage[kChannelRecordSize * (c - 1) + i];
  unsigned polls = 0;
  if (!SendFrame(frame)) return false;
  ClearRow(kStatusRow);
  if (!WaitForEtx(&polls)) return false;
  WriteAt(1, kStatusRow, " Receiving ETX " + std::to_string(c));
  if (!WaitTransmitterEmpty()) return false;

  int k = (c + 1) / 2;
  if (!WriteWord(static_cast<uint8_t>(kFirstChecksumWord + k), RawImage[0x5E + 2 * k], RawImage[0x5F + 2 * k], &polls))
    return false;
  WriteAt(1, kStatusRow, " Receiving ETX Chk tim= " + std::to_string(polls));
  return true;
}

static bool WriteOptionBlock() {
  for (int w = kFirstOptionWord; w <= kLastOptionWord; ++w) {
    unsigned polls = 0;
    if (!WriteWord(static_cast<uint8_t>(w), RawImage[2 * w], RawImage[2 * w + 1], &polls)) return false;
    ClearRow(kStatusRow);
    WriteAt(1, kStatusRow, " Receiving ETX, J=" + std::to_string(w));
    pc::Delay(kOptionWordPauseMs);
  }
  return true;
}

void WriteImage() {
  if (!PortUsable()) return;
  if (UartDataReady(portIndex)) UartReadByte(portIndex);
  for (int c = 1; c <= kChannelCount; ++c) {
    if (channelChanged[c] && !WriteChannel(c)) return Fail();
  }
  if (channelChanged[0] && !WriteOptionBlock()) Fail();
}

void ShowLinkFailure() {
  static const char* const kLines[] = {
      " Serial link not responding..",
      "",
      "  Please  check : Set-up menu",
      "                  Programmer leads are connected",
      "                  Programmer is turned on",
      "                  If Radio is a QTR 7310 or QTR 7620 that the",
      "                  radio is turned on and the battery is connected",
      "",
      "    Any key to continue...",
  };
  AttentionChime();
  ScreenRegion* region = nullptr;
  OpenFramedWindow(kColumnCentre, 7, 70, 11, savedCursorShape, region, DoubleFrame);
  savedCursorShape = HideCursor();
  for (const char* line : kLines) crt::WriteLn(line);
  if (crt::ReadKey() == 0) crt::ReadKey();
  RestoreRegion(region);
}

}  // namespace persprog
