/*
 * Checks that keys reach a program as BIOS words, with the scan code in the high byte and the
 * character in the low byte. The first tests call the decoders and the sequence table directly,
 * without a terminal. The last one runs curses on a pseudo-terminal: it writes terminal bytes to
 * the master end, reads them back with wget_wch and passes the result to the decoder for
 * characters or the one for key codes. Its fixture registers the extra sequences once the screen
 * is set up.
 */
#include "pc/host/key_decoding.h"

#include <curses.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <clocale>
#include <cstdio>
#include <cstring>
#include <string>

using pc::host::DecodeKeyChar;
using pc::host::DecodeKeyCode;

TEST(KeyDecodingTest, CharactersBecomeKeyWords) {
  struct Case {
    char32_t ch;
    uint16_t key;
  };
  // 'a' and 'A' share scan code 0x1E and differ only in the low byte, 0x61 against 0x41. Ctrl-A
  // keeps that scan code too, with 0x01 as its character.
  const Case cases[] = {
      {U'a', 0x1E61}, {U'A', 0x1E41}, {U'z', 0x2C7A}, {U'1', 0x0231}, {U'!', 0x0221},
      {U'0', 0x0B30}, {U' ', 0x3920}, {U'-', 0x0C2D}, {U'.', 0x342E}, {U'/', 0x352F},
      {U'\\', 0x2B5C}, {U'~', 0x297E},
      {0x08, 0x0E08}, {0x7F, 0x0E08},                  // Backspace as ^H and as DEL
      {0x09, 0x0F09}, {0x0D, 0x1C0D}, {0x0A, 0x1C0D},  // Tab; Enter as CR and as LF
      {0x1B, 0x011B}, {0x11, 0x1011}, {0x01, 0x1E01},  // Esc, Ctrl-Q, Ctrl-A
      {U'é', 0x0082}, {U'╔', 0x00C9}, {U'ñ', 0x00A4},  // typed non-ASCII: no scan code
  };
  for (const Case& c : cases) {
    uint16_t key = 0;
    ASSERT_TRUE(DecodeKeyChar(c.ch, &key)) << std::hex << uint32_t(c.ch);
    EXPECT_EQ(key, c.key) << std::hex << uint32_t(c.ch);
  }
  uint16_t key = 0;
  // Neither character exists in code page 437, so there is no byte to put in the word and the
  // decoder must refuse.
  EXPECT_FALSE(DecodeKeyChar(U'€', &key));
  EXPECT_FALSE(DecodeKeyChar(U'\u4E00', &key));
}

TEST(KeyDecodingTest, CursesKeyCodesBecomeExtendedKeys) {
  struct Case {
    int code;
    uint16_t key;
  };
  // The low byte is 0 except for keys that also have a character: Backspace and Enter. F13 stands
  // for Shift-F1, hence 0x5400, and the keypad corners A1 and C3 count as Home and PgDn.
  const Case cases[] = {
      {KEY_F(1), 0x3B00},  {KEY_F(2), 0x3C00}, {KEY_F(5), 0x3F00},  {KEY_F(10), 0x4400},
      {KEY_F(13), 0x5400}, {KEY_HOME, 0x4700}, {KEY_UP, 0x4800},    {KEY_PPAGE, 0x4900},
      {KEY_LEFT, 0x4B00},  {KEY_RIGHT, 0x4D00}, {KEY_END, 0x4F00},  {KEY_DOWN, 0x5000},
      {KEY_NPAGE, 0x5100}, {KEY_IC, 0x5200},   {KEY_DC, 0x5300},    {KEY_BACKSPACE, 0x0E08},
      {KEY_ENTER, 0x1C0D}, {KEY_BTAB, 0x0F00}, {KEY_A1, 0x4700},    {KEY_C3, 0x5100},
  };
  for (const Case& c : cases) {
    uint16_t key = 0;
    ASSERT_TRUE(DecodeKeyCode(c.code, &key)) << c.code;
    EXPECT_EQ(key, c.key) << c.code;
  }
  uint16_t key = 0;
  // Curses reports a resize and mouse events through the same codes as keys, but no key was
  // pressed, so they must not decode.
  EXPECT_FALSE(DecodeKeyCode(KEY_RESIZE, &key));
  EXPECT_FALSE(DecodeKeyCode(KEY_MOUSE, &key));
}

