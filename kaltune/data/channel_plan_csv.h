// The channel list of the radio data image as a CSV channel plan, in the
// columns plans travel in (pc/channel_plan_table.h), the same header
// persprog writes:
//
//   Location   the channel number, 1 .. C
//   Name       the channel label (two characters of 0-9, A-D, - and blank)
//   Frequency  the receive frequency (slot 1) in MHz, six decimals; 0 when
//              not set
//   Duplex     the transmit frequency (slot 0) against it: blank for the
//   Offset     same, "+" or "-" with the offset, "split" with the transmit
//              frequency in Offset, "off" when it is not set
//   Tone ...   the transmit tone (tone A) and the receive tone (tone B):
//              Tone mode "" (both off), "Tone" (rToneFreq sent), "TSQL"
//              (cToneFreq both ways), "Cross" with CrossMode "Tone->Tone",
//              "Tone->" or "->Tone"; tones in Hz as the tone table has them
//   Skip       "S" for a channel outside the scan list, "P" for a priority
//              channel, blank for one scanned
//   Mode, TStep  FM and the channel step in force, for other tools
//   Comment    what the columns cannot carry, so that a plan exported and
//              imported gives back the same data file byte for byte:
//                [set N]        the channel's parameter set (1 .. S)
//                [scan ITEM]    the scan list choice as the editor names it
//                [own DDDDD] [group DDDDD] [called DDDDD]
//                               the three five-digit codes, every digit as
//                               the editor shows digits (- is 15), so a code
//                               shown as OFF keeps its other digits
//                [label XX]     a label that starts with a blank
//                [TX tone slot N] [RX tone slot N]
//                               a tone index that names no tone
//                [cross MODE]   the CrossMode of a Cross row, for tools that
//                               write the older columns without it
//
// Callers may rely on: an import checks every row with the editor's rules
// (the band of the data file, the channel step, the tone table, the label
// and code characters, the set pool) and that the frequencies pack, before
// it changes anything; then it replaces the whole channel list (as many
// channels as rows, locations 1 to N each once). A row without markers
// gets what a new channel has (set 1, codes 00000) with the scan list from
// Skip.
#pragma once

#include <string>
#include <string_view>

#include "pc/channel_plan_table.h"

namespace kaltune {

// Pre: the frequency table is decoded. Leaves the working copies holding
// the last channel.
std::string ChannelPlanCsv();

// False with the first problem, and the image, the frequency table and
// the band as they were. On success channel 0 is current and loaded. With
// renumber the rows in file order are channels 1, 2, ... whatever their
// Location (a plan from a tool that counts from 0).
bool ImportChannelPlanCsv(std::string_view csv, pc::CsvProblem* problem, bool renumber = false);

}  // namespace kaltune
