// The terminal display as a user meets it: pcdemo (pc/tools/pcdemo.cpp) run
// in tmux, typed at with send-keys, its screen read with capture-pane and its
// key log read from a file.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/testing/child_process.h"
#include "pc/testing/tmux_session.h"

namespace pt = pc::testing;
namespace fs = std::filesystem;

namespace {

// pcdemo's screen (0-based rows and columns).
constexpr int kGlyphRow = 2;
constexpr int kColourRow = 4;  // + background; column 3 x foreground
constexpr int kBlinkRow = 12;  // 8Fh, 9Eh, C7h, F0h at columns 0, 3, 6, 9
constexpr int kCursorRow = 14;
constexpr int kCursorCol = 14;
constexpr const char* kReady = "Last key:";

uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

// Built beside this test binary.
std::string PcdemoPath() { return (fs::read_symlink("/proc/self/exe").parent_path() / "pcdemo").string(); }

// Time a process has spent on a CPU, in nanoseconds (the scheduler's own
// count, finer than the clock ticks of stat).
long long CpuNanoseconds(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  file >> ns;
  return ns;
}

// CPU time (user + system) of a process, in clock ticks; -1 when it is gone.
long CpuTicks(int pid) {
  unsigned long ticks = 0;
  return pt::ReadCpuTicks(pid, &ticks) ? static_cast<long>(ticks) : -1;
}

class TerminalE2eTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(PcdemoPath())) << PcdemoPath() << " was not built";
    char dir[] = "/tmp/pcdemo-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    keyLog_ = dir_ + "/keys.log";
  }
  void TearDown() override {
    pt::StopTmux(&session_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }

  // Starts pcdemo logging keys, and waits for its screen.
  void Start(const std::string& term, std::vector<std::string> args = {},
             std::vector<std::string> environment = {}) {
    pt::TmuxOptions options;
    options.command = {PcdemoPath(), "--keylog", keyLog_};
    options.command.insert(options.command.end(), args.begin(), args.end());
    options.term = term;
    options.environment = environment;
    options.workDir = dir_;
    std::string error;
    ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
    ASSERT_TRUE(pt::TmuxWaitForText(session_, kReady, 5000)) << pt::TmuxCapture(session_);
  }

  std::vector<std::string> KeyLogLines() {
    std::ifstream file(keyLog_);
    std::vector<std::string> lines;
    for (std::string line; std::getline(file, line);) lines.push_back(line);
    return lines;
  }

  // Waits (polling the log every millisecond) for the key after the first
  // `known` ones; empty on time-out.
  std::string WaitForKey(size_t known, unsigned timeoutMs = 2000) {
    uint64_t deadline = NowMs() + timeoutMs;
    for (;;) {
      std::vector<std::string> lines = KeyLogLines();
      if (lines.size() > known) return lines[known];
      if (NowMs() >= deadline) return std::string();
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
  }

  pt::StyledCell CellAt(int row, int col) {
    pt::StyledScreen screen = pt::ParseStyledScreen(pt::TmuxCapture(session_, true));
    if (row >= static_cast<int>(screen.size()) || col >= static_cast<int>(screen[row].size())) return {};
    return screen[row][col];
  }

  pt::TmuxSession session_;
  std::string dir_;
  std::string keyLog_;
};

// --- Keys ---

struct KeyCase {
  const char* label;
  enum { key, text, bytes } how;
  std::vector<std::string> what;  // tmux key name, literal text, or hex bytes
  const char* logged;
};

const std::vector<KeyCase>& KeyCases() {
  static const std::vector<KeyCase> cases = {
      {"a", KeyCase::text, {"a"}, "key 1E61"},
      {"Z", KeyCase::text, {"Z"}, "key 2C5A"},
      {"7", KeyCase::text, {"7"}, "key 0837"},
      {"space", KeyCase::key, {"Space"}, "key 3920"},
      {"e acute", KeyCase::text, {"é"}, "key 0082"},
      {"Backspace", KeyCase::key, {"BSpace"}, "key 0E08"},
      {"Ctrl-H", KeyCase::bytes, {"08"}, "key 0E08"},
      {"DEL", KeyCase::bytes, {"7f"}, "key 0E08"},
      {"Tab", KeyCase::key, {"Tab"}, "key 0F09"},
      {"Shift-Tab", KeyCase::key, {"BTab"}, "key 0F00"},
      {"Enter", KeyCase::key, {"Enter"}, "key 1C0D"},
      {"line feed", KeyCase::bytes, {"0a"}, "key 1C0D"},
      {"Esc", KeyCase::key, {"Escape"}, "key 011B"},
      {"Alt-W", KeyCase::key, {"M-w"}, "key 1100"},
      {"Alt-X", KeyCase::key, {"M-x"}, "key 2D00"},
      {"Alt-A", KeyCase::key, {"M-a"}, "key 1E00"},
      {"F1", KeyCase::key, {"F1"}, "key 3B00"},
      {"F2", KeyCase::key, {"F2"}, "key 3C00"},
      {"F3", KeyCase::key, {"F3"}, "key 3D00"},
      {"F4", KeyCase::key, {"F4"}, "key 3E00"},
      {"F5", KeyCase::key, {"F5"}, "key 3F00"},
      {"F6", KeyCase::key, {"F6"}, "key 4000"},
      {"F7", KeyCase::key, {"F7"}, "key 4100"},
      {"F8", KeyCase::key, {"F8"}, "key 4200"},
      {"F9", KeyCase::key, {"F9"}, "key 4300"},
      {"F10", KeyCase::key, {"F10"}, "key 4400"},
      {"Home", KeyCase::key, {"Home"}, "key 4700"},
      {"Up", KeyCase::key, {"Up"}, "key 4800"},
      {"PgUp", KeyCase::key, {"PPage"}, "key 4900"},
      {"Left", KeyCase::key, {"Left"}, "key 4B00"},
      {"Right", KeyCase::key, {"Right"}, "key 4D00"},
      {"End", KeyCase::key, {"End"}, "key 4F00"},
      {"Down", KeyCase::key, {"Down"}, "key 5000"},
      {"PgDn", KeyCase::key, {"NPage"}, "key 5100"},
      {"Ins", KeyCase::key, {"IC"}, "key 5200"},
      {"Del", KeyCase::key, {"DC"}, "key 5300"},
      {"Shift-F1", KeyCase::key, {"S-F1"}, "key 5400"},
      {"Ctrl-Right", KeyCase::key, {"C-Right"}, "key 7400"},
  };
  return cases;
}

class TerminalKeysTest : public TerminalE2eTest, public ::testing::WithParamInterface<const char*> {};

TEST_P(TerminalKeysTest, EveryKeyArrivesAsItsBiosWord) {
  Start(GetParam());
  size_t known = 0;
  for (const KeyCase& c : KeyCases()) {
    bool sent = c.how == KeyCase::key    ? pt::TmuxSendKeys(session_, c.what)
                : c.how == KeyCase::text ? pt::TmuxSendText(session_, c.what[0])
                                         : pt::TmuxSendBytes(session_, c.what);
    ASSERT_TRUE(sent) << c.label;
    std::string logged = WaitForKey(known);
    EXPECT_EQ(logged, c.logged) << GetParam() << ": " << c.label;
    if (logged.empty()) break;  // out of step from here on
    ++known;
  }
  // Ctrl-Q is a key like the others, and ends pcdemo.
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"C-q"}));
  EXPECT_EQ(WaitForKey(known), "key 1011");
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 3000));
  EXPECT_EQ(status, 0);
}

