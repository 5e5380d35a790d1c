/*
 * Shows messages in one shared window and remembers between calls whether the box is still up, so
 * a later text joins it. A call that waits for a key ends by hiding the window and forgetting the
 * open state.
 */
#include "kaltune/screen/notice.h"

#include <string>

#include "kaltune/screen/keyboard.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"

namespace kaltune {

Window* noticeWindow = nullptr;

namespace {

struct {
  bool open = false;  // a level-0 notice is on the screen
} notice;

}  // namespace

void Notice(std::string_view text, int level) {
  // Without a window the text is dropped and no key is awaited.
  if (noticeWindow == nullptr) return;
  text = text.substr(0, kNoticeTextLimit);
  if (notice.open) {
    WinWrite(noticeWindow, text);
  } else {
    WinWrite(noticeWindow, "\x1b*" + std::string(text));
    Display(noticeWindow);
    notice.open = true;
  }
  if (level <= 0) return;
  if (level >= 2) WinWrite(noticeWindow, MessageText(kNoticeKeyMessage));
  if (level >= 3) PushCursor(true);
  PushHelp(kNoticeWaitHelpLine, kNoticeWaitHelpLine);
  GetKey();
  notice.open = false;
  PopHelp();
  if (level >= 3) PopCursor();
  HideTop();
}

// The window is not hidden here.
void CloseNotice() { notice.open = false; }

bool NoticeOpen() { return notice.open; }

}  // namespace kaltune
