// The terminal display: video memory drawn with ncursesw, keys read from it.
//
// Each frame is compared with what the screen shows and only changed cells
// are drawn; the character goes through code page 437 to Unicode, the
// attribute becomes a colour pair (or, in mode 7, underline, intense,
// reverse and blank as a monochrome adapter shows them). Keys are read
// without blocking once poll() says standard input has something, decoded
// to BIOS words (key_decoding.h) and queued. While the terminal is smaller
// than the PC screen a message says so instead.
#include <curses.h>
#include <langinfo.h>
#include <poll.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <clocale>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "pc/host/cp437.h"
#include "pc/host/display.h"
#include "pc/host/end_signals.h"
#include "pc/host/key_decoding.h"
#include "pc/host/monochrome_look.h"
#include "pc/host/too_small_notice.h"
#include "pc/video.h"

// Last: it defines capability names such as bell as macros.
#include <term.h>

#if defined(__SANITIZE_ADDRESS__)
#define PC_SANITIZER_BUILD 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(undefined_behavior_sanitizer)
#define PC_SANITIZER_BUILD 1
#endif
#endif

#ifdef PC_SANITIZER_BUILD
extern "C" void __sanitizer_set_report_path(const char* path);
#endif

namespace pc::host {

// In a sanitizer build the sanitizers' messages (reports, and the warning
// about the task switcher's context swaps) would be written across the
// screen: while the terminal is ours they go to PC_SANITIZER_LOG.<pid>
// instead, or to /tmp/<program>-sanitizer.<pid>, unless a log_path was
// chosen already.
static void KeepSanitizerMessagesOffTheScreen() {
#ifdef PC_SANITIZER_BUILD
  const char* chosen = getenv("PC_SANITIZER_LOG");
  for (const char* variable : {"ASAN_OPTIONS", "UBSAN_OPTIONS"}) {
    const char* options = getenv(variable);
    if (!chosen && options && strstr(options, "log_path=")) return;
  }
  static char path[512];
  if (chosen && *chosen) {
    snprintf(path, sizeof path, "%s", chosen);
  } else {
    snprintf(path, sizeof path, "/tmp/%s-sanitizer", program_invocation_short_name);
  }
  __sanitizer_set_report_path(path);
#endif
}

// Long enough for a sequence's bytes to follow its Esc over ssh, short
// enough that a lone Esc feels immediate.
constexpr int kEscDelayMs = 25;
// A program that beeps in a loop should not turn the terminal into a siren.
constexpr uint64_t kBellIntervalMs = 250;
constexpr unsigned kKeyQueueSize = 64;

// DOS colour number (bits 0-2 of a colour) to curses colour number: DOS
// counts blue, green, red as bits 0, 1, 2, curses red, green, blue.
static constexpr short kDosToCurses[8] = {
    COLOR_BLACK, COLOR_BLUE, COLOR_GREEN, COLOR_CYAN,
    COLOR_RED, COLOR_MAGENTA, COLOR_YELLOW /* brown */, COLOR_WHITE /* light grey */,
};

// Attribute byte: bits 0-3 foreground (bit 3 bright), 4-6 background, 7 blink.
constexpr uint8_t kAttrForeground = 0x0F;
constexpr uint8_t kAttrBright = 0x08;
constexpr uint8_t kAttrBackgroundShift = 4;
constexpr uint8_t kAttrBackground = 0x07;
constexpr uint8_t kAttrBlink = 0x80;

enum class ColourMode { sixteen, eight, none };

// curs_set values
constexpr int kCursorHidden = 0;
constexpr int kCursorNormal = 1;
constexpr int kCursorBlock = 2;
constexpr int kCursorUnknown = -1;

static struct {
  bool open = false;
  SCREEN* screen = nullptr;
  ColourMode colours = ColourMode::none;
  bool tooSmall = false;
  bool inputLost = false;
  // The last frame presented, kept to redraw after a resize.
  bool haveFrame = false;
  uint8_t cells[kVideoBytes] = {};
  bool monochrome = false;
  int cursorRow = 0, cursorCol = 0;
  int cursorWanted = kCursorNormal;
  // What the terminal shows.
  bool shownValid = false;
  uint8_t shown[kVideoBytes] = {};
  bool shownMonochrome = false;
  int shownCursorRow = -1, shownCursorCol = -1;
  int shownCursor = kCursorUnknown;
  // Decoded keys not yet taken.
  uint16_t keys[kKeyQueueSize] = {};
  unsigned keyHead = 0, keyCount = 0;
  uint64_t lastBellMs = 0;
  bool belled = false;
  unsigned resizesSeen = 0;
} terminal;

static uint64_t NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<uint64_t>(now.tv_sec) * 1000 + static_cast<uint64_t>(now.tv_nsec) / 1000000;
}