TEST_P(TerminalKeysTest, LoneEscArrivesWithin100Ms) {
  Start(GetParam());
  // Each Esc is timed beside a plain key sent the same way, so what a
  // loaded machine adds to both (send-keys, the key log's poll) drops out.
  std::vector<uint64_t> escs, plains;
  size_t known = 0;
  for (int i = 0; i < 5; ++i) {
    uint64_t sent = NowMs();
    ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Escape"}));
    ASSERT_EQ(WaitForKey(known++), "key 011B");
    escs.push_back(NowMs() - sent);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
    sent = NowMs();
    ASSERT_TRUE(pt::TmuxSendText(session_, "a"));
    ASSERT_EQ(WaitForKey(known++), "key 1E61");
    plains.push_back(NowMs() - sent);
    std::this_thread::sleep_for(std::chrono::milliseconds(30));
  }
  std::sort(escs.begin(), escs.end());
  std::sort(plains.begin(), plains.end());
  std::cout << "lone Esc under " << GetParam() << ": median " << escs[2] << " ms, worst " << escs.back()
            << " ms; a plain key: median " << plains[2] << " ms (send-keys to key log)\n";
  RecordProperty("esc_worst_ms", static_cast<int>(escs.back()));
  // The medians, not the worst: on a loaded machine one send-keys or one
  // poll of the key log can take long, while a wrong Esc delay (curses'
  // default is a second, tmux's half a second) delays every Esc.
  EXPECT_LT(escs[2], plains[2] + 100u);
}

