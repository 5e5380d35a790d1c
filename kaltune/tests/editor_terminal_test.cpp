// The editor in a real terminal (tmux) with the message file the build
// compiled: values typed into fields of several groups, the screen then
// compared character by character with a checked-in one, and the channel
// list's insert, browse, renumbering and delete; frequencies and tones
// typed and checked.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kaltune/messages/messages.h"
#include "kaltune/tests/screen_golden.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/tmux_session.h"

namespace kaltune {

namespace fs = std::filesystem;
namespace pt = pc::testing;

namespace {

std::string BinDir() {
  const char* dir = getenv("BIN_DIR");
  return dir ? dir : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

std::string MessageOf(const std::string& path, int n) {
  pt::StartHeadless();
  int count = kMessageIndexSize;
  std::string text;
  if (LoadMessages(path, &count) == kMessagesLoaded) text = std::string(MessageText(n));
  CloseMessages();
  pt::StopHeadless();
  return text;
}

// The capture as 25 rows of 80 glyphs; the clock and date cells of the
// status bar, which follow the wall clock, as dots.
std::vector<std::vector<std::string>> Grid(const std::string& capture) {
  std::vector<std::vector<std::string>> rows;
  size_t at = 0;
  while (rows.size() < 25) {
    size_t end = capture.find('\n', at);
    std::vector<std::string> cells = pt::SplitGlyphs(capture.substr(at, end == std::string::npos ? end : end - at));
    cells.resize(80, " ");
    rows.push_back(cells);
    if (end == std::string::npos) break;
    at = end + 1;
  }
  rows.resize(25, std::vector<std::string>(80, " "));
  for (int col = 0; col < 80; ++col)
    if (testing::IsClockCell(0, col)) rows[0][static_cast<size_t>(col)] = ".";
  return rows;
}

// The PC's colour numbers are the terminal's with bits 0 and 2 swapped
// (PC 1 is blue, the terminal's 1 red); bright foregrounds are 8 to 15.
int PcColour(int terminalColour) {
  if (terminalColour < 0) return 0;
  int c = terminalColour & 7;
  return ((c & 1) << 2) | (c & 2) | ((c & 4) >> 2) | (terminalColour & 8);
}

// The attributes of a capture with escapes, as rows of hex like the
// golden screens' attribute rows; the clock cells as "..".
std::string AttributeRows(const pt::StyledScreen& screen) {
  std::string text;
  for (size_t row = 0; row < 25; ++row) {
    for (size_t col = 0; col < 80; ++col) {
      if (testing::IsClockCell(static_cast<int>(row), static_cast<int>(col))) {
        text += "..";
        continue;
      }
      pt::StyledCell cell = row < screen.size() && col < screen[row].size() ? screen[row][col] : pt::StyledCell{};
      int attr = PcColour(cell.foreground) | (PcColour(cell.background) & 7) << 4 | (cell.blink ? 0x80 : 0);
      char hex[3];
      snprintf(hex, sizeof hex, "%02X", attr);
      text += hex;
    }
    text += '\n';
  }
  return text;
}

std::string Joined(const std::vector<std::vector<std::string>>& rows) {
  std::string text;
  for (const auto& row : rows) {
    for (const std::string& cell : row) text += cell;
    text += '\n';
  }
  return text;
}

}  // namespace

class EditorTerminalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    program_ = BinDir() + "/kaltune";
    messages_ = BinDir() + "/KALTUNE.MSG";
    ASSERT_TRUE(fs::exists(program_)) << program_;
    if (!fs::exists(messages_)) GTEST_SKIP() << "no compiled message file in " << BinDir();
    char dir[] = "/tmp/kaltune-editor-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    pt::StopTmux(&session_);
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  void Start() {
    pt::TmuxOptions options;
    options.command = {"/bin/sh", "-c", "exec \"$0\" 2>>\"$1\"", program_, dir_ + "/stderr.txt"};
    options.workDir = dir_;
    std::string error;
    ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
  }
  // Keys and text; each step waits until the screen stops changing. That
  // only paces the keys: a program held up for longer than a quiet spell
  // (a loaded machine) has not drawn yet, so every check waits for what it
  // checks (CellsRead, GoneWhen, GoldenScreenWhen).
  void Send(const std::vector<std::string>& keys) {
    for (const std::string& key : keys) {
      if (key.size() > 1 && key[0] == '"') ASSERT_TRUE(pt::TmuxSendText(session_, key.substr(1)));
      else ASSERT_TRUE(pt::TmuxSendKeys(session_, {key}));
      Settle();
    }
  }
  void Settle() {
    std::string before = pt::TmuxCapture(session_);
    for (int i = 0; i < 50; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
      std::string now = pt::TmuxCapture(session_);
      if (now == before) return;
      before = now;
    }
  }
  std::string Screen() { return Joined(Grid(pt::TmuxCapture(session_))); }
  // Polls the screen about every 20 ms until done() holds, 5 s at most.
  template <typename Done>
  bool ScreenWhen(Done done) {
    auto end = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
      if (std::chrono::steady_clock::now() >= end) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    return true;
  }
  // Whether the cells from (row, col) come to read want (as many cells as
  // want has glyphs); on failure, what they read at the end of the wait.
  ::testing::AssertionResult CellsRead(int row, int col, const std::string& want) {
    int width = static_cast<int>(pt::SplitGlyphs(want).size());
    std::string got;
    if (ScreenWhen([&] { return (got = Cells(row, col, width)) == want; })) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "cells read \"" << got << "\", not \"" << want << "\"";
  }
  // True once text is no longer on the screen.
  bool GoneWhen(const std::string& text) {
    return ScreenWhen([&] { return pt::TmuxCapture(session_).find(text) == std::string::npos; });
  }
  // The golden form of the screen once it matches the named golden screen,
  // else as it is after the wait.
  std::string GoldenScreenWhen(const std::string& name) {
    std::string screen;
    ScreenWhen([&] { return static_cast<bool>(testing::MatchesGolden(name, screen = GoldenScreen())); });
    return screen;
  }
  // Characters, a blank line and attributes, as a golden screen holds them.
  std::string GoldenScreen() {
    return Screen() + "\n" + AttributeRows(pt::ParseStyledScreen(pt::TmuxCapture(session_, true)));
  }
  // width glyphs of screen row `row` from column `col` (both 0-based).
  std::string Cells(int row, int col, int width) {
    std::vector<std::string> cells = Grid(pt::TmuxCapture(session_))[static_cast<size_t>(row)];
    std::string text;
    for (int i = col; i < col + width; ++i) text += cells[static_cast<size_t>(i)];
    return text;
  }

