// The main screen: every window of the program, the parameter lists of the
// five field groups, the background task, and the exit question.
//
// MainScreen runs until exitMode is 2: Esc in a field asks (exitMode 1,
// then ExitQuestion sets 0 or 2), Alt-X leaves at once. The windows are
// made once and live to the end of the program; other units reach them
// through mainWindows (the notice and help windows are the screen kit's).
#pragma once

#include <cstdint>

#include "kaltune/data/editor_modes.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/windows.h"

namespace kaltune {


// Message numbers of the main screen.
constexpr int kStartTextMessage = 50;
constexpr int kGroup4TextMessage = 58;
constexpr int kSetupLabelsMessage = 39;
constexpr int kExitQuestionMessage = 108;
constexpr int kExitQuestionHelpLine = 93;
constexpr int kEditorHelpFirst = 80, kEditorHelpLast = 81;

// Makes the windows of the main screen (all but the help and notice
// windows) with their dividers.
void CreateMainWindows();

// Builds the screen, starts the background task, runs the editor.
void MainScreen();

// Asks whether to leave; Y sets exitMode 2, N or Esc 0. Other keys are
// ignored. Keys are read straight from the BIOS.
void ExitQuestion();

// What the editor does after each field: CommandKey, then the question
// when it was asked for.
void DispatchFieldKey(uint8_t key);

}  // namespace kaltune
