// The keyboard layer: one code per key, a queue the main task waits on
// while the background task runs, the Esc flag, Tab for the help line and
// F1 for the help window.
//
// A key code is the key's character, or 128 + its scan code for keys the
// BIOS reports with character 0 (function, cursor and Alt keys). GetKey
// always yields at least once, and handles Tab (next help-line message)
// and F1 (help window with the long text of the help topic) itself: its
// callers never see those two keys.
#pragma once

#include <cstdint>
#include <string_view>

#include "kaltune/screen/windows.h"

namespace kaltune {

constexpr uint8_t kKeyBackspace = 8;
constexpr uint8_t kKeyTab = 9;
constexpr uint8_t kKeyEnter = 13;
constexpr uint8_t kKeyEsc = 27;
constexpr uint8_t kKeySpace = 32;
constexpr uint8_t kKeyExtended = 128;  // 128 + scan code
constexpr uint8_t kKeyAltW = 145;
constexpr uint8_t kKeyAltX = 173;
constexpr uint8_t kKeyF1 = 187;
constexpr uint8_t kKeyF2 = 188;
constexpr uint8_t kKeyF3 = 189;
constexpr uint8_t kKeyF4 = 190;
constexpr uint8_t kKeyF5 = 191;
constexpr uint8_t kKeyF6 = 192;
constexpr uint8_t kKeyF7 = 193;
constexpr uint8_t kKeyF8 = 194;
constexpr uint8_t kKeyF9 = 195;
constexpr uint8_t kKeyF10 = 196;
constexpr uint8_t kKeyHome = 199;
constexpr uint8_t kKeyUp = 200;
constexpr uint8_t kKeyPgUp = 201;
constexpr uint8_t kKeyLeft = 203;
constexpr uint8_t kKeyRight = 205;
constexpr uint8_t kKeyEnd = 207;
constexpr uint8_t kKeyDown = 208;
constexpr uint8_t kKeyPgDn = 209;

// Help window geometry and its help-line and title messages.
constexpr int kHelpWindowX = 8, kHelpWindowY = 9, kHelpWindowW = 50, kHelpWindowH = 12;
constexpr int kHelpWindowTitleMessage = 12;
constexpr int kHelpWindowHelpLine = 90;

// Set whenever Esc is read from the keyboard; cleared by those who test it.
extern bool escPressed;

// Empties the key queue and makes the help window (after InitWindows and
// LoadMessages).
void InitKeyboard();

// Takes one key from the BIOS, if one waits, and files it (Esc also sets
// escPressed; Tab cycles the help line; F1 opens the help window).
void PollKeyboard();

// Waits for the next key, yielding to the background task meanwhile.
uint8_t GetKey();

// F1: shows the help topic's long text until Esc; the screen, the help line,
// the cursor and escPressed are as before afterwards.
void ShowHelpWindow();

// Writes a long text word-wrapped into the top window's text area: lines of
// at most w - 4 characters broken at the last blank, a word longer than a
// line cut; leading blanks dropped; rows below the text blank.
void RenderLongText(std::string_view text);

Window* HelpWindow();

}  // namespace kaltune