// --- Colours and attributes ---

// Sixteen colours: pairs 1-128. Eight: the 64 pairs of an 8-colour
// description (0-63, pair 0 included), with light grey on black, the
// commonest, as pair 0 and black on black in its place.
constexpr short kLightGreyOnBlack = 7;

static short PairNumber(int foreground, int background) {
  if (terminal.colours == ColourMode::sixteen) return static_cast<short>(1 + background * 16 + foreground);
  short index = static_cast<short>(background * 8 + (foreground & 7));
  return index == kLightGreyOnBlack ? 0 : index == 0 ? kLightGreyOnBlack : index;
}

static void InitColours() {
  terminal.colours = ColourMode::none;
  if (!has_colors() || start_color() != OK) return;
  if (COLORS >= 16 && COLOR_PAIRS > 16 * 8) {
    terminal.colours = ColourMode::sixteen;
  } else if (COLORS >= 8 && COLOR_PAIRS >= 8 * 8) {
    terminal.colours = ColourMode::eight;
  } else {
    return;
  }
  int foregrounds = terminal.colours == ColourMode::sixteen ? 16 : 8;
  for (int background = 0; background < 8; ++background) {
    for (int foreground = 0; foreground < foregrounds; ++foreground) {
      short fg = static_cast<short>(kDosToCurses[foreground & 7] + (foreground & kAttrBright));
      short pair = PairNumber(foreground, background);
      if (pair == 0) {
        assume_default_colors(fg, kDosToCurses[background]);
      } else {
        init_pair(pair, fg, kDosToCurses[background]);
      }
    }
  }
}

struct CellStyle {
  attr_t attrs;
  short pair;
  bool blank;  // draw a space whatever the character
};

static CellStyle ColourStyle(uint8_t attr) {
  int foreground = attr & kAttrForeground;
  int background = (attr >> kAttrBackgroundShift) & kAttrBackground;
  CellStyle style{(attr & kAttrBlink) ? A_BLINK : A_NORMAL, 0, false};
  switch (terminal.colours) {
    case ColourMode::sixteen:
      style.pair = PairNumber(foreground, background);
      break;
    case ColourMode::eight:
      style.pair = PairNumber(foreground, background);
      if (foreground & kAttrBright) style.attrs |= A_BOLD;
      break;
    case ColourMode::none:
      if (background != 0) style.attrs |= A_REVERSE;
      if (foreground & kAttrBright) style.attrs |= A_BOLD;
      break;
  }
  return style;
}

static CellStyle MonochromeStyle(uint8_t attr) {
  CellStyle style{A_NORMAL, 0, false};
  if (terminal.colours != ColourMode::none) style.pair = PairNumber(7, 0);
  MonochromeLook look = MonochromeLookOf(attr);
  style.blank = look.blank;
  if (look.reverse) style.attrs |= A_REVERSE;
  if (look.underline) style.attrs |= A_UNDERLINE;
  if (look.intense) style.attrs |= A_BOLD;
  if (look.blink) style.attrs |= A_BLINK;
  return style;
}

// --- Drawing ---

static void DrawCell(int row, int col, uint8_t character, uint8_t attr, bool monochrome) {
  CellStyle style = monochrome ? MonochromeStyle(attr) : ColourStyle(attr);
  wchar_t text[2] = {static_cast<wchar_t>(style.blank ? U' ' : Cp437ToUnicode(character)), 0};
  cchar_t cell;
  setcchar(&cell, text, style.attrs, style.pair, nullptr);
  // The _wchnstr form neither wraps nor scrolls, so the bottom-right cell
  // is as easy as any other.
  mvwadd_wchnstr(stdscr, row, col, &cell, 1);
}

// Draws the cells that differ from what the terminal shows. True when
// anything was drawn.
static bool DrawChangedCells() {
  bool all = !terminal.shownValid || terminal.shownMonochrome != terminal.monochrome;
  // The usual case while a program waits: nothing changed since the last
  // frame. One comparison of the page, not 2000 of cells.
  if (!all && memcmp(terminal.shown, terminal.cells, kVideoBytes) == 0) return false;
  bool drawn = false;
  for (int row = 0; row < kScreenRows; ++row) {
    for (int col = 0; col < kScreenCols; ++col) {
      int offset = row * kRowBytes + col * 2;
      if (!all && terminal.shown[offset] == terminal.cells[offset] &&
          terminal.shown[offset + 1] == terminal.cells[offset + 1]) {
        continue;
      }
      DrawCell(row, col, terminal.cells[offset], terminal.cells[offset + 1], terminal.monochrome);
      drawn = true;
    }
  }
  memcpy(terminal.shown, terminal.cells, kVideoBytes);
  terminal.shownMonochrome = terminal.monochrome;
  terminal.shownValid = true;
  return drawn;
}

