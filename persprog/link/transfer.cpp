#include "persprog/link/transfer.h"

#include <cstdio>
#include <string>
#include <vector>

#include "pc/bios_keyboard.h"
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
constexpr uint8_t kFirstChecksumWord = 0x2F;  // + pair number k = 1..8
constexpr uint8_t kFirstOptionWord = 0x38;
constexpr uint8_t kLastOptionWord = 0x3F;
constexpr uint16_t kStatusDataReady = pc::kLsrDataReady << 8;
constexpr uint16_t kStatusTransmitterEmpty = pc::kLsrTransmitterEmpty << 8;
constexpr unsigned kDrainTimeoutMs = 1000;
constexpr unsigned kKeyCheckMs = 20;
// More bytes than this in one wait for ETX, or waiting before a frame, is
// a flood: the wait ends on the count, whatever the clock does meanwhile.
constexpr unsigned kFloodBytes = 1024;
constexpr uint8_t kEscKey = 27;
constexpr int kScreenColumns = 80;
constexpr size_t kPortErrorRows = 4;  // rows 22 to 25

// Line-settings byte of BIOS serial init: baud in bits 7-5, parity
// enable bit 3, two stop bits bit 2, word length 5 + bits 1-0.
constexpr unsigned kBiosBaud[8] = {110, 150, 300, 600, 1200, 2400, 4800, 9600};
constexpr uint8_t kLineParityEnable = 0x08;
constexpr uint8_t kLineTwoStopBits = 0x04;
constexpr uint8_t kLineWordLengthMask = 0x03;

unsigned ReadTimeLimitMs(uint8_t lineSettings) {
  unsigned bits = 1 + 5 + (lineSettings & kLineWordLengthMask) + ((lineSettings & kLineParityEnable) ? 1 : 0) +
                  ((lineSettings & kLineTwoStopBits) ? 2 : 1);
  unsigned baud = kBiosBaud[lineSettings >> 5];
  unsigned wireMs = ((kFrameBytes + kImageBytes) * bits * 1000 + baud - 1) / baud;
  return kDataTimeoutMs + kReadWireTimes * wireMs;
}

static uint8_t Selector() { return eepromType == '2' ? 1 : 0; }

static void ClearRow(int row) {
  crt::GotoXY(1, row);
  crt::ClrEol();
}

static void WriteAt(int column, int row, const std::string& text) {
  crt::GotoXY(column, row);
  crt::Write(text);
}

std::string linkFailureText;

// What went wrong is kept for a job without a screen, which tells it
// instead of showing the window.
static void Fail(const std::string& reason) {
  linkFailureText = reason;
  if (!batchJob) ShowLinkFailure();
  abortFlag = true;
  linkFailed = true;
}

// The port's host device could not be opened: say which and why on row
// 25, so the user knows what to fix, then the usual failure.
static bool PortUsable() {
  pc::SerialPortState state = pc::SerialState(portIndex + 1);
  if (state.open) return true;
  // The reason names the device and the fix (a group to join), often more
  // than row 25 holds: while the failure window is up it takes the rows
  // above that it needs, which come back afterwards, row 25 keeping its
  // first line. 79 columns: a character in column 80 of row 25 would scroll.
  std::vector<std::string> lines = WrapLines(state.error, kScreenColumns - 1);
  if (lines.size() > kPortErrorRows) lines.resize(kPortErrorRows);
  int first = kDiagnosticsRow - static_cast<int>(lines.size()) + 1;
  ScreenRegion* borrowed = first < kDiagnosticsRow ? SaveRegion(1, first, kScreenColumns, kDiagnosticsRow - first, false)
                                                   : nullptr;
  for (size_t i = 0; i < lines.size(); ++i) {
    ClearRow(first + static_cast<int>(i));
    WriteAt(1, first + static_cast<int>(i), lines[i]);
  }
  Fail("COM" + std::to_string(portIndex + 1) + ": " + state.error);
  if (borrowed) {
    RestoreRegion(borrowed);
    ClearRow(kDiagnosticsRow);
    WriteAt(1, kDiagnosticsRow, lines[0]);
  }
  return false;
}

// Drops what the line has brought since the last frame (the rest of a
// read, a stale ETX), so that nothing sent before a frame can answer it.
static void EmptyReceiveQueue() {
  uint64_t deadline = pc::MachineMs() + kEmptyQueueMs;
  for (unsigned dropped = 0; dropped < kFloodBytes && UartDataReady(portIndex) && pc::MachineMs() < deadline; ++dropped)
    UartReadByte(portIndex);
}

static bool SendFrame(const Frame& frame) {
  EmptyReceiveQueue();
  for (uint8_t byte : frame.bytes)
    if (!UartWriteByte(portIndex, byte)) return false;
  return true;
}

