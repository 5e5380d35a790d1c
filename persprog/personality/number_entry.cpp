/*
 * Reads numbers key by key, building the value while the digits are echoed instead of parsing a
 * finished string. IntegerEntry and LongEntry are casts around WholeNumberEntry, while RealEntry
 * has its own loop that also handles a decimal point. Both loops take their keys through
 * ReadEntryKey, which deals with Esc and counts what was typed. Backspace is not an editing key:
 * like other keys that cannot belong to a number, it restarts the field with value, sign and key
 * count reset.
 */
#include "persprog/personality/number_entry.h"

#include <cmath>

#include "pc/crt.h"
#include "persprog/personality/text_format.h"
#include "persprog/screenkit/frames.h"
#include "persprog/screenkit/sounds.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

static constexpr char kEnter = 13;
static constexpr char kEsc = 27;
static constexpr uint8_t kEntryAttr = 0x0E;   // yellow on black
static constexpr uint8_t kEscapeAttr = 0x70;  // black on light grey
static constexpr const char* kEntryError = "        ENTRY ERROR - PRESS RETURN";

char ReadWholeKey(uint8_t& scan) {
  char key = crt::ReadKey();
  scan = 0;
  if (key == 0) scan = static_cast<uint8_t>(crt::ReadKey());
  return key;
}

static void WaitAnyKey() {
  uint8_t scan = 0;
  ReadWholeKey(scan);
}

static bool IsDigit(char c) { return c >= '0' && c <= '9'; }

static void ShowIntegerField(std::string_view prompt, int column, int row, int length) {
  crt::GotoXY(column, row);
  crt::Write(prompt);
  crt::Write(std::string(static_cast<size_t>(length), '_'));
  crt::ClrEol();
  crt::GotoXY(column + static_cast<int>(prompt.size()), row);
}

// After an entry error the prompt comes back (a prompt that starts with a
// blank is only cleared) and the field is blank, not underscored.
static void RestartIntegerField(std::string_view prompt, int column, int row, int length) {
  crt::GotoXY(column, row);
  if (!prompt.empty() && prompt[0] == ' ') {
    crt::ClrEol();
  } else {
    crt::Write(prompt);
    crt::ClrEol();
  }
  int fieldColumn = column + static_cast<int>(prompt.size());
  crt::GotoXY(fieldColumn, row);
  crt::Write(std::string(static_cast<size_t>(length), ' '));
  crt::GotoXY(fieldColumn, row);
}

// One key of a number field: Esc cancels the entry (abortFlag, the escape
// attribute); Enter is returned as it is; any other key is echoed and
// counted.
static char ReadEntryKey(int* count) {
  uint8_t scan = 0;
  char key = ReadWholeKey(scan);
  if (key == kEsc) {
    crt::TextAttr = kEscapeAttr;
    abortFlag = true;
  } else if (key != kEnter) {
    // An extended key arrives here as 0 and is echoed and counted too; the loops then reject it
    // because it is no digit.
    crt::Write(key);
    ++*count;
  }
  return key;
}