  std::string program_, messages_, dir_;
  pt::TmuxSession session_;
};

TEST_F(EditorTerminalTest, FieldsOfEveryKindAreEditedWithTheKeys) {
  std::string title = MessageOf(messages_, 10);
  ASSERT_FALSE(title.empty());
  Start();
  ASSERT_TRUE(pt::TmuxWaitForText(session_, title, 5000)) << pt::TmuxCapture(session_);
  Settle();
  Send({"\"4711", "Enter",    // field 1, the customer number
        "Right", "Enter",     // field 2, a choice
        "\"7", "Enter",       // field 3, the start-up channel
        "Enter", "\"90", "Enter",  // field 4 kept; field 5, seconds
        "PgDn", "\"250", "Enter",  // group 1, field 19: 250 ms
        "PgDn", "\"37", "Enter",   // group 2, field 37: 35 ms on a 5 ms scale
        "PgDn", "\"12", "Enter"}); // group 3, field 45: a code of two digits
  std::string screen = GoldenScreenWhen("editor_terminal.screen");
  EXPECT_TRUE(testing::MatchesGolden("editor_terminal.screen", screen)) << screen;

  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"M-x"}));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000)) << pt::TmuxCapture(session_);
  EXPECT_EQ(status, 0);
}

TEST_F(EditorTerminalTest, TheChannelListInsertsBrowsesAndDeletes) {
  std::string title = MessageOf(messages_, 10);
  std::string listTitle = MessageOf(messages_, 66);
  listTitle = listTitle.substr(0, listTitle.find('\0'));
  ASSERT_FALSE(listTitle.empty());
  Start();
  ASSERT_TRUE(pt::TmuxWaitForText(session_, title, 5000)) << pt::TmuxCapture(session_);
  Settle();
  // The label of channel 1 (field 68 via Home), then the list.
  Send({"Home", "\"7", "Enter", "F7"});
  ASSERT_TRUE(pt::TmuxWaitForText(session_, listTitle, 2000)) << pt::TmuxCapture(session_);
  // The channel window's text rows start on screen row 12, column 2.
  EXPECT_TRUE(CellsRead(12, 2, " 1 \u2502  1 \u2502 7  ")) << Screen();
  EXPECT_TRUE(CellsRead(13, 2, "   "));
  Send({"IC"});
  EXPECT_TRUE(CellsRead(13, 2, " 2 \u2502  1 \u2502 7  ")) << Screen();
  // Browsing: the editor's channel window shows channel 2 in its title.
  Send({"Down"});
  EXPECT_TRUE(CellsRead(12, 43 + 2 + 30, "  2")) << Screen();
  Send({"F8"});  // renumber: channel 1 gets label 01, channel 2 label 02
  EXPECT_TRUE(CellsRead(12, 2, " 1 \u2502  1 \u2502 01 ")) << Screen();
  EXPECT_TRUE(CellsRead(13, 2, " 2 \u2502  1 \u2502 02 ")) << Screen();
  Send({"DC", "Enter"});  // delete channel 2 again and leave on channel 1
  EXPECT_TRUE(GoneWhen(listTitle)) << "the list stays open\n" << Screen();
  EXPECT_TRUE(CellsRead(12, 43 + 2 + 30, "  1")) << Screen();
  EXPECT_TRUE(CellsRead(22, 43 + 2 + 24, "01")) << "the renumbered label";

  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"M-x"}));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000)) << pt::TmuxCapture(session_);
}