// Waits for the box's ETX after a frame, reading every byte that comes;
// *polls counts the polls made. The ETX counts once the line has been
// quiet behind it for kSettleMs, which is also the time the box is given
// before the next frame.
static bool WaitForEtx(const Frame& frame, unsigned* polls) {
  AckWatch watch;
  StartAckWatch(watch, frame);
  uint64_t deadline = pc::MachineMs() + kEtxTimeoutMs;
  unsigned received = 0;
  *polls = 0;
  for (;;) {
    uint64_t now = pc::MachineMs();
    if (AckWatchDone(watch, now, kSettleMs)) return true;
    if ((now >= deadline && !watch.pending) || received >= kFloodBytes) return false;
    ++*polls;
    uint16_t status = UartReadStatus(portIndex);
    if (status & kStatusDataReady) {
      ++received;
      AckWatchByte(watch, UartReadByte(portIndex), (status & kStatusTransmitterEmpty) != 0, pc::MachineMs());
    }
  }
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

// Esc waiting at the head of the keyboard buffer: taken, and true.
static bool EscPressed() {
  uint16_t key = 0;
  if (!pc::BiosPeekKey(&key) || (key & 0xFF) != kEscKey) return false;
  pc::BiosReadKey();
  return true;
}

void ReadImage() {
  if (!PortUsable()) return;
  const Frame frame = {{static_cast<uint8_t>(kFrameRead + Selector()), 0, 3, 3, 3, 3, 3, 3}};
  bool sent = SendFrame(frame);
  ImageCollector image;
  StartImageCollector(image, frame, RawImage.data());
  ClearRow(kStatusRow);
  uint64_t start = pc::MachineMs();
  uint64_t limit = start + ReadTimeLimitMs(setupRecord.bytes[kSetupLineSettings]);
  uint64_t lastByte = start;
  uint64_t nextKeyCheck = start;
  bool escaped = false;
  while (sent && !ImageComplete(image)) {
    uint64_t now = pc::MachineMs();
    uint16_t status = UartReadStatus(portIndex);
    if (status & kStatusDataReady) {
      ImageCollectorByte(image, UartReadByte(portIndex), (status & kStatusTransmitterEmpty) != 0);
      lastByte = now;
    } else {
      WriteAt(1, kStatusRow, std::to_string(image.received));
      if (now - lastByte > kDataTimeoutMs) break;
    }
    if (now >= limit) break;
    if (now >= nextKeyCheck) {
      if ((escaped = EscPressed())) break;
      nextKeyCheck = now + kKeyCheckMs;
    }
  }
  if (ImageComplete(image)) return;
  ClearBody();
  DumpImage();
  std::string port = "COM" + std::to_string(portIndex + 1);
  if (!sent) Fail(port + ": the read frame could not be sent");
  else if (escaped) Fail(port + ": the read was stopped with Esc");
  else Fail(port + ": the box sent " + std::to_string(image.received) + " of the " + std::to_string(kImageBytes) +
            " image bytes of the read frame");
}

static bool SendWord(uint8_t word, uint8_t low, uint8_t high, unsigned* polls) {
  const Frame frame = {{static_cast<uint8_t>(kFrameWord + Selector()), word, low, high, 0, 0, 0, 0}};
  return SendFrame(frame) && (ClearRow(kStatusRow), WaitForEtx(frame, polls));
}

// The frame a failed write stopped at, for the failure text.
static std::string failedFrame;

static bool WriteChannel(int c) {
  failedFrame = "the frame of channel " + std::to_string(c);
  WriteAt(9, c + 4, "*");
  Frame frame = {{static_cast<uint8_t>(kFrameChannel + Selector()), static_cast<uint8_t>(c)}};
  for (int i = 0; i < kChannelRecordSize; ++i) frame.bytes[2 + i] = RawImage[kChannelRecordSize * (c - 1) + i];
  unsigned polls = 0;
  if (!SendFrame(frame)) return false;
  ClearRow(kStatusRow);
  if (!WaitForEtx(frame, &polls)) return false;
  WriteAt(1, kStatusRow, " Receiving ETX " + std::to_string(c));
  if (!WaitTransmitterEmpty()) return false;

  int k = (c + 1) / 2;
  failedFrame = "the checksum word of channel " + std::to_string(c);
  if (!SendWord(static_cast<uint8_t>(kFirstChecksumWord + k), RawImage[0x5E + 2 * k], RawImage[0x5F + 2 * k], &polls))
    return false;
  WriteAt(1, kStatusRow, " Receiving ETX Chk tim= " + std::to_string(polls));
  return true;
}

static bool WriteOptionBlock() {
  for (int w = kFirstOptionWord; w <= kLastOptionWord; ++w) {
    char word[8];
    snprintf(word, sizeof word, "%02Xh", w);
    failedFrame = std::string("option word ") + word;
    unsigned polls = 0;
    if (!SendWord(static_cast<uint8_t>(w), RawImage[2 * w], RawImage[2 * w + 1], &polls)) return false;
    ++writeProgress.optionWordsDone;
    ClearRow(kStatusRow);
    WriteAt(1, kStatusRow, " Receiving ETX, J=" + std::to_string(w));
    pc::Delay(kOptionWordPauseMs);
  }
  return true;
}

static std::string WriteFailureText() {
  return "COM" + std::to_string(portIndex + 1) + ": no acknowledgement (ETX) for " + failedFrame;
}

WriteProgress writeProgress;

void WriteImage() {
  WriteProgress& p = writeProgress;
  p = WriteProgress{};
  for (int c = 1; c <= kChannelCount; ++c)
    if (channelChanged[c]) p.channelsToSend = static_cast<uint16_t>(p.channelsToSend | 1u << (c - 1));
  p.optionsToSend = channelChanged[0];
  if (!PortUsable()) return;
  p.started = true;
  for (int c = 1; c <= kChannelCount; ++c) {
    if (!channelChanged[c]) continue;
    p.inFlight = c;
    if (!WriteChannel(c)) return Fail(WriteFailureText());
    p.channelsDone = static_cast<uint16_t>(p.channelsDone | 1u << (c - 1));
  }
  p.inFlight = channelChanged[0] ? kOptionBlockInFlight : 0;
  if (channelChanged[0] && !WriteOptionBlock()) return Fail(WriteFailureText());
  p.inFlight = 0;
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
