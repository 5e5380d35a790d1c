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
// Comment. Name, Mode and TStep are written for other tools; an import
// keeps only what the radio holds and tells each value it leaves out. Skip
// is "S" for a channel outside the scan list, where the radio has one;
// priorities stay options.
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
#include <vector>

#include "pc/channel_plan_table.h"

namespace persprog {

// The working channel records as CSV (header and one line a programmed
// channel, CRLF line ends). The frequency plan must be set.
std::string ChannelPlanCsv();

using CsvProblem = pc::CsvProblem;

struct PlanImportOptions {
  // Rows fill channels 1..16 in file order, whatever Location says (plans
  // that number memories from 0); a 17th row is refused.
  bool renumber = false;
};

// Checks the whole file, then puts its channels into the working records,
// their checksums, RawImage and the changed flags, and (where the radio has
// a scan list) the scan list from Skip. False with the first problem, and
// nothing changed. *warnings (may be null) gets one entry a row and column
// whose value the radio cannot hold and that was left out (a name, a
// comment, a mode, a tuning step, a power level, digital voice calls).
bool ImportChannelPlanCsv(std::string_view csv, const PlanImportOptions& how, CsvProblem* problem,
                          std::vector<CsvProblem>* warnings);

}  // namespace persprog
