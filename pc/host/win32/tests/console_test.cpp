// The Windows console display in a real console (scripts/e2e-windows runs
// these in tmux under wine; without a console, as under ctest, they skip).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>
#include <vector>

#include "pc/host/display.h"
#include "pc/host/too_small_notice.h"
#include "pc/video.h"

namespace {

constexpr int kRow = 3, kCol = 5;
const std::wstring kText = L"RESIZE-CHECK";
constexpr uint8_t kAttr = 0x1E;

bool HaveConsole() {
  DWORD mode = 0;
  return GetConsoleMode(GetStdHandle(STD_INPUT_HANDLE), &mode) != 0;
}

std::wstring TextAt(HANDLE screen, int row, int col, size_t length) {
  std::wstring text(length, L'?');
  DWORD read = 0;
  ReadConsoleOutputCharacterW(screen, text.data(), static_cast<DWORD>(length),
                              COORD{static_cast<SHORT>(col), static_cast<SHORT>(row)}, &read);
  text.resize(read);
  return text;
}

// A frame with kText at kRow, kCol in kAttr.
const uint8_t* Frame() {
  static uint8_t cells[pc::kVideoBytes];
  for (int i = 0; i < pc::kScreenRows * pc::kScreenCols; ++i) {
    cells[i * 2] = ' ';
    cells[i * 2 + 1] = 0x07;
  }
  for (size_t i = 0; i < kText.size(); ++i) {
    cells[(kRow * pc::kScreenCols + kCol + static_cast<int>(i)) * 2] = static_cast<uint8_t>(kText[i]);
    cells[(kRow * pc::kScreenCols + kCol + static_cast<int>(i)) * 2 + 1] = kAttr;
  }
  return cells;
}

class Win32ConsoleTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!HaveConsole()) GTEST_SKIP() << "needs a console";
    std::string error;
    ASSERT_TRUE(display.open(&error)) << error;
    opened = true;
    display.present(pc::host::DisplayFrame{Frame(), kRow, kCol, true, false, false});
    // The active buffer: the display's own.
    screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                         OPEN_EXISTING, 0, nullptr);
    input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                        OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(screen, INVALID_HANDLE_VALUE);
    ASSERT_NE(input, INVALID_HANDLE_VALUE);
    ASSERT_EQ(TextAt(screen, kRow, kCol, kText.size()), kText);
  }
  void TearDown() override {
    if (opened) display.close();
    if (input != INVALID_HANDLE_VALUE) CloseHandle(input);
    if (screen != INVALID_HANDLE_VALUE) CloseHandle(screen);
  }
  // The window at cols x rows, and the console's word of it to the program,
  // which takes it at its next look at the keyboard.
  void Resize(SHORT cols, SHORT rows) {
    SMALL_RECT window{0, 0, static_cast<SHORT>(cols - 1), static_cast<SHORT>(rows - 1)};
    CONSOLE_SCREEN_BUFFER_INFO info{};
    ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
    if (cols > info.dwSize.X || rows > info.dwSize.Y) {
      ASSERT_TRUE(SetConsoleScreenBufferSize(screen, COORD{cols, rows}));
    }
    ASSERT_TRUE(SetConsoleWindowInfo(screen, TRUE, &window));
    INPUT_RECORD resize{};
    resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
    resize.Event.WindowBufferSizeEvent.dwSize = COORD{cols, rows};
    DWORD written = 0;
    ASSERT_TRUE(WriteConsoleInputW(input, &resize, 1, &written));
    uint16_t key = 0;
    EXPECT_FALSE(display.readKey(0, &key));  // takes the event; no key came
  }
  const pc::host::DisplayOps& display = pc::host::terminalDisplay;
  bool opened = false;
  HANDLE screen = INVALID_HANDLE_VALUE, input = INVALID_HANDLE_VALUE;
};

// A resize redraws the last frame when it comes, not at the program's next
// change: a program waiting for a key presents nothing new.
TEST_F(Win32ConsoleTest, AResizeRedrawsTheLastFrameAtOnce) {
  // The console loses the picture, as a resize of the window may.
  DWORD written = 0;
  FillConsoleOutputCharacterW(screen, L'.', static_cast<DWORD>(kText.size()), COORD{kCol, kRow}, &written);
  ASSERT_EQ(TextAt(screen, kRow, kCol, kText.size()), std::wstring(kText.size(), L'.'));
  Resize(pc::kScreenCols, pc::kScreenRows);
  EXPECT_EQ(TextAt(screen, kRow, kCol, kText.size()), kText);
  WORD attribute = 0;
  DWORD read = 0;
  ReadConsoleOutputAttribute(screen, &attribute, 1, COORD{kCol, kRow}, &read);
  EXPECT_EQ(attribute, kAttr);
}

// Smaller than the PC screen: the notice, broken to fit, at once; grown
// again: the screen.
TEST_F(Win32ConsoleTest, ASmallWindowShowsTheNoticeUntilItGrows) {
  Resize(60, 20);
  std::vector<std::string> notice = pc::host::TooSmallNotice("window", 60, 20);
  ASSERT_GE(notice.size(), 2u);
  for (size_t row = 0; row < notice.size(); ++row) {
    std::wstring wide(notice[row].begin(), notice[row].end());
    EXPECT_EQ(TextAt(screen, static_cast<int>(row), 0, wide.size()), wide) << "row " << row;
  }
  EXPECT_NE(TextAt(screen, kRow, kCol, kText.size()), kText);
  Resize(pc::kScreenCols, pc::kScreenRows);
  EXPECT_EQ(TextAt(screen, kRow, kCol, kText.size()), kText);
  EXPECT_EQ(TextAt(screen, 0, 0, 12), std::wstring(12, L' '));
}

}  // namespace
