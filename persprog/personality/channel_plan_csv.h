// Channel plans as CSV (pc/channel_plan_table.h) for this radio's
// channels:
//
//   Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,
//   DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,
//   URCALL,RPT1CALL,RPT2CALL,DVCODE
//
// Locations 1..16 are the channels. Frequency is the receive frequency in
// MHz (six decimals; 0 for a channel that only transmits); the transmit
// frequency is Duplex with Offset: blank for simplex, "+" or "-" with the
// offset, "split" with the transmit frequency in Offset, "off" for a
// receive-only channel. Tones: Tone mode "" (none), "Tone" (CTCSS sent,
// rToneFreq), "TSQL" (the same CTCSS both ways, cToneFreq), "DTCS" (the
// same DCS code both ways, DtcsCode), or "Cross" with CrossMode "TX->RX"
// (each side "", "Tone" or "DTCS"; sent tone rToneFreq or DtcsCode,
// received tone cToneFreq or RxDtcsCode). DCS polarity is normal only
// ("NN"). The radio's external tone travels as "[RX ext]" or "[TX ext]" in
// Comment. Names, Mode, TStep, Skip and Power are written for other tools
// and ignored on import; the scan list and priorities stay options.
//
// Callers may rely on: an import checks every row with the channel
// editor's rules (band, raster, tone table) before it changes anything,
// and then replaces the whole channel set: a location the file does not
// name is cleared (one already empty keeps its bytes). Exporting an image
// whose channels the editor could have made and importing the result into
// it gives the same image bytes.
#pragma once

#include <string>
#include <string_view>

#include "pc/channel_plan_table.h"

namespace persprog {

// The working channel records as CSV (header and one line a programmed
// channel, CRLF line ends). The frequency plan must be set.
std::string ChannelPlanCsv();

using CsvProblem = pc::CsvProblem;

// Checks the whole file, then puts its channels into the working records,
// their checksums, RawImage and the changed flags. False with the first
// problem, and nothing changed.
bool ImportChannelPlanCsv(std::string_view csv, CsvProblem* problem);

}  // namespace persprog
