// The personality listing: the sixteen channels with decoded frequencies
// and tones on rows 5..20, the radio options from column 55, and the radio
// line on row 25. Drawing it refreshes ChannelView for every programmed
// channel, which the editors then offer as defaults.
#pragma once

#include <string>
#include <vector>

namespace persprog {

void PersonalityListing();

// The pieces of the listing as texts, from the working channel records and
// option values (the plan and tone table set), for the screen and for
// plain-text listings alike.
struct ChannelListing {
  std::string rxFreq, rxTone, txFreq, txTone;  // empty where the screen shows nothing
  double rxMHz = 0, rxToneValue = 0, txMHz = 0, txToneValue = 0;
};
ChannelListing ListingOfChannel(int c);
struct OptionLine {
  int row;  // screen row at column 55
  std::string text;
};
std::vector<OptionLine> ListingOptionLines();
// "2: RK400 132 - 174 MHz, sp = 25.0 KHz" (and the software version).
std::string ListingRadioLine();
// Scan and priority marks of a channel as columns 6..8 show them.
std::string ListingMarks(int c);

// Rewrites the scan mark (column 6) and the priority marks (columns 7, 8)
// of every channel row; P1 wins over P2 on the same channel.
void MarkChannels();

// A tone field of the listing and the channel editor: "off  ", a CTCSS
// value in 4 columns and a blank, a DCS value in 3 columns and two blanks,
// or "ext  " above code 123.
std::string ListingToneText(int code);

}  // namespace persprog