// One routine for both widths: the value is kept in 64 bits, so a digit
// that would pass the limit is caught before anything can wrap around.
static int64_t WholeNumberEntry(std::string_view prompt, int column, int row, int length,
                                char signMode, int64_t upperLimit) {
  crt::TextAttr = kEntryAttr;
  // sign counts minus signs: 0 is none, 1 negates, and more is an error. Mode 'N' starts at 2, so
  // the first '-' makes 3 and fails at once, while a 2 left untouched gives a positive result.
  const int initialSign = signMode == 'N' ? 2 : 0;
  int sign = initialSign;
  int64_t value = 0;
  int count = 0;
  ShowIntegerField(prompt, column, row, length);
  for (;;) {
    char key = ReadEntryKey(&count);
    // This return skips the reset to BaseAttr, so the escape attribute set by ReadEntryKey stays
    // in force.
    if (key == kEsc) return 0;
    if (key == kEnter) break;
    if (IsDigit(key)) {
      value = value * 10 + (key - '0');
      // With upperLimit 100, the keys 1, 0, 5 make 105 and restart the field. A value of 0 after a
      // digit can only come from a leading zero.
      if (value > upperLimit || value == 0) {
        ErrorBeep();
        count = 0;
        value = 0;
        sign = initialSign;
        ShowIntegerField(prompt, column, row, length);
      }
    } else {
      // A key that is neither digit nor '-' goes straight to 2, which the next test takes as an
      // error.
      sign = key == '-' ? sign + 1 : 2;
      if (sign > 1) {
        crt::GotoXY(column, row);
        crt::Write(kEntryError);
        crt::ClrEol();
        ErrorBeep();
        WaitAnyKey();
        sign = initialSign;
        value = 0;
        RestartIntegerField(prompt, column, row, length);
        count = 0;
      }
    }
    // The key that passes the limit is already part of the value: with length 3, a fourth digit is
    // accepted and ends the entry. A '-' uses up one of the counted keys.
    if (count > length) break;
  }
  // The limit was checked on the magnitude, so the result lies between -upperLimit and upperLimit
  // and fits the callers' casts.
  if (sign == 1) value = -value;
  crt::TextAttr = BaseAttr;
  return value;
}

int16_t IntegerEntry(std::string_view prompt, int column, int row, int length, char signMode,
                     int16_t upperLimit) {
  return static_cast<int16_t>(WholeNumberEntry(prompt, column, row, length, signMode, upperLimit));
}

int32_t LongEntry(std::string_view prompt, int column, int row, int length, char signMode,
                  int32_t upperLimit) {
  return static_cast<int32_t>(WholeNumberEntry(prompt, column, row, length, signMode, upperLimit));
}

static constexpr int kPromptRow = 23;

double RealEntry(std::string_view prompt, int& width, double defaultValue, int column, int row,
                 int decimals, double lower, double upper) {
  // Copied because width changes meaning on the way out, from field width to the number of integer
  // digits typed.
  const int w = width;
  crt::GotoXY(1, kPromptRow);
  crt::Write(prompt);
  // The range is only displayed. The result is not compared with lower and upper here, so the
  // caller must do that.
  crt::Write(FixedText(lower, w, decimals));
  crt::Write("-");
  crt::Write(FixedText(upper, w, decimals));
  crt::ClrEol();
  crt::GotoXY(column, row);
  crt::TextAttr = kEntryAttr;
  crt::Write(FixedText(defaultValue, w, decimals));
  crt::GotoXY(column, row);

  double value = 0;
  int integerDigits = 0, fractionDigits = 0, points = 0, signs = 0, count = 0;
  for (;;) {
    char key = ReadEntryKey(&count);
    if (key == kEsc) return 0;
    if (key == kEnter) break;
    bool error = false;
    if (IsDigit(key)) {
      value = value * 10 + (key - '0');
      if (points > 0) {
        ++fractionDigits;
      } else {
        ++integerDigits;
      }
      // The digit has been counted by now, so a typed 0 returns width 1 while Enter alone returns
      // width 0. That lets a caller tell clearing a value from typing nothing.
      if (value == 0) break;  // "0 to clear"
    } else if (key == '-') {
      error = ++signs > 1;
    } else if (key == '.') {
      error = ++points > 1;
    } else {
      error = true;
    }
    if (error) {
      crt::GotoXY(1, kPromptRow);
      crt::Write(kEntryError);
      crt::ClrEol();
      ErrorBeep();
      WaitAnyKey();
      value = 0;
      integerDigits = fractionDigits = points = signs = 0;
      crt::GotoXY(1, kPromptRow);
      crt::Write(prompt);
      crt::ClrEol();
      crt::GotoXY(column, row);
      crt::Write(std::string(static_cast<size_t>(w), ' '));
      crt::GotoXY(column, row);
      count = 0;
    }
    if (count > w + 1) break;
  }
  if (signs == 1) value = -value;
  // The digits were collected as one whole number: 12.5 arrives as 125 with one fraction digit,
  // and 125 / 10 gives 12.5.
  double result = value / std::pow(10.0, fractionDigits);
  crt::TextAttr = BaseAttr;
  width = integerDigits;
  return result;
}

}  // namespace persprog
