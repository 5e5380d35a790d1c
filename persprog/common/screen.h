// The fixed screen furniture of every persprog screen and the common
// reaction to a failed disk operation.
//
//   row 1      rule line with the date from column 5
//   row 2      title
//   row 3      rule line with the working model number centred
//   rows 4-21  body (ClearBody)
//   row 22     rule line (menus centre key hints on it)
//   row 23     status line, prompts and transfer messages
//   row 24     rule line (file information centred on it)
//   row 25     free (transfer diagnostics)
#pragma once

#include <string>
#include <vector>

namespace persprog {

constexpr const char* kVersionText = "V4.30  17 07 91";
constexpr int kHeaderRuleRow = 1;
constexpr int kModelRow = 3;
constexpr int kBodyFirstRow = 4;
constexpr int kBodyLastRow = 21;
constexpr int kHintRow = 22;
constexpr int kStatusRow = 23;
constexpr int kFileInfoRow = 24;
constexpr int kDiagnosticsRow = 25;

// c repeated n times (n below 0 counts as 0, at most 80).
std::string RepeatChar(char c, int n);
// A blank followed by 78 '-'.
std::string RuleLine();

// The text in lines of at most width characters, broken at blanks (a word
// longer than a line is cut); no line is empty unless the text is.
std::vector<std::string> WrapLines(const std::string& text, size_t width);

// Text of the radio-type list row ("2: RK400 132 - 174 MHz"); empty for a
// type outside '0'..'4'.
std::string RadioTypeText(char type);
// "12.5 kHz", "20.0 kHz", "25.0 kHz", else a single blank.
std::string SpacingText(char code);

// Clears the screen and draws rows 1..3, 22 and 24.
void DrawHeader();
// Rewrites row 23 from the working settings and leaves menuItems rows 1..5
// holding the radio-type list; cursor at (1, 1).
void DrawStatusLine();
// Clears rows 4..21.
void ClearBody();

// Redraws the header, shows the text for the I/O result (150, 152, 101 or
// "I/O error!") and "Any key to continue - Esc to abort", chimes, reads a
// key and closes both boxes. Returns the key: 27 (Esc) means give up, any
// other key try again (an extended key returns 0 and is consumed whole).
char DiskErrorBox(int ioResult);

// After a job whose transfer found no programming box (linkFailed): at
// column 17, row 15 "Program Aborted Check module connected to COM" and the
// COM digit, two ErrorBeeps 500 ms apart, then a pause of 10 seconds that a
// key (taken and thrown away) ends early.
void LinkFailureNotice();

}  // namespace persprog
