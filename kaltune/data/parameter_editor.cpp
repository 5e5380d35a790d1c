#include "kaltune/data/parameter_editor.h"

#include <cstdlib>

#include "kaltune/data/channel_list.h"
#include "kaltune/data/editor_modes.h"
#include "kaltune/data/field_routines.h"
#include "kaltune/data/field_table.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/screen/entry.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/windows.h"

namespace kaltune {

EditorState editorState;
void (*fieldKeyDispatcher)(uint8_t key) = nullptr;

namespace {

constexpr int kSetNumberTitleColumn = 31;
constexpr int kChannelNumberTitleColumn = 30;
constexpr int kTitleNumberWidth = 3;
constexpr int kFirstSetField = 37, kFirstSetCodeField = 45, kFirstChannelField = 60;

int Wrapped(int field) {
  if (field < 0) return kLastField;
  if (field > kLastField) return 0;
  return field;
}

bool CursorStopsAt(int field) { return markingMode || IsMarked(field); }

// The field group's window becomes the output window: while editing it
// comes to the front; in a redraw pass a covered one is only selected, so
// the pass draws it without raising it.
void MakeOutputWindow(int field) {
  editorState.currentGroup = GroupOf(field);
  Window* window = mainWindows.group[editorState.currentGroup];
  if (window == nullptr) return;
  if (editing) {
    Deselect();
    Display(window);
  } else if (TopWindow() != window) {
    Deselect();
    Select(window);
  }
}

// The search of MoveField; false when no field stops the cursor, which
// then stays at start. A jump to an end (±300) lands on the same end field
// every time, so from there the search steps one field at a time in the
// direction of travel.
bool SearchField(int delta) {
  int start = editorState.currentField;
  int field = Wrapped(start + delta);
  int step = std::abs(delta) > kLastField ? (delta < 0 ? -1 : +1) : delta;
  for (int tried = 0; tried < kFieldCount && field != start && !CursorStopsAt(field); ++tried)
    field = Wrapped(field + step);
  bool found = CursorStopsAt(field);
  if (found) editorState.currentField = field;
  return found;
}

void Arrive() {
  MakeOutputWindow(editorState.currentField);
  editorState.rememberedField[static_cast<size_t>(editorState.currentGroup)] = editorState.currentField;
}

std::string RightAligned(int number, size_t width) {
  std::string text = std::to_string(number);
  if (text.size() < width) text.insert(0, width - text.size(), ' ');
  return text;
}

void WriteTitleNumber(int field) {
  if (field == kFirstSetField || field == kFirstSetCodeField)
    PutTitle(kSetNumberTitleColumn, kTitleNumberWidth, RightAligned(imageState.setShown, kTitleNumberWidth));
  else if (field == kFirstChannelField)
    PutTitle(kChannelNumberTitleColumn, kTitleNumberWidth,
             RightAligned(imageState.channelShown, kTitleNumberWidth));
}

void StartRedrawPass() {
  editorState.savedField = editorState.currentField;
  editorState.currentField = 0;
  editorState.currentGroup = 0;
  imageState.redrawAllFields = false;
  editing = false;
}

// Without a channel there is no current channel nor its parameter set:
// their fields show nothing and take no input (it would be dropped at the
// next store); the help line says why and which key adds a channel.
bool HasNoChannel(int field) { return field >= kFirstSetField && ChannelCount() == 0; }

void NoChannelField(int field) {
  int column = fieldGroups[static_cast<size_t>(GroupOf(field))].valueColumn;
  PutText(column, RowOf(field), TopWindow()->width - 3 - column, "");  // up to the margin
  if (field == kFirstSetField || field == kFirstSetCodeField)
    PutTitle(kSetNumberTitleColumn, kTitleNumberWidth, "");
  else if (field == kFirstChannelField)
    PutTitle(kChannelNumberTitleColumn, kTitleNumberWidth, "");
  if (!editing) return;
  PushHelp(kNoChannelHelpLine, kNoChannelHelpLine);
  lastKey = GetKey();
  PopHelp();
}

void ShowField(int field) {
  SetHelpTopic(kFirstFieldHelp + field);
  MakeOutputWindow(field);
  Window* window = TopWindow();
  window->attribute = IsMarked(field) ? setupAttr : listAttr;
  if (HasNoChannel(field)) {
    NoChannelField(field);
    return;
  }
  WriteTitleNumber(field);
  RunField(field);
}

}  // namespace

void ParameterEditor() {
  ReplaceHelp(kEditorHelpFirstLine, kEditorHelpLastLine);
  RequestRedraw();
  editorState = EditorState{};
  browsing = false;
  do {
    if (imageState.redrawAllFields) StartRedrawPass();
    escPressed = false;
    // While the channel list is open the editor only redraws for it.
    if (!(editing && browsing)) ShowField(editorState.currentField);
    if (editing) {
      if (browsing) ChannelList();
      else if (fieldKeyDispatcher != nullptr) fieldKeyDispatcher(lastKey);
    } else if (editorState.currentField >= kLastField) {
      editorState.currentField = editorState.savedField;
      editing = true;
    } else {
      ++editorState.currentField;
    }
  } while (exitMode != kLeaveNow);
}

void MoveField(int delta) {
  SearchField(delta);
  Arrive();
}

void MoveGroup(int delta) {
  EditorState before = editorState;
  int group = (editorState.currentGroup + kFieldGroups + delta) % kFieldGroups;
  editorState.currentGroup = group;
  editorState.currentField = editorState.rememberedField[static_cast<size_t>(group)] - 1;
  if (!SearchField(+1)) editorState = before;  // nothing marked: the cursor stays
  Arrive();
}

void SetMarkingMode(bool on) {
  markingMode = on;
  if (on) PushHelp(kMarkingHelpLine, kMarkingHelpLine);
  else PopHelp();
}

void SetAllMarks(bool on) {
  FillMarks(on);
  RequestRedraw();
}

void ToggleMark() { FlipMark(editorState.currentField); }

void RequestRedraw() { imageState.redrawAllFields = true; }

}  // namespace kaltune