// The Alt rows and the character grid were typed separately: an Alt-letter
// must carry the scan code of its letter's key.
TEST(KeyDecodingTest, SequenceTableAgreesWithTheKeyboard) {
  size_t count = 0;
  const pc::host::KeySequence* rows = pc::host::KeySequences(&count);
  for (size_t i = 0; i < count; ++i) {
    std::string bytes = rows[i].bytes;
    // A single ESC is the Esc key itself, so a row needs at least one byte after it. The check
    // also guards the use of bytes[1] below.
    ASSERT_GE(bytes.size(), 2u);
    EXPECT_EQ(bytes[0], '\033') << i;
    for (size_t j = 0; j < i; ++j) EXPECT_NE(bytes, rows[j].bytes) << "row " << i << " repeats row " << j;
    EXPECT_EQ(rows[i].biosKey & 0xFF, 0) << "extended keys have no character";
    // ESC plus one letter is how a terminal sends Alt-letter. For w, the row's 0x1100 and the
    // plain letter's 0x1177 must both have 0x11 in the high byte.
    if (bytes.size() == 2 && isalpha(static_cast<unsigned char>(bytes[1]))) {
      uint16_t letter = 0;
      ASSERT_TRUE(DecodeKeyChar(static_cast<char32_t>(bytes[1]), &letter));
      EXPECT_EQ(rows[i].biosKey >> 8, letter >> 8) << "Alt-" << bytes[1];
    }
  }
}

// Real curses on a pseudo-terminal, with the descriptions the programs meet:
// what a terminal sends must arrive as the key the user pressed, whether the
// description lists the sequence or the table registered it.
class CursesOnPty : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    ASSERT_GE(master_, 0);
    ASSERT_EQ(grantpt(master_), 0);
    ASSERT_EQ(unlockpt(master_), 0);
    int slave = open(ptsname(master_), O_RDWR | O_NOCTTY);
    ASSERT_GE(slave, 0);
    in_ = fdopen(slave, "r");
    // The duplicate gives each stream a descriptor of its own, so TearDown can close both without
    // closing one descriptor twice.
    out_ = fdopen(dup(slave), "w");
    ASSERT_TRUE(in_ && out_);
    // The string is copied because the pointer setlocale returns may be overwritten by the next
    // call.
    savedLocale_ = setlocale(LC_CTYPE, nullptr);
    // Without a UTF-8 locale curses would not join the bytes C3 A9 into the single character é.
    setlocale(LC_CTYPE, "C.UTF-8");
    screen_ = newterm(GetParam(), out_, in_);
    ASSERT_NE(screen_, nullptr) << GetParam();
    set_term(screen_);
    // Raw mode delivers control characters as input instead of turning them into signals.
    raw();
    noecho();
    nonl();
    keypad(stdscr, TRUE);
    // After 25 ms without a further byte a lone ESC counts as the Esc key, well within the second
    // that Decode waits.
    set_escdelay(25);
    pc::host::RegisterKeySequences();
  }
  void TearDown() override {
    // TearDown also runs when an ASSERT ended SetUp early, so each resource is checked. The screen
    // goes before the streams, since endwin still writes to out_.
    if (screen_) {
      endwin();
      delscreen(screen_);
    }
    if (in_) fclose(in_);
    if (out_) fclose(out_);
    if (master_ >= 0) close(master_);
    setlocale(LC_CTYPE, savedLocale_.c_str());
  }
  // Sends the bytes as the terminal would and decodes the key curses makes
  // of them.
  bool Decode(const std::string& bytes, uint16_t* key) {
    DrainOutput();
    // Drops input left over from a failed case, so that it cannot spoil the next one.
    flushinp();
    if (write(master_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) return false;
    wtimeout(stdscr, 1000);
    wint_t ch = 0;
    int kind = wget_wch(stdscr, &ch);
    // KEY_CODE_YES marks a curses key code and OK a character; a timeout gives neither and counts
    // as not decoded.
    bool decoded = kind == KEY_CODE_YES ? DecodeKeyCode(static_cast<int>(ch), key)
                   : kind == OK         ? DecodeKeyChar(static_cast<char32_t>(ch), key)
                                        : false;
    // Nothing of the sequence may be left over as keys of its own.
    wtimeout(stdscr, 0);
    return decoded && wget_wch(stdscr, &ch) == ERR;
  }
  // Keeps curses's own output from filling the pseudo-terminal.
  void DrainOutput() {
    char buffer[4096];
    pollfd output{master_, POLLIN, 0};
    // The zero timeout ends the loop as soon as no output is waiting, so read never blocks.
    while (poll(&output, 1, 0) > 0 && read(master_, buffer, sizeof buffer) > 0) {
    }
  }

  int master_ = -1;
  FILE* in_ = nullptr;
  FILE* out_ = nullptr;
  SCREEN* screen_ = nullptr;
  std::string savedLocale_;
};

