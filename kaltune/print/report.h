// The report of F8: the radio data image printed through the spooler, all
// of it produced at once. A heading (program version, date and time of the
// clock record), the radio-wide parameters in two columns, a block per
// parameter set and a line per channel; the wording from the message file,
// the printer strings of the configuration before and after the report and
// around every printed value.
//
// Callers may rely on: PrintReport never waits for the printer and changes
// nothing in the image; it leaves the working copies holding the last
// channel (the caller loads its current channel again). The spooler holds
// the whole report, however many sets and channels the image has.
#pragma once

#include <string>
#include <string_view>

namespace kaltune {

// Message numbers of the report.
constexpr int kReportRuleMessage = 240;        // a line of "="
constexpr int kReportDashMessage = 241;        // a line of "-"
constexpr int kReportTitleMessage = 242;
constexpr int kReportRadioMessage = 243;
constexpr int kReportSetMessage = 244;
constexpr int kReportChannelsMessage = 245;
constexpr int kReportPrintedMessage = 246;
constexpr int kReportTemplateMessage = 249;    // the parameter line
constexpr int kReportChannelHeadMessage = 250;

// Lengths the printer strings are cut to (one less is taken).
constexpr int kOuterStringLimit = 32;  // before and after the report
constexpr int kValueStringLimit = 41;  // around each value

// The first limit - 1 characters of a printer string with its escapes
// replaced: a backslash and three characters give the byte made of the
// digits among them (each digit: value x 10 + digit, modulo 256), two
// backslashes one backslash; an escape cut short by the end gives nothing.
std::string ExpandEscapes(std::string_view text, int limit);

// One parameter: the template line with the name from position 1 and the
// value from position 32, printer string 3 inserted at 44 and string 2 at
// 31; a new printed line unless continued.
void ReportLine(bool continued, int nameMessage, std::string_view value);

void PrintReport();

}  // namespace kaltune