INSTANTIATE_TEST_SUITE_P(Terms, TerminalKeysTest, ::testing::Values("tmux-256color", "xterm-256color"),
                         [](const auto& info) {
                           std::string name = info.param;
                           std::replace(name.begin(), name.end(), '-', '_');
                           return name;
                         });

// --- Glyphs, colours, cursor ---

TEST_F(TerminalE2eTest, GlyphsShowInTheirCells) {
  Start("tmux-256color");
  const char* const expected[] = {"╔", "╗", "╚", "╝", "║", "═", "┌", "┐", "└", "┘", "│",
                                  "─", "▒", "█", "▀", "▄", "↑", "↓", "→", "►", "◄", "⌂"};
  std::string screen = pt::TmuxCapture(session_);
  std::vector<std::string> rows;
  for (size_t start = 0; start < screen.size();) {
    size_t end = screen.find('\n', start);
    if (end == std::string::npos) end = screen.size();
    rows.push_back(screen.substr(start, end - start));
    start = end + 1;
  }
  ASSERT_EQ(rows.size(), 25u) << screen;
  std::vector<std::string> glyphs = pt::SplitGlyphs(rows[kGlyphRow]);
  ASSERT_EQ(glyphs.size(), 80u) << rows[kGlyphRow];
  for (size_t i = 0; i < std::size(expected); ++i) {
    EXPECT_EQ(glyphs[i * 2], expected[i]) << "cell " << i * 2;
    EXPECT_EQ(glyphs[i * 2 + 1], " ") << "cell " << i * 2 + 1;
  }
  EXPECT_EQ(pt::TmuxFormat(session_, "#{cursor_y},#{cursor_x},#{cursor_flag}"),
            std::to_string(kCursorRow) + "," + std::to_string(kCursorCol) + ",1");
}

struct ColourCase {
  uint8_t attr;
  int foreground;  // terminal colour numbers: 1 red, 4 blue, +8 bright
  int background;
  bool blink;
};

// Terminal colour numbers count red as 1 and blue as 4, the other way round
// from the PC's.
const ColourCase kColourCases[] = {
    {0x07, 7, 0, false},   {0x01, 4, 0, false},  {0x04, 1, 0, false},  {0x06, 3, 0, false},
    {0x08, 8, 0, false},   {0x0E, 11, 0, false}, {0x0F, 15, 0, false}, {0x10, 0, 4, false},
    {0x1F, 15, 4, false},  {0x40, 0, 1, false},  {0x4F, 15, 1, false}, {0x2A, 10, 2, false},
    {0x3C, 9, 6, false},   {0x5D, 13, 5, false}, {0x70, 0, 7, false},  {0x79, 12, 7, false},
    {0x8F, 15, 0, true},   {0x9E, 11, 4, true},  {0xC7, 7, 1, true},   {0xF0, 0, 7, true},
};