static void SetCursor(int wanted) {
  if (terminal.shownCursor == wanted) return;
  // Not every terminal has a block (very visible) cursor.
  if (curs_set(wanted) == ERR && wanted == kCursorBlock) curs_set(kCursorNormal);
  terminal.shownCursor = wanted;
}

static bool PlaceCursor() {
  bool moved = terminal.shownCursor != terminal.cursorWanted ||
               terminal.shownCursorRow != terminal.cursorRow || terminal.shownCursorCol != terminal.cursorCol;
  SetCursor(terminal.cursorWanted);
  int row = terminal.cursorRow, col = terminal.cursorCol;
  if (row < 0 || row >= kScreenRows || col < 0 || col >= kScreenCols) row = col = 0;
  wmove(stdscr, row, col);
  terminal.shownCursorRow = terminal.cursorRow;
  terminal.shownCursorCol = terminal.cursorCol;
  return moved;
}

static void ShowTooSmall() {
  werase(stdscr);
  SetCursor(kCursorHidden);
  attr_set(A_NORMAL, 0, nullptr);
  // (not "lines": term.h makes that a macro)
  std::vector<std::string> notice = TooSmallNotice("terminal", COLS, LINES);
  for (size_t row = 0; row < notice.size(); ++row) mvwaddstr(stdscr, static_cast<int>(row), 0, notice[row].c_str());
  wnoutrefresh(stdscr);
  doupdate();
}

static void Redraw() {
  if (terminal.tooSmall) return;
  bool drawn = terminal.haveFrame && DrawChangedCells();
  bool moved = PlaceCursor();
  if (drawn || moved) {
    wnoutrefresh(stdscr);
    doupdate();
  }
}

// The terminal changed size (curses has taken the new size already): start
// again from a blank screen.
static void HandleResize() {
  terminal.tooSmall = COLS < kScreenCols || LINES < kScreenRows;
  terminal.shownValid = false;
  terminal.shownCursor = kCursorUnknown;
  werase(stdscr);
  clearok(curscr, TRUE);
  if (terminal.tooSmall) {
    ShowTooSmall();
  } else {
    wnoutrefresh(stdscr);  // the blank beyond the PC screen
    Redraw();
  }
}

// --- Keys ---

static void QueueKey(uint16_t key) {
  if (terminal.keyCount == kKeyQueueSize) return;  // typed far ahead: dropped, as the BIOS would
  terminal.keys[(terminal.keyHead + terminal.keyCount) % kKeyQueueSize] = key;
  ++terminal.keyCount;
}

static bool TakeKey(uint16_t* key) {
  if (terminal.keyCount == 0) return false;
  *key = terminal.keys[terminal.keyHead];
  terminal.keyHead = (terminal.keyHead + 1) % kKeyQueueSize;
  --terminal.keyCount;
  return true;
}

// Reads everything curses has (nodelay: stops at once when nothing is
// left; only an Esc waits, for the rest of its sequence).
static void DrainInput() {
  for (;;) {
    wint_t ch = 0;
    int kind = wget_wch(stdscr, &ch);
    if (kind == ERR) return;
    uint16_t key = 0;
    if (kind == KEY_CODE_YES) {
      if (static_cast<int>(ch) == KEY_RESIZE) {
        HandleResize();
      } else if (DecodeKeyCode(static_cast<int>(ch), &key)) {
        QueueKey(key);
      }
    } else if (DecodeKeyChar(static_cast<char32_t>(ch), &key)) {
      QueueKey(key);
    }
  }
}

// True when standard input has something for curses (or a signal, such as
// the resize signal, cut the wait short).
static bool WaitForInput(unsigned timeoutMs) {
  if (terminal.inputLost) {
    SleepMs(timeoutMs);
    return false;
  }
  pollfd input{STDIN_FILENO, POLLIN, 0};
  int ready = poll(&input, 1, static_cast<int>(timeoutMs));
  if (ready < 0) return errno == EINTR;
  if (ready == 0) return false;
  // Hung up: nothing will come any more, though a hung-up terminal also
  // reports POLLIN for ever. Let curses read what is left once, then wait
  // the time asked for on later calls rather than answering at once, which
  // would make the key loop spin.
  if (input.revents & (POLLHUP | POLLERR | POLLNVAL)) {
    terminal.inputLost = true;
    if (input.revents & POLLIN) return true;
    SleepMs(timeoutMs);
    return false;
  }
  return (input.revents & POLLIN) != 0;
}

// --- The display operations ---

static bool IsUtf8Locale() { return strcmp(nl_langinfo(CODESET), "UTF-8") == 0; }

