// The radio data image: one radio's programmable memory as the device and
// the data files hold it, with the working copies the editors change and
// the operations that move data between them.
//
// Layout (all offsets computed from the three length settings and the
// counts in the header, never fixed):
//   0                     Header            kHeaderBytes (28)
//   28                    set pool          S x ParameterSet (18 each)
//   28 + 18 S             channel records   C x TunerChannel (14 each)
//   L = 28 + 18 S + 14 C  check word        2 bytes
// S is header byte 6 bits 0-5, C header byte 7. A data file holds bytes
// 0 .. L + 1 exactly.
#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace kaltune {

constexpr int kImageBytes = 8192;
constexpr int kMaxChannels = 255;
constexpr int kMaxSets = 63;  // header byte 6 bits 0-5: every set the count can name

// Header bytes the image code itself reads or writes.
enum HeaderByte : int {
  kHdrDateStamp = 0,     // 0-1, little-endian packed date
  kHdrSetCount = 6,      // bits 0-5 S; bits 6-7 the step choice
  kHdrChannelCount = 7,  // C
  kHdrCurrentChannel = 16,  // a channel number - 1; not covered by the check word
  kHdrFlags19 = 19,
  kHdrBaseSlot1 = 20,
  kHdrBaseSlot0 = 21,
};
constexpr uint8_t kSetCountMask = 0x3F;
constexpr uint8_t kStepChoiceMask = 0xC0;

// Channel record bytes.
enum ChannelByte : int {
  kChSetIndex = 0,   // bits 2-7 set index; bits 0-1 a field outside the check word
  kChLabel = 1,
  kChOffset0High = 4,  // bits 0-3
  kChOffset0Low = 5,
  kChOffset1High = 8,
  kChOffset1Low = 9,
  kChToneA = 12,     // bits 0-3 high part of tone index A
  kChTones = 13,     // bits 6-7 low part of tone A, bits 0-5 tone B
};
constexpr uint8_t kChUncheckedBits = 0x03;
constexpr int kSetIndexShift = 2;

// The three length settings, set at start-up; every offset reads them.
struct ImageLayout {
  uint16_t headerBytes = 28;
  uint16_t setBytes = 18;
  uint16_t channelBytes = 14;
};

struct FrequencyPair {
  int32_t slot[2];  // Hz; 0 = not set
};

struct ImageState {
  ImageLayout layout;
  std::array<uint8_t, kImageBytes> image{};
  std::array<FrequencyPair, 256> frequencies{};  // FrequencyTable
  std::array<uint8_t, 28> workHeader{};
  std::array<uint8_t, 18> workSet{};
  std::array<uint8_t, 14> workChannel{};
  FrequencyPair workPair{};
  uint16_t currentChannel = 0;  // 0-based
  uint16_t channelShown = 1;
  uint16_t setShown = 1;
  bool redrawAllFields = false;  // NewImage asks the editor to redraw everything
};

extern ImageState imageState;

// S, C and L of the image as it stands.
int SetCount();
int ChannelCount();
int ImageLength();
int SetOffset(int set);
int ChannelOffset(int channel);

enum class StoreResult { ok, setPoolFull };

// Commits the working copies as channel n and rebuilds the set pool with
// identical sets stored once. The channel count stays the image's (the
// working header's copy of it is brought into line). When the pool would
// need more sets than the count field can name (a 64th), nothing is
// changed and setPoolFull is returned.
StoreResult StoreChannel(int n);
// Fills the working copies from channel n.
void LoadChannel(int n);
// Working header := the image's header (the first step of LoadChannel).
void LoadWorkingHeader();
// The channel a new image starts with: set 0, label 00, both offsets
// unset, both tones off.
void EmptyChannel(uint8_t* record);
// An image without channels gets one (the empty channel, on pool set 0,
// or on an empty set when the pool has none) and it becomes the current
// channel, its working copies filled. Nothing happens when there is one.
void AddFirstChannel();
// Empty data: one channel, one set, both offsets unset, tones off; band 1
// (or the table's last band) in force but no band current; every field of
// the editor marked and a redraw of all fields asked for.
void NewImage();

// CRC-16 over bytes 0 .. L - 1 (header byte 16 as 0, bits 0-1 of every
// channel's byte 0 cleared), the four-bit way the program has always done it.
uint16_t CheckWordOf(const uint8_t* image, int length, const ImageLayout& layout);
// Computes the check word; with store writes it at L (high byte first, or
// low byte first with lowFirst); true when the bytes at L agree with it.
bool ComputeCheckWord(bool store, bool lowFirst);

// Today's date into header bytes 0-1 of the image.
void StampDate();
// "05-Mar-92", or with longYear "05-Mar-1992".
std::string DateStampText(uint16_t packed, bool longYear);

}  // namespace kaltune