// Where pcdemo shows an attribute.
void CellOf(uint8_t attr, int* row, int* col) {
  static const uint8_t blinking[] = {0x8F, 0x9E, 0xC7, 0xF0};
  if (attr & 0x80) {
    *row = kBlinkRow;
    *col = static_cast<int>(std::find(std::begin(blinking), std::end(blinking), attr) - std::begin(blinking)) * 3;
  } else {
    *row = kColourRow + (attr >> 4);
    *col = (attr & 0x0F) * 3;
  }
}

std::string HexByte(uint8_t value) {
  char text[3];
  snprintf(text, sizeof text, "%02X", value);
  return text;
}

TEST_F(TerminalE2eTest, AttributesShowTheirColours) {
  Start("tmux-256color");
  pt::StyledScreen screen = pt::ParseStyledScreen(pt::TmuxCapture(session_, true));
  ASSERT_GE(screen.size(), 25u);
  for (const ColourCase& c : kColourCases) {
    int row = 0, col = 0;
    CellOf(c.attr, &row, &col);
    ASSERT_GE(screen[row].size(), 80u);
    const pt::StyledCell& cell = screen[row][col];
    std::string label = "attribute " + HexByte(c.attr);
    EXPECT_EQ(cell.glyph + screen[row][col + 1].glyph, HexByte(c.attr)) << label;
    EXPECT_EQ(cell.foreground, c.foreground) << label;
    EXPECT_EQ(cell.background, c.background) << label;
    EXPECT_EQ(cell.blink, c.blink) << label;
    EXPECT_FALSE(cell.bold) << label;
    EXPECT_FALSE(cell.reverse) << label;
  }
}

// With eight colours a bright foreground is the normal colour in bold.
TEST_F(TerminalE2eTest, EightColourTerminalShowsBrightAsBold) {
  Start("xterm");  // colors#8
  pt::StyledScreen screen = pt::ParseStyledScreen(pt::TmuxCapture(session_, true));
  ASSERT_GE(screen.size(), 25u);
  for (const ColourCase& c : kColourCases) {
    int row = 0, col = 0;
    CellOf(c.attr, &row, &col);
    const pt::StyledCell& cell = screen[row][col];
    std::string label = "attribute " + HexByte(c.attr);
    EXPECT_EQ(cell.foreground, c.foreground & 7) << label;
    EXPECT_EQ(cell.background, c.background) << label;
    EXPECT_EQ(cell.bold, (c.attr & 0x08) != 0) << label;
    EXPECT_EQ(cell.blink, c.blink) << label;
  }
}

// Without colours a coloured background is reverse video and bright is bold.
TEST_F(TerminalE2eTest, TerminalWithoutColoursUsesReverseAndBold) {
  Start("vt100");
  pt::StyledScreen screen = pt::ParseStyledScreen(pt::TmuxCapture(session_, true));
  ASSERT_GE(screen.size(), 25u);
  for (const ColourCase& c : kColourCases) {
    int row = 0, col = 0;
    CellOf(c.attr, &row, &col);
    const pt::StyledCell& cell = screen[row][col];
    std::string label = "attribute " + HexByte(c.attr);
    EXPECT_EQ(cell.glyph + screen[row][col + 1].glyph, HexByte(c.attr)) << label;
    EXPECT_EQ(cell.reverse, (c.attr & 0x70) != 0) << label;
    EXPECT_EQ(cell.bold, (c.attr & 0x08) != 0) << label;
    EXPECT_EQ(cell.blink, c.blink) << label;
    EXPECT_EQ(cell.foreground, -1) << label;
  }
}

