/*
 * Draws the frame, status line and failure messages shared by the screens, and formats the text
 * for them. Output goes through the pc::crt cursor and TextAttr, while the values shown come from
 * the global working settings. DrawHeader clears the whole screen, so DrawStatusLine has to run
 * after it, as does any body text. DiskErrorBox calls DrawHeader itself and leaves the status row
 * blank, so its caller must redraw that row.
 */
#include "persprog/common/screen.h"

#include <algorithm>

#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/idle.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/settings.h"

namespace persprog {

// Indexed by type minus '0', so the printed number is one above the stored character: type '1'
// shows "2: RK400 132 - 174 MHz".
static const char* const kRadioTypeTexts[5] = {
    "1: RK400  66 -  88 MHz",  // '0'
    "2: RK400 132 - 174 MHz",  // '1'
    "3: RK400 390 - 520 MHz",  // '2'
    "4: DT90  132 - 174 MHz",  // '3'
    "5: DT90  390 - 520 MHz",  // '4'
};

static constexpr uint8_t kLightGreyOnLightGrey = 0x77;
static constexpr uint64_t kLinkFailurePauseMs = 10000;

std::string RepeatChar(char c, int n) {
  if (n < 0) n = 0;
  if (n > 80) n = 80;
  return std::string(static_cast<size_t>(n), c);
}

std::string RuleLine() { return " " + RepeatChar('-', 78); }

std::string RadioTypeText(char type) {
  if (type < '0' || type > '4') return {};
  return kRadioTypeTexts[type - '0'];
}

std::string SpacingText(char code) {
  switch (code) {
    case '1': return "12.5 kHz";
    case '2': return "20.0 kHz";
    case '3': return "25.0 kHz";
    default: return " ";
  }
}

// Each pass skips leading blanks, then cuts at the last blank within reach. With width 10, "Disk
// Full now" gives "Disk Full" and "now". The cut always lies beyond the start, so the loop ends;
// width 0 yields one empty line.
std::vector<std::string> WrapLines(const std::string& text, size_t width) {
  std::vector<std::string> lines;
  size_t at = 0;
  while (at < text.size() && width > 0) {
    while (at < text.size() && text[at] == ' ') ++at;
    if (at >= text.size()) break;
    size_t end = std::min(text.size(), at + width);
    if (end < text.size() && text[end] != ' ') {
      size_t blank = text.rfind(' ', end);
      if (blank != std::string::npos && blank > at) end = blank;
    }
    std::string line = text.substr(at, end - at);
    while (!line.empty() && line.back() == ' ') line.pop_back();
    lines.push_back(line);
    at = end;
  }
  if (lines.empty()) lines.push_back("");
  return lines;
}

void DrawHeader() {
  using namespace pc::crt;
  TextAttr = BaseAttr;
  ClrScr();
  GotoXY(1, 1);
  TextAttr = kLightGreyOnLightGrey;
  Write(' ');
  TextAttr = BaseAttr;
  GotoXY(2, 1);
  WriteLn(RepeatChar('-', 78));
  GotoXY(5, 1);
  Write(DateText());
  GotoXY(1, 2);
  WriteLn(std::string("                  Tarvex Mobile Radio - Personality Programmer ") + kVersionText);
  WriteLn(RuleLine());
  CenterText(kModelRow, modelNumber);
  GotoXY(1, kHintRow);
  // The two line ends step from row 22 past row 23, which stays blank for the status line, to row
  // 24.
  WriteLn(RuleLine());
  WriteLn();
  Write(RuleLine());
}

void DrawStatusLine() {
  using namespace pc::crt;
  for (int i = 1; i <= 5; ++i) menuItems[i] = kRadioTypeTexts[i - 1];
  std::string version = " ";
  // Only types '3' and '4', the DT90 rows, show a software version.
  if ((swVersion == 'A' || swVersion == 'B') && radioType > '2') {
    version = std::string(" sw ver ") + swVersion + ",";
  }
  GotoXY(1, kStatusRow);
  ClrEol();
  std::string line = RadioTypeText(radioType) + ", spacing = " + SpacingText(spacingCode) + ", " +
                     version + "  prom = " + std::string(1, eepromType) + ",  port = COM" +
                     static_cast<char>(portIndex + '1');
  Write(line);
  // Blanks out the list number and colon, "2:" for type '1', that RadioTypeText puts in front.
  GotoXY(1, kStatusRow);
  Write("  ");
  GotoXY(1, 1);
}

void ClearBody() {
  for (int row = kBodyFirstRow; row <= kBodyLastRow; ++row) {
    pc::crt::GotoXY(1, row);
    pc::crt::ClrEol();
  }
}

static const char* DiskErrorText(int ioResult) {
  switch (ioResult) {
    case 150: return "Write Protect Error - Please check disk!";
    case 152: return "Disk Missing - Please check disk!";
    case 101: return "Disk Full - Cannot save setup information!";
    default: return "I/O error!";
  }
}

char DiskErrorBox(int ioResult) {
  DrawHeader();
  ScreenRegion* textBox = nullptr;
  ScreenRegion* promptBox = nullptr;
  MessageBox(kColumnCentre, 5, DiskErrorText(ioResult), textBox, DoubleFrame);
  MessageBox(kColumnCentre, 10, "Any key to continue - Esc to abort", promptBox, DoubleFrame);
  AttentionChime();
  char key = pc::crt::ReadKey();
  // An extended key is taken whole, so its scan code cannot reach the next
  // reader as a character.
  if (key == 0) pc::crt::ReadKey();
  // Closed in reverse order of opening.
  RestoreRegion(promptBox);
  RestoreRegion(textBox);
  return key;
}

void LinkFailureNotice() {
  pc::crt::GotoXY(17, 15);
  pc::crt::Write(std::string("Program Aborted Check module connected to COM") + static_cast<char>(portIndex + '1'));
  ErrorBeep();
  pc::crt::Delay(500);
  ErrorBeep();
  // The notice only adds the hint to check the module; a key need not wait
  // out the full pause.
  // The pause ends at its time without a key: no poll may follow it, since
  // a key poll with nothing due sleeps until a key comes.
  uint64_t end = pc::MachineMs() + kLinkFailurePauseMs;
  // Gives the key poll below a due time, so that it cannot sleep past the end of the pause.
  pc::WakeBy(end);
  bool key = false;
  while (!key && pc::MachineMs() < end) key = pc::crt::KeyPressed();
  // ReadKey runs only when a key is waiting, as it would otherwise block; a first 0 marks an
  // extended key, whose second code is taken too.
  if (key && pc::crt::ReadKey() == 0) pc::crt::ReadKey();
}

}  // namespace persprog
