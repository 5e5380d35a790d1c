#include "kaltune/data/tones.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "kaltune/config/config.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"

namespace kaltune {

// The radio's own tone numbers: every other slot of the lower part is
// unused, so the table is sparse.
const std::array<ToneSlot, kToneSlots> ToneCodeTable = {{
    {2503, ""},   {kNoTone, ""}, {2418, ""},   {0, "OF"},    // 0-3
    {1413, "4A"}, {kNoTone, ""}, {1365, "4Z"}, {kNoTone, ""},  // 4-7
    {1862, "7Z"}, {kNoTone, ""}, {1799, "6B"}, {kNoTone, ""},  // 8-11
    {1072, "1B"}, {kNoTone, ""}, {1035, "1A"}, {854, "YA"},    // 12-15
    {2181, ""},   {kNoTone, ""}, {2107, ""},   {kNoTone, ""},  // 16-19
    {1230, "3Z"}, {kNoTone, ""}, {1188, "2B"}, {974, "ZB"},    // 20-23
    {1622, "5B"}, {kNoTone, ""}, {1567, "5A"}, {kNoTone, ""},  // 24-27
    {885, "YB"},  {kNoTone, ""}, {825, "YZ"},  {744, "UA"},    // 28-31
    {2336, ""},   {kNoTone, ""}, {2257, ""},   {kNoTone, ""},  // 32-35
    {1318, "3B"}, {kNoTone, ""}, {1273, "3A"}, {kNoTone, ""},  // 36-39
    {1738, "6A"}, {kNoTone, ""}, {1679, "6Z"}, {kNoTone, ""},  // 40-43
    {1000, "1Z"}, {kNoTone, ""}, {948, "ZA"},  {797, "SP"},    // 44-47
    {2035, "M1"}, {kNoTone, ""}, {1928, "7A"}, {kNoTone, ""},  // 48-51
    {1148, "2A"}, {kNoTone, ""}, {1109, "2Z"}, {915, "ZZ"},    // 52-55
    {1514, "5Z"}, {kNoTone, ""}, {1462, "4B"}, {kNoTone, ""},  // 56-59
    {770, "XB"},  {kNoTone, ""}, {719, "XA"},  {670, "XZ"},    // 60-63
}};

namespace {

constexpr int kToneColumn = 24;
constexpr int kToneRowA = 5;
constexpr int kToneRowB = 6;
constexpr int kToneEntryWidth = 5;
constexpr int kToneFieldWidth = 6;
constexpr size_t kShortToneWidth = 5;

bool ToneExists(int index) {
  return index >= 0 && index < kToneSlots && ToneCodeTable[static_cast<size_t>(index)].tenthsOfHz != kNoTone;
}

// A decimal number, nothing else; false for anything else. The tone entry
// takes letters, so a hexadecimal text such as 0X43 (which strtod would
// read as 67) is not a number here, nor are INF and NAN.
bool ReadDecimal(std::string_view text, double* value) {
  if (text.empty() || text.find_first_not_of("0123456789.+-Ee") != std::string_view::npos) return false;
  std::string copy(text);
  char* end = nullptr;
  *value = strtod(copy.c_str(), &end);
  return end == copy.c_str() + copy.size() && std::isfinite(*value);
}

}  // namespace

int ToneIndexA(const uint8_t* channel) { return (channel[kChToneA] & 0x0F) * 4 + channel[kChTones] / 64; }

int ToneIndexB(const uint8_t* channel) { return channel[kChTones] & 0x3F; }

void SetToneIndexes(uint8_t* channel, int a, int b) {
  a &= 0x3F;
  b &= 0x3F;
  channel[kChToneA] = static_cast<uint8_t>((channel[kChToneA] & 0xF0) | (a >> 2));
  channel[kChTones] = static_cast<uint8_t>(((a & 3) << 6) | b);
}

bool ToneDisplayAsCodes() { return ConfigByte(kCfgToneDisplay) != 0; }

std::string ToneText(int index, bool shortForm) {
  std::string text;
  if (index == kToneOff) {
    text = "OFF";
  } else if (!ToneExists(index)) {
    // A slot without a tone cannot be typed but can arrive in an image:
    // it shows as wrong rather than as a tone it is not.
    text = "ERR";
  } else if (ToneDisplayAsCodes()) {
    text = ToneCodeTable[static_cast<size_t>(index)].code;
  } else {
    char digits[8];
    snprintf(digits, sizeof digits, "%4d", ToneCodeTable[static_cast<size_t>(index)].tenthsOfHz);
    text = digits;
    text.insert(text.size() - 1, ".");
  }
  if (shortForm) text.resize(kShortToneWidth, ' ');
  return text;
}

int ToneByText(std::string_view text) {
  if (text.empty() || text == "OFF") return kToneOff;
  for (int i = 0; i < kToneSlots; ++i) {
    std::string_view code = ToneCodeTable[static_cast<size_t>(i)].code;
    if (!code.empty() && code == text) return i;
  }
  double value = 0;
  if (!ReadDecimal(text, &value)) value = 0;
  double tenths = std::round(value * 10);  // halves away from zero
  for (int i = 0; i < kToneSlots; ++i) {
    int16_t word = ToneCodeTable[static_cast<size_t>(i)].tenthsOfHz;
    if (word != kNoTone && tenths == word) return i;
  }
  return kToneNotFound;
}

void ToneFieldRoutine(ToneField which) {
  int a = ToneIndexA(imageState.workChannel.data());
  int b = ToneIndexB(imageState.workChannel.data());
  int old = which == ToneField::a ? a : b;
  int row = which == ToneField::a ? kToneRowA : kToneRowB;
  if (!editing) {
    PutText(kToneColumn, row, kToneFieldWidth, ToneText(old, false));
    return;
  }
  int index = old;
  do {
    std::string offered = ToneText(index, false);
    std::string text = offered;
    LineInput(kToneColumn, row, kToneEntryWidth, CharsOf(".0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ"), &text);
    if (escPressed) {
      index = old;
    } else if (text != offered) {
      // The offered frequency is right-aligned; its blanks are not typing.
      size_t first = text.find_first_not_of(' ');
      index = ToneByText(first == std::string::npos ? std::string_view() : std::string_view(text).substr(first));
    }
    if (index >= kToneNotFound) {
      Notice(MessageText(kToneMessage), 3);
      // Esc on the notice gives up the entry, as Esc in it would.
      if (escPressed) index = old;
    }
  } while (index >= kToneNotFound);
  PutText(kToneColumn, row, kToneFieldWidth, ToneText(index, false));
  if (which == ToneField::a) a = index;
  else b = index;
  SetToneIndexes(imageState.workChannel.data(), a, b);
}

std::string ToneReportText() {
  const uint8_t* channel = imageState.workChannel.data();
  return ToneText(ToneIndexA(channel), true) + "  " + ToneText(ToneIndexB(channel), true) + "  ";
}

}  // namespace kaltune