// Mode 7: underline, intense, reverse and blank instead of colours.
TEST_F(TerminalE2eTest, MonochromeShowsTheAdapterLooks) {
  Start("tmux-256color", {}, {"PC_MONO=1"});
  pt::StyledScreen screen = pt::ParseStyledScreen(pt::TmuxCapture(session_, true));
  ASSERT_GE(screen.size(), 25u);
  struct Case {
    uint8_t attr;
    bool visible, underline, bold, reverse, blink;
  };
  const Case cases[] = {
      {0x07, true, false, false, false, false}, {0x0F, true, false, true, false, false},
      {0x01, true, true, false, false, false},  {0x09, true, true, true, false, false},
      {0x70, true, false, false, true, false},  {0x00, false, false, false, false, false},
      {0x08, false, false, false, false, false}, {0x8F, true, false, true, false, true},
      {0xF0, true, false, false, true, true},   {0x1F, true, false, true, false, false},
  };
  for (const Case& c : cases) {
    int row = 0, col = 0;
    CellOf(c.attr, &row, &col);
    const pt::StyledCell& cell = screen[row][col];
    std::string label = "attribute " + HexByte(c.attr);
    EXPECT_EQ(cell.glyph + screen[row][col + 1].glyph, c.visible ? HexByte(c.attr) : "  ") << label;
    EXPECT_EQ(cell.underline, c.underline) << label;
    EXPECT_EQ(cell.bold, c.bold) << label;
    EXPECT_EQ(cell.reverse, c.reverse) << label;
    EXPECT_EQ(cell.blink, c.blink) << label;
  }
}

// Each step waits for the whole screen it expects, not for a first sign
// of it: after a resize tmux may show old lines again before the program
// has redrawn, and on a loaded machine the redraw can take seconds.
TEST_F(TerminalE2eTest, SmallTerminalGetsAMessageUntilItGrows) {
  constexpr unsigned kRedrawMs = 15000;
  auto waitUntil = [](const std::function<bool()>& done, unsigned ms) {
    uint64_t deadline = NowMs() + ms;
    while (!done()) {
      if (NowMs() >= deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  };
  Start("tmux-256color");
  ASSERT_TRUE(pt::TmuxResize(session_, 60, 20));
  EXPECT_TRUE(waitUntil(
      [&] {
        std::string screen = pt::TmuxCapture(session_);
        return screen.find("is 60 x 20.") != std::string::npos &&
               screen.find("needs a terminal of at least 80 x 25") != std::string::npos;
      },
      kRedrawMs))
      << pt::TmuxCapture(session_);
  ASSERT_TRUE(pt::TmuxResize(session_, 100, 30));
  EXPECT_TRUE(waitUntil(
      [&] {
        std::string screen = pt::TmuxCapture(session_);
        return screen.find(kReady) != std::string::npos && screen.find("needs a terminal") == std::string::npos &&
               screen.find("╔ ╗ ╚ ╝ ║ ═") != std::string::npos && CellAt(kColourRow + 1, 0xF * 3).foreground == 15;
      },
      kRedrawMs))
      << pt::TmuxCapture(session_);
  // Keys still come through.
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"F1"}));
  EXPECT_EQ(WaitForKey(0, kRedrawMs), "key 3B00");
}

// Ten tones 50 ms apart: a bell for each would be ten.
TEST_F(TerminalE2eTest, BellRingsAtMostAFewTimesASecond) {
  Start("tmux-256color");
  ASSERT_TRUE(pt::TmuxSendText(session_, "b"));
  ASSERT_EQ(WaitForKey(0), "key 3062");
  std::this_thread::sleep_for(std::chrono::milliseconds(800));
  int bells = pt::TmuxBellCount(session_);
  std::cout << "ten tones in 0.5 s rang the bell " << bells << " times\n";
  EXPECT_GE(bells, 1);
  // Two or three at the limit; a loaded machine may stretch the tones
  // apart, so allow up to half of them.
  EXPECT_LE(bells, 5);
}

