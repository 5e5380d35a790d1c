// The personality image: the program's copy of the radio's 128-byte serial
// EEPROM (64 little-endian words) plus 132 bytes that only channel files
// carry, and the working values the editors change beside it.
//
// Callers may rely on: the editors never touch RawImage bytes 0..6Fh
// directly; UnpackImage spreads them into the working channel records and
// checksums, PackImage writes those back. The option bytes 72h..75h and
// 7Ch..7Fh are kept current in RawImage by the option dialogs themselves.
// Bytes 80h..103h are never interpreted, never sent to the radio, and come
// back from a file unchanged.
#pragma once

#include <array>
#include <cstdint>

namespace persprog {

constexpr int kRawImageSize = 260;
constexpr int kEepromSize = 128;
constexpr int kChannelCount = 16;

// EEPROM map (byte offsets; EEPROM word w is bytes 2w, 2w+1).
constexpr int kChannelRecordsStart = 0x00;  // words 00..2F: channel c at 6(c-1)
constexpr int kChecksumsStart = 0x60;       // words 30..37: channel c at 5Fh + c
constexpr int kOptionBlockStart = 0x70;     // words 38..3F: the OptionBlock
constexpr int kOptionBlockSize = 16;

// OptionBlock bytes.
constexpr int kOptUnused70 = 0x70;      // word 38, left as read
constexpr int kOptUnused71 = 0x71;
constexpr int kOptFlags = 0x72;         // word 39 lo: optionFlags ("39H lo")
constexpr int kOptTimerTens = 0x73;     // word 39 hi: Tx timer in 10 s, 0 off ("39H hi")
constexpr int kOptScanTimes = 0x74;     // word 3A lo: extended: wait<<4 | delay; version B: rxOffCode
constexpr int kOptLookbackPs = 0x75;    // word 3A hi: extended: lookback<<4; version B: on<<7 | delay<<4 | rxOn
constexpr int kOptBlankMark = 0x76;     // word 3B lo: FF = erased block; 3 when initialised
constexpr int kOptUnused77 = 0x77;      // word 3B hi: 30h when initialised
constexpr int kOptUnused78 = 0x78;      // words 3C, 3D: 0 when initialised
constexpr int kOptPriority1 = 0x7C;     // word 3E lo: on nibble (F or 0) << 4 | channel index
constexpr int kOptPriority2 = 0x7D;     // word 3E hi
constexpr int kOptScanMaskLo = 0x7E;    // word 3F lo: channels 1..8
constexpr int kOptScanMaskHi = 0x7F;    // word 3F hi: channels 9..16

constexpr uint8_t kErasedBlockMark = 0xFF;
constexpr uint8_t kBlankMarkValue = 0x03;
constexpr uint8_t kBlank77Value = 0x30;
constexpr uint16_t kErasedWord = 0xFFFF;

// optionFlags bits.
constexpr int kFlagNothing = 0;       // cleared after every options selection
constexpr int kFlagPowerSaveOrBand = 1;  // version A: P-save; version B: 1 = VHF
constexpr int kFlagMarkedIdle = 2;
constexpr int kFlagMonitorOff = 3;    // set: monitor disabled
constexpr int kFlagDelayedTx = 4;
constexpr int kFlagTxTimer = 5;
constexpr int kFlagTxLockout = 6;
constexpr int kFlagDelayedScan = 7;   // extended option set only

constexpr uint8_t kPriorityOn = 15;   // the on nibble of a set priority channel

// ChannelRecord, 6 bytes.
constexpr int kRecRxLo = 0;   // "Rx  lo = "
constexpr int kRecRxHi = 1;   // "Rx  hi = "
constexpr int kRecRxOpt = 2;  // bit 7: bit 9 of the N count; bits 0..6 toneCode
constexpr int kRecTxLo = 3;
constexpr int kRecTxHi = 4;
constexpr int kRecTxOpt = 5;
constexpr int kChannelRecordSize = 6;
constexpr uint8_t kOptNBit9 = 0x80;
constexpr uint8_t kOptToneMask = 0x7F;

struct ChannelRecord {
  std::array<uint8_t, kChannelRecordSize> bytes{};

