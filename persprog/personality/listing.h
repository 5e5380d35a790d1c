// The personality listing: the sixteen channels with decoded frequencies
// and tones on rows 5..20, the radio options from column 55, and the radio
// line on row 25. Drawing it refreshes ChannelView for every programmed
// channel, which the editors then offer as defaults.
#pragma once

#include <string>

namespace persprog {

void PersonalityListing();

// Rewrites the scan mark (column 6) and the priority marks (columns 7, 8)
// of every channel row; P1 wins over P2 on the same channel.
void MarkChannels();

// A tone field of the listing and the channel editor: "off  ", a CTCSS
// value in 4 columns and a blank, a DCS value in 3 columns and two blanks,
// or "ext  " above code 123.
std::string ListingToneText(int code);

}  // namespace persprog