// Without a usable terminal the program says why instead of starting.
TEST(TerminalOpenTest, NoTerminalGivesAClearReason) {
  std::string command = PcdemoPath() + " </dev/null 2>&1";
  FILE* output = popen(command.c_str(), "r");
  ASSERT_NE(output, nullptr);
  std::string text;
  char buffer[256];
  while (size_t n = fread(buffer, 1, sizeof buffer, output)) text.append(buffer, n);
  int status = pclose(output);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(text.find("needs a terminal: its standard input is not one"), std::string::npos) << text;
}

// A type the system does not know, and one it knows that cannot place
// the cursor: each ends at once with exit status 1 and says why.
TEST_F(TerminalE2eTest, TerminalTypesThatCannotBeUsedGiveAClearReason) {
  struct Case {
    const char* term;
    const char* said;
  };
  const Case cases[] = {
      {"no-such-terminal", "the terminal type 'no-such-terminal' (TERM) is not known"},
      {"dumb", "the terminal type 'dumb' (TERM) cannot place the cursor"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.term);
    pt::StopTmux(&session_);
    pt::TmuxOptions options;
    options.command = {"env", std::string("TERM=") + c.term, PcdemoPath()};
    options.workDir = dir_;
    std::string error;
    ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
    int status = -1;
    ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 3000)) << pt::TmuxCapture(session_);
    EXPECT_EQ(status, 1);
    EXPECT_TRUE(pt::TmuxWaitForText(session_, c.said, 1000)) << pt::TmuxCapture(session_);
  }
}

TEST_F(TerminalE2eTest, OutputToAPipeGivesAClearReason) {
  pt::TmuxOptions options;
  options.command = {"sh", "-c", "\"$0\" | cat", PcdemoPath()};
  options.workDir = dir_;
  std::string error;
  ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
  EXPECT_TRUE(pt::TmuxWaitForText(session_, "needs a terminal: its standard output is not one", 3000))
      << pt::TmuxCapture(session_);
}

// --- Idle ---

TEST_F(TerminalE2eTest, WaitingForAKeyCostsUnderOnePercentOfACore) {
  Start("tmux-256color", {"--idle"});
  int pid = pt::TmuxProgramPid(session_);
  ASSERT_GT(pid, 0);
  long before = CpuTicks(pid);
  long long beforeNs = CpuNanoseconds(pid);
  uint64_t start = NowMs();
  std::this_thread::sleep_for(std::chrono::seconds(10));
  long after = CpuTicks(pid);
  long long afterNs = CpuNanoseconds(pid);
  double seconds = static_cast<double>(NowMs() - start) / 1000.0;
  ASSERT_GE(before, 0);
  ASSERT_GE(after, before);
  double cpuSeconds = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
  double percent = 100.0 * cpuSeconds / seconds;
  std::cout << "idle pcdemo: " << cpuSeconds << " s of CPU (utime+stime) in " << seconds << " s ("
            << percent << "% of a core)";
  if (beforeNs >= 0 && afterNs >= beforeNs) {
    std::cout << "; scheduler: " << static_cast<double>(afterNs - beforeNs) / 1e6 << " ms on a CPU ("
              << static_cast<double>(afterNs - beforeNs) / 1e7 / seconds << "%)";
  }
  std::cout << "\n";
  RecordProperty("idle_cpu_percent", std::to_string(percent));
  EXPECT_LT(percent, 1.0);
  if (beforeNs >= 0 && afterNs >= beforeNs) {
    EXPECT_LT(static_cast<double>(afterNs - beforeNs) / 1e9, seconds / 100);
  }
}

