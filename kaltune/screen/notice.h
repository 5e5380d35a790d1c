// Notice: kaltune's common message box, in the notice window.
//
// Level 0 shows the text (or adds it to a notice already open) and returns
// at once; level 1 and above wait for any key (help line 86 meanwhile) and
// close the box; level 2 and above first add message 140; level 3 and above
// also show the cursor while waiting. Texts are cut to 120 characters and
// may hold window control codes.
#pragma once

#include <string_view>

#include "kaltune/screen/windows.h"

namespace kaltune {

constexpr int kNoticeTitleMessage = 11;
constexpr int kNoticeWaitHelpLine = 86;
constexpr int kNoticeKeyMessage = 140;
constexpr size_t kNoticeTextLimit = 120;

// The notice window (50 x 13 at column 12, row 8), made by the main screen.
extern Window* noticeWindow;

void Notice(std::string_view text, int level);

// Forgets an open level-0 notice (at start).
void CloseNotice();
bool NoticeOpen();

}  // namespace kaltune