TEST_P(CursesOnPty, TerminalSequencesArriveAsBiosKeys) {
  struct Case {
    const char* bytes;
    uint16_t key;
  };
  // An octal escape takes at most three digits, so "\0331" is ESC followed by '1', which is Alt-1.
  const Case cases[] = {
      {"\033OP", 0x3B00},   {"\033OQ", 0x3C00},   {"\033OR", 0x3D00},   {"\033OS", 0x3E00},
      {"\033[11~", 0x3B00}, {"\033[15~", 0x3F00}, {"\033[17~", 0x4000}, {"\033[21~", 0x4400},
      {"\033[A", 0x4800},   {"\033OA", 0x4800},   {"\033[B", 0x5000},   {"\033[D", 0x4B00},
      {"\033OC", 0x4D00},   {"\033[H", 0x4700},   {"\033OH", 0x4700},   {"\033[1~", 0x4700},
      {"\033[F", 0x4F00},   {"\033[4~", 0x4F00},  {"\033[2~", 0x5200},  {"\033[3~", 0x5300},
      {"\033[5~", 0x4900},  {"\033[6~", 0x5100},  {"\033[Z", 0x0F00},
      {"\033w", 0x1100},    {"\033x", 0x2D00},    {"\033X", 0x2D00},    {"\033q", 0x1000},
      {"\0331", 0x7800},
      {"\033[1;5A", 0x8D00}, {"\033[1;5D", 0x7300}, {"\033[1;2A", 0x4800}, {"\033[1;2P", 0x5400},
      {"\177", 0x0E08},     {"\b", 0x0E08},       {"\t", 0x0F09},       {"\r", 0x1C0D},
      {"\n", 0x1C0D},       {"\033", 0x011B},     {"a", 0x1E61},        {"\xC3\xA9", 0x0082},
  };
  for (const Case& c : cases) {
    uint16_t key = 0;
    EXPECT_TRUE(Decode(c.bytes, &key) && key == c.key)
        << GetParam() << ": " << testing::PrintToString(std::string(c.bytes)) << " gave " << std::hex << key;
  }
}

INSTANTIATE_TEST_SUITE_P(Terminals, CursesOnPty,
                         ::testing::Values("tmux-256color", "xterm-256color", "xterm", "screen", "linux"),
                         [](const auto& info) {
                           std::string name = info.param;
                           // Test names may hold only letters, digits and underscores:
                           // tmux-256color becomes tmux_256color.
                           for (char& c : name) if (!isalnum(static_cast<unsigned char>(c))) c = '_';
                           return name;
                         });
