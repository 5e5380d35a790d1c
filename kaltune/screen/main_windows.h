// The windows of the main screen, made once by the shell at start and
// living to the end of the program. The units that draw into them (the
// editor, the channel list, the file dialogs, the setup window) reach them
// here; the notice and help windows are the screen kit's own.
//
// Callers may rely on: every pointer is set before the editor runs.
#pragma once

#include "kaltune/screen/windows.h"

namespace kaltune {

constexpr int kFieldGroups = 5;

struct MainWindows {
  Window* start = nullptr;   // keys overview at start, covered afterwards
  Window* spare = nullptr;   // made, never shown
  Window* group[kFieldGroups] = {};
  Window* channel = nullptr;
  Window* setup = nullptr;
  Window* fileName = nullptr;
  Window* fileList = nullptr;
  Window* deleteQuestion = nullptr;
};
extern MainWindows mainWindows;

}  // namespace kaltune