// A terminal can hang up without the program being told by SIGHUP (it is
// not the program's controlling terminal); a hung-up terminal then reads
// as ready for ever, and the key loop must still wait, not spin.
TEST(TerminalHangupTest, WaitingAfterTheTerminalHungUpCostsNoCore) {
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  ASSERT_GE(master, 0);
  ASSERT_EQ(grantpt(master), 0);
  ASSERT_EQ(unlockpt(master), 0);
  int slave = open(ptsname(master), O_RDWR | O_NOCTTY);
  ASSERT_GE(slave, 0);
  winsize size{25, 80, 0, 0};
  ioctl(slave, TIOCSWINSZ, &size);
  std::string demo = PcdemoPath();
  pid_t pid = fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    dup2(slave, STDIN_FILENO);
    dup2(slave, STDOUT_FILENO);
    close(master);  // else the terminal never hangs up
    int null = open("/dev/null", O_WRONLY);
    dup2(null, STDERR_FILENO);
    setenv("TERM", "xterm", 1);
    execl(demo.c_str(), demo.c_str(), "--idle", static_cast<char*>(nullptr));
    _exit(127);
  }
  close(slave);
  // Read the first screen until the program waits for keys, then hang up.
  std::string shown;
  char buffer[4096];
  uint64_t until = NowMs() + 5000;
  while (shown.find(kReady) == std::string::npos && NowMs() < until) {
    pollfd entry{master, POLLIN, 0};
    if (poll(&entry, 1, 50) <= 0) continue;
    ssize_t n = read(master, buffer, sizeof buffer);
    if (n <= 0) break;
    shown.append(buffer, static_cast<size_t>(n));
  }
  close(master);
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  long before = CpuTicks(pid);
  uint64_t start = NowMs();
  std::this_thread::sleep_for(std::chrono::seconds(1));
  long after = CpuTicks(pid);
  double seconds = static_cast<double>(NowMs() - start) / 1000.0;
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  ASSERT_NE(shown.find(kReady), std::string::npos) << "pcdemo never showed its screen";
  ASSERT_GE(before, 0);
  double cpuSeconds = static_cast<double>(after - before) / static_cast<double>(sysconf(_SC_CLK_TCK));
  // A spinning key loop takes the whole second; a waiting one next to nothing.
  EXPECT_LT(cpuSeconds, seconds / 4) << "the key loop spins on a hung-up terminal";
}

// --- Terminal given back ---

// The pane after the program: the wrapper's marker printed on the normal
// screen, cursor shown, keypad mode off.
void ExpectTerminalRestored(const pt::TmuxSession& session, int status) {
  EXPECT_TRUE(pt::TmuxWaitForText(session, pt::TmuxExitMarker(status), 2000)) << pt::TmuxCapture(session);
  EXPECT_EQ(pt::TmuxFormat(session, "#{alternate_on} #{cursor_flag} #{keypad_cursor_flag} #{keypad_flag}"),
            "0 1 0 0");
  EXPECT_EQ(pt::TmuxCapture(session).find(kReady), std::string::npos) << "pcdemo's screen is still shown";
}

TEST_F(TerminalE2eTest, NormalExitRestoresTheTerminal) {
  Start("tmux-256color", {"--hide-cursor"});
  EXPECT_EQ(pt::TmuxFormat(session_, "#{alternate_on} #{cursor_flag}"), "1 0");
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"C-q"}));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 3000));
  EXPECT_EQ(status, 0);
  ExpectTerminalRestored(session_, 0);
}

TEST_F(TerminalE2eTest, ExitWithoutStoppingTheMachineRestoresTheTerminal) {
  Start("tmux-256color", {"--hide-cursor", "--no-stop"});
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"C-q"}));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 3000));
  EXPECT_EQ(status, 0);
  ExpectTerminalRestored(session_, 0);
}

// The signals that end a program from outside: the terminal is given back
// first, then the program ends as the signal would have ended it.
TEST_F(TerminalE2eTest, EndingSignalsRestoreTheTerminal) {
  for (int sig : {SIGTERM, SIGHUP, SIGINT}) {
    SCOPED_TRACE(strsignal(sig));
    pt::StopTmux(&session_);
    Start("tmux-256color", {"--hide-cursor"});
    int pid = pt::TmuxProgramPid(session_);
    ASSERT_GT(pid, 0);
    ASSERT_EQ(kill(pid, sig), 0);
    int status = -1;
    ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 3000));
    EXPECT_EQ(status, 128 + sig);
    ExpectTerminalRestored(session_, 128 + sig);
  }
}

}  // namespace
