// The parameter editor: the main working screen. It draws all 69 fields
// into the five field-group windows and lets the user edit one field at a
// time; the key that ends a field goes to the command-key dispatcher,
// which moves the cursor (MoveField, MoveGroup) or runs a command.
//
// A redraw pass (at start, after RequestRedraw or NewImage, after all
// marks changed) draws fields 0 to 68 without bringing covered windows to
// the front and then resumes editing at the field the user was on.
//
// Callers may rely on: ParameterEditor returns when exitMode is kLeaveNow
// after a field's key was dispatched; the cursor never rests outside
// 0..68; when no field is marked (outside marking mode) a movement leaves
// the cursor where it is; RequestRedraw only sets a flag, the pass runs
// when the editor next gets control.
#pragma once

#include <array>
#include <cstdint>

#include "kaltune/data/field_marks.h"

namespace kaltune {

// Help lines of the editor and of marking mode.
constexpr int kEditorHelpFirstLine = 80, kEditorHelpLastLine = 81;
constexpr int kMarkingHelpLine = 91;
constexpr int kNoChannelHelpLine = 87;  // on a set or channel field of data without channels

struct EditorState {
  int currentField = 0;
  int savedField = 0;    // where editing resumes after a redraw pass
  int currentGroup = 0;  // the group of the field the windows show
  std::array<int, 5> rememberedField = {0, 19, 37, 45, 60};  // last field visited in each group
};
extern EditorState editorState;

// Handed each key that ends a field (the shell's dispatcher and its exit
// question); set by the program before the editor runs.
extern void (*fieldKeyDispatcher)(uint8_t key);

void ParameterEditor();

// Moves the cursor by delta fields, wrapping from 68 to 0 and back, to the
// next marked field (any field in marking mode). ±300 jump to the last or
// first field; when that end field is unmarked the search goes on from it
// in the direction of travel.
void MoveField(int delta);
// The previous (-1) or next (+1) group, at the field last visited there.
void MoveGroup(int delta);

// F9 mode: help line 91 while it is on.
void SetMarkingMode(bool on);
// All marks set or cleared, then a redraw pass shows them.
void SetAllMarks(bool on);
// Flips the mark of the current field.
void ToggleMark();

void RequestRedraw();

}  // namespace kaltune