  uint16_t RxWord() const { return static_cast<uint16_t>(bytes[kRecRxLo] | bytes[kRecRxHi] << 8); }
  uint16_t TxWord() const { return static_cast<uint16_t>(bytes[kRecTxLo] | bytes[kRecTxHi] << 8); }
  void SetRxWord(uint16_t word) {
    bytes[kRecRxLo] = static_cast<uint8_t>(word & 0xFF);
    bytes[kRecRxHi] = static_cast<uint8_t>(word >> 8);
  }
  void SetTxWord(uint16_t word) {
    bytes[kRecTxLo] = static_cast<uint8_t>(word & 0xFF);
    bytes[kRecTxHi] = static_cast<uint8_t>(word >> 8);
  }
};
static_assert(sizeof(ChannelRecord) == kChannelRecordSize);

// The option working values, unpacked from the OptionBlock.
struct OptionValues {
  uint8_t optionFlags = 0;
  uint8_t timerTens = 0;
  uint8_t scanDelayCode = 0;   // extended: (code + 1) x 0.25 s
  uint8_t scanWaitCode = 0;
  uint8_t lookbackCode = 0;
  uint8_t rxOffCode = 0;       // version B: (code + 2) x 0.05 s, 0 = 0.10 s
  uint8_t rxOnCode = 0;        // version B: (code + 5) x 0.01 s, 0 = 0.05 s
  uint8_t psDelayCode = 0;     // version B: code + 1 s
  bool powerSaveOn = false;
  uint8_t priority1Index = 0;  // 0..15 = channel 1..16
  uint8_t priority1On = 0;     // 15 set, 0 off
  uint8_t priority2Index = 0;
  uint8_t priority2On = 0;
  uint16_t scanMask = 0;       // bit i = channel i + 1 scanned
};

// Decoded frequencies (MHz) and tone values of one channel, as the listing
// last showed them: the defaults the editors offer.
struct ChannelViewEntry {
  double rxFreq = 0;
  double rxTone = 0;
  double txFreq = 0;
  double txTone = 0;
};

using RawImageBytes = std::array<uint8_t, kRawImageSize>;

// The one image of the program and its working values. Channel arrays are
// indexed by channel number 1..16 (element 0 unused); channelChanged[0]
// stands for the option block.
extern RawImageBytes RawImage;
extern std::array<ChannelRecord, kChannelCount + 1> channelRecords;
extern std::array<uint8_t, kChannelCount + 1> channelChecksum;
extern std::array<bool, kChannelCount + 1> channelChanged;
extern OptionValues options;
extern std::array<ChannelViewEntry, kChannelCount + 1> ChannelView;
extern int currentChannel;  // channel in the channel editor, 0 = none

// One bit of the optionFlags working value.
inline bool OptionFlag(int bit) { return (options.optionFlags >> bit & 1) != 0; }

// Empties the personality data (abortFlag, the counted option values, the
// changed flags, the views, all 260 bytes, the checksums) and rebuilds the
// tone table. The working channel records are left alone.
void ResetImage();

// An erased channel as an erased EEPROM reads it: receive word FFFF with
// bit 9 of N set in its option byte. A channel the program wrote never
// looks so (that N would be above every band), while a real receive word
// FFFF (430.99375 MHz on the UHF radios at 6.25 kHz) has bit 9 clear.
bool ErasedChannel(const ChannelRecord& record);

// Spreads RawImage into the working values: erased channels are cleared
// and marked changed; an erased option block (byte 76h
// FF) is initialised and marked changed, keeping bytes 73h..75h.
void UnpackImage();

// Writes the working channel records and checksums back into bytes 0..6Fh.
void PackImage();

// The byte that makes the six record bytes sum to 0 modulo 256.
uint8_t ChannelChecksum(const ChannelRecord& record);

// The programmed channels (receive word not 0) whose checksum is not the
// one their record needs, bit c - 1 for channel c, from the working
// records: after UnpackImage erased channels are cleared and never count.
uint16_t ChecksumMismatches();

}  // namespace persprog