// Group 4's values stand from screen column 69, fields 60 to 68 on rows 14
// to 22.
TEST_F(EditorTerminalTest, FrequenciesAndTonesAreEnteredAndChecked) {
  std::string title = MessageOf(messages_, 10);
  std::string offBand = MessageOf(messages_, 131).substr(0, 20);
  std::string noTone = MessageOf(messages_, 130).substr(0, 20);
  std::string leave = MessageOf(messages_, 108).substr(0, 14);  // the exit question
  ASSERT_FALSE(offBand.empty());
  ASSERT_FALSE(leave.empty());
  ASSERT_FALSE(noTone.empty());
  Start();
  ASSERT_TRUE(pt::TmuxWaitForText(session_, title, 5000)) << pt::TmuxCapture(session_);
  Settle();
  Send({"PgUp", "\"156", "Enter"});  // field 60; field 61 is empty and takes it too
  EXPECT_TRUE(CellsRead(14, 69, "156.00000")) << Screen();
  EXPECT_TRUE(CellsRead(15, 69, "156.00000")) << Screen();
  Send({"\"999", "Enter"});  // no band holds 999 MHz
  ASSERT_TRUE(pt::TmuxWaitForText(session_, offBand, 2000)) << Screen();
  Send({"Space"});
  EXPECT_TRUE(GoneWhen(offBand)) << Screen();
  EXPECT_TRUE(CellsRead(15, 69, "156.00000")) << "the old value stays";
  Send({"Down", "Down", "Down", "\"XZ", "Enter"});  // field 65, a code
  EXPECT_TRUE(CellsRead(19, 69, " 67.0")) << Screen();
  Send({"\"69.3", "Enter"});  // field 66: no such tone
  ASSERT_TRUE(pt::TmuxWaitForText(session_, noTone, 2000)) << Screen();
  Send({"Space", "Escape"});  // the field stays open until Esc, which also asks to leave
  EXPECT_TRUE(CellsRead(20, 69, "OFF  ")) << Screen();
  // A "y" that followed the Esc closely would make Alt-Y of it.
  ASSERT_TRUE(pt::TmuxWaitForText(session_, leave, 5000)) << Screen();
  ASSERT_TRUE(pt::TmuxSendText(session_, "y"));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000)) << pt::TmuxCapture(session_);
}

}  // namespace kaltune
