#include "kaltune/data/band_table.h"

#include <charconv>

#include "kaltune/messages/messages.h"

namespace kaltune {

BandTable bandTable;

namespace {

// The whole field must be a number: "12a", "" and values beyond 32 bits
// give 0. Blanks round the number are allowed.
int32_t FieldValue(std::string_view field) {
  size_t first = field.find_first_not_of(' ');
  if (first == std::string_view::npos) return 0;
  size_t last = field.find_last_not_of(' ');
  field = field.substr(first, last - first + 1);
  // One sign at most: from_chars takes no "+", and "+-5" is not a number.
  if (field.size() > 1 && field[0] == '+' && field[1] != '-') field.remove_prefix(1);
  int32_t value = 0;
  auto [end, error] = std::from_chars(field.data(), field.data() + field.size(), value);
  if (error != std::errc() || end != field.data() + field.size()) return 0;
  return value;
}

}  // namespace

BandRecord ParseBandRow(std::string_view text) {
  BandRecord row;
  size_t position = 0;
  for (int column = 0; column < kBandColumns && position <= text.size(); ++column) {
    size_t separator = text.find(';', position);
    if (separator == std::string_view::npos) separator = text.size();
    row.value[static_cast<size_t>(column)] = FieldValue(text.substr(position, separator - position));
    position = separator + 1;
  }
  return row;
}

void LoadBandTable() {
  bandTable = BandTable{};
  for (int i = 0; i < kBandRows; ++i) {
    std::string_view text = MessageText(kFirstBandMessage + i);
    if (text.size() < kShortestBandText) break;
    bandTable.rows[static_cast<size_t>(i)] = ParseBandRow(text);
    bandTable.count = i + 1;
  }
}

}  // namespace kaltune
