// The Windows console display in a real console (scripts/e2e-windows runs
// these in tmux under wine; without a console, as under ctest, they skip).
#include <gtest/gtest.h>
#include <windows.h>

#include <string>

#include "pc/host/display.h"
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

// A resize redraws the last frame when it comes, not at the program's next
// change: a program waiting for a key presents nothing new.
TEST(Win32ConsoleTest, AResizeRedrawsTheLastFrameAtOnce) {
  if (!HaveConsole()) GTEST_SKIP() << "needs a console";
  const pc::host::DisplayOps& display = pc::host::terminalDisplay;
  std::string error;
  ASSERT_TRUE(display.open(&error)) << error;
  static uint8_t cells[pc::kVideoBytes];
  for (int i = 0; i < pc::kScreenRows * pc::kScreenCols; ++i) {
    cells[i * 2] = ' ';
    cells[i * 2 + 1] = 0x07;
  }
  for (size_t i = 0; i < kText.size(); ++i) {
    cells[(kRow * pc::kScreenCols + kCol + static_cast<int>(i)) * 2] = static_cast<uint8_t>(kText[i]);
    cells[(kRow * pc::kScreenCols + kCol + static_cast<int>(i)) * 2 + 1] = kAttr;
  }
  display.present(pc::host::DisplayFrame{cells, kRow, kCol, true, false, false});

  // The console loses the picture (as a resize of the window may), and
  // tells the program of the new size.
  HANDLE screen = CreateFileW(L"CONOUT$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                              OPEN_EXISTING, 0, nullptr);
  HANDLE input = CreateFileW(L"CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                             OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(screen, INVALID_HANDLE_VALUE);
  ASSERT_NE(input, INVALID_HANDLE_VALUE);
  ASSERT_EQ(TextAt(screen, kRow, kCol, kText.size()), kText);
  DWORD written = 0;
  FillConsoleOutputCharacterW(screen, L'.', static_cast<DWORD>(kText.size()), COORD{kCol, kRow}, &written);
  ASSERT_EQ(TextAt(screen, kRow, kCol, kText.size()), std::wstring(kText.size(), L'.'));
  CONSOLE_SCREEN_BUFFER_INFO info{};
  ASSERT_TRUE(GetConsoleScreenBufferInfo(screen, &info));
  INPUT_RECORD resize{};
  resize.EventType = WINDOW_BUFFER_SIZE_EVENT;
  resize.Event.WindowBufferSizeEvent.dwSize = info.dwSize;
  ASSERT_TRUE(WriteConsoleInputW(input, &resize, 1, &written));

  uint16_t key = 0;
  EXPECT_FALSE(display.readKey(0, &key));  // takes the event; no key came
  EXPECT_EQ(TextAt(screen, kRow, kCol, kText.size()), kText);
  WORD attribute = 0;
  DWORD read = 0;
  ReadConsoleOutputAttribute(screen, &attribute, 1, COORD{kCol, kRow}, &read);
  EXPECT_EQ(attribute, kAttr);
  display.close();
  CloseHandle(input);
  CloseHandle(screen);
}

}  // namespace
