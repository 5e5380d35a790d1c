// The radio data image as plain text, in the words of the editor: every
// field under the name its window shows and with the value as the editor
// draws it, grouped as the windows group them: the radio-wide parameters
// (two windows), one block per parameter set, one per channel.
//
// Callers may rely on: the listing reads the image through the working
// copies (it loads each set and channel into them, as the report does), so
// afterwards they hold the last channel; the image itself is not changed.
// Two images give lines in the same order for the sections they share.
#pragma once

#include <string>
#include <vector>

namespace kaltune {

struct ListingLine {
  std::string section;  // "Radio settings", "Parameter set 2", "Channel 7"
  std::string name;     // "Transmit tone"
  std::string value;    // " 67.0", as the field shows it
};

// Pre: the frequency table is decoded (a load or a read has run).
std::vector<ListingLine> ImageListing();

// "  name<blanks>value": the name in a column wide enough for every name.
std::string ListingText(const ListingLine& line);

}  // namespace kaltune