// Only the character type: numbers and dates keep the C conventions the
// programs were written for.
static bool UseUtf8Locale() {
  if (setlocale(LC_CTYPE, "") && IsUtf8Locale()) return true;
  static const char* const kFallbacks[] = {"C.UTF-8", "C.utf8", "en_US.UTF-8"};
  for (const char* name : kFallbacks) {
    if (setlocale(LC_CTYPE, name) && IsUtf8Locale()) return true;
  }
  return false;
}

static bool TerminalOpen(std::string* error) {
  if (terminal.open) return true;
  if (!isatty(STDIN_FILENO) || !isatty(STDOUT_FILENO)) {
    *error = std::string("this program needs a terminal: its standard ") +
             (isatty(STDIN_FILENO) ? "output" : "input") + " is not one";
    return false;
  }
  if (!UseUtf8Locale()) {
    *error = "this program needs a UTF-8 locale to show its characters: the one set is not, "
             "and C.UTF-8 is not installed";
    return false;
  }
  const char* type = getenv("TERM");
  if (!type || !*type) {
    *error = "TERM is not set, so the kind of terminal is unknown";
    return false;
  }
  // Asked first on its own: a failed newterm leaves memory behind.
  int found = 0;
  if (setupterm(nullptr, STDOUT_FILENO, &found) != OK) {
    *error = std::string("the terminal type '") + type + "' (TERM) is not known on this system";
    return false;
  }
  // A terminal that cannot place the cursor (TERM=dumb, a printing
  // terminal) would show a blank or garbled screen: refuse it as plainly.
  const char* address = tigetstr(const_cast<char*>("cup"));
  bool addressable = address != nullptr && address != reinterpret_cast<char*>(-1);
  del_curterm(set_curterm(nullptr));
  if (!addressable) {
    *error = std::string("the terminal type '") + type +
             "' (TERM) cannot place the cursor, which this program needs; use a full-screen one "
             "(for example TERM=xterm-256color)";
    return false;
  }
  KeepSanitizerMessagesOffTheScreen();
  terminal.screen = newterm(nullptr, stdout, stdin);
  if (!terminal.screen) {
    *error = std::string("the terminal '") + type + "' (TERM) cannot be used";
    return false;
  }
  set_term(terminal.screen);
  raw();
  noecho();
  nonl();
  keypad(stdscr, TRUE);
  nodelay(stdscr, TRUE);
  intrflush(stdscr, FALSE);
  scrollok(stdscr, FALSE);
  leaveok(stdscr, FALSE);
  set_escdelay(kEscDelayMs);
  InitColours();
  RegisterKeySequences();

  terminal.open = true;
  terminal.inputLost = false;
  terminal.haveFrame = false;
  terminal.shownValid = false;
  terminal.shownCursor = kCursorUnknown;
  terminal.shownCursorRow = terminal.shownCursorCol = -1;
  terminal.keyHead = terminal.keyCount = 0;
  terminal.tooSmall = COLS < kScreenCols || LINES < kScreenRows;
  if (terminal.tooSmall) ShowTooSmall();
  return true;
}

static void TerminalClose() {
  if (!terminal.open) return;
  terminal.open = false;
  curs_set(kCursorNormal);
  endwin();
  delscreen(terminal.screen);
  terminal.screen = nullptr;
}

static void TerminalPresent(const DisplayFrame& frame) {
  if (!terminal.open) return;
  memcpy(terminal.cells, frame.cells, kVideoBytes);
  terminal.haveFrame = true;
  terminal.monochrome = frame.monochrome;
  terminal.cursorRow = frame.cursorRow;
  terminal.cursorCol = frame.cursorCol;
  terminal.cursorWanted = !frame.cursorVisible ? kCursorHidden : frame.cursorBlock ? kCursorBlock : kCursorNormal;
  Redraw();
}

static bool TerminalReadKey(unsigned timeoutMs, uint16_t* key) {
  if (!terminal.open) return false;
  if (TakeKey(key)) return true;
  // A resize that came while the program slept is read like a key, though
  // no byte came with it.
  bool resized = ResizeCount() != terminal.resizesSeen;
  terminal.resizesSeen = ResizeCount();
  if (WaitForInput(timeoutMs) || resized) DrainInput();
  return TakeKey(key);
}

static WaitHandle TerminalInputHandle() { return terminal.open && !terminal.inputLost ? STDIN_FILENO : kNoWaitHandle; }

static void TerminalBell() {
  if (!terminal.open) return;
  uint64_t now = NowMs();
  if (terminal.belled && now - terminal.lastBellMs < kBellIntervalMs) return;
  terminal.belled = true;
  terminal.lastBellMs = now;
  beep();
}

const DisplayOps terminalDisplay = {"terminal", TerminalOpen, TerminalClose, TerminalPresent,
                                    TerminalReadKey, TerminalBell, TerminalInputHandle};

}  // namespace pc::host
