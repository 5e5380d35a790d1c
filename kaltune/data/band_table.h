// The frequency band table: up to eight rows of six numbers, read once at
// start from messages 350 to 357. What the columns mean belongs to the
// frequency coding; this unit only fills the table.
//
// Callers may rely on: count is 0..8 and rows beyond count are zero; a
// field that is not a decimal number reads as 0.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace kaltune {

constexpr int kBandRows = 8;
constexpr int kBandColumns = 6;
constexpr int kFirstBandMessage = 350;
constexpr size_t kShortestBandText = 3;  // a shorter text ends the table

struct BandRecord {
  std::array<int32_t, kBandColumns> value{};
};

struct BandTable {
  std::array<BandRecord, kBandRows> rows{};
  int count = 0;
};

extern BandTable bandTable;

// Six fields separated by ";": each converts as a signed decimal number;
// one that does not convert, or is missing at the end, gives 0; fields
// after the sixth are ignored.
BandRecord ParseBandRow(std::string_view text);

// Fills bandTable from the message file.
void LoadBandTable();

}  // namespace kaltune
