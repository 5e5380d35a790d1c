/*
 * Turns stored bytes into display text through small functions without shared state; ChoiceText
 * combines MaskShift and ListItem, and ScaledText builds on ScaledValue.
 */
#include "kaltune/data/field_text.h"

#include <cmath>

#include "kaltune/messages/messages.h"

namespace kaltune {

std::string_view ListItem(std::string_view list, int itemWidth, int k) {
  if (itemWidth <= 0 || k < 0) return {};
  size_t start = static_cast<size_t>(k) * static_cast<size_t>(itemWidth);
  // Must precede substr, which throws when the start lies past the end; a short last item is
  // merely cut.
  if (start >= list.size()) return {};
  return list.substr(start, static_cast<size_t>(itemWidth));
}

int MaskShift(uint8_t mask) {
  int shift = 0;
  while (mask != 0 && (mask & (1u << shift)) == 0) ++shift;
  return shift;
}

std::string ChoiceText(int listMessage, int itemWidth, uint8_t mask, uint8_t byte) {
  // Mask 0xC0 and byte 0x80 give 0x80 >> 6, item 2.
  int k = (byte & mask) >> MaskShift(mask);
  return std::string(ListItem(MessageText(listMessage), itemWidth, k));
}

std::string CodeText(const uint8_t* bytes) {
  if (bytes[0] >= 0xF0) return kOffText;
  std::string text;
  for (int i = 0; i < 5; ++i) {
    // Bytes 12 3F 40 (hex) read as "123-4"; the third byte's low nibble is ignored.
    uint8_t byte = bytes[i / 2];
    text += kCodeDigits[i % 2 == 0 ? byte >> 4 : byte & 0x0F];
  }
  return text;
}

std::string LabelText(uint8_t byte) { return {kLabelDigits[byte >> 4], kLabelDigits[byte & 0x0F]}; }

long ScaledValue(int value, double scale) { return std::lround(value * scale); }

std::string ScaledText(int value, double scale, std::string_view unit) {
  std::string text = std::to_string(ScaledValue(value, scale));
  if (!unit.empty()) text += " " + std::string(unit);
  return text;
}

}  // namespace kaltune
