/*
 * Runs the channel window as a loop that gives way to the editor. ChannelList draws the rows,
 * waits for a key, lets HandleKey change the cursor or the image and has KeepCursorInView bring
 * the cursor back into range. Once the cursor has moved it returns with browsing set, and the next
 * call starts again from imageState.currentChannel. Ins and Del keep three things in step: the
 * channel records in the image, the frequencies table beside it and the count byte in the header.
 * Key handling does not touch the working copies, so LoadChannel refreshes them on the way out.
 */
#include "kaltune/data/channel_list.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>

#include "kaltune/data/editor_modes.h"
#include "kaltune/data/field_text.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/parameter_editor.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"

namespace kaltune {

ChannelListState channelListState;

namespace {

constexpr int kPageStep = 10;

// Text columns of the list's cells, between the window's dividers. The
// channel number's cell starts in the left margin and slot 1's ends in the
// right one, so the highlight spans the window from frame to frame.
struct ListColumn {
  int column, width;
};
constexpr ListColumn kNumberColumn = {-1, 4};
constexpr ListColumn kSetColumn = {4, 4};
constexpr ListColumn kLabelColumn = {9, 4};
constexpr ListColumn kSlotColumn[2] = {{14, 10}, {25, 10}};

std::string NumberCell(int number) {
  char text[16];
  snprintf(text, sizeof text, " %2d ", number);
  return text;
}

std::string FrequencyCell(int32_t hz) {
  if (hz <= 0) return " N/A ";
  return " " + FrequencyText(hz) + " ";
}

void Put(ListColumn at, int row, const std::string& text) { PutText(at.column, row, at.width, text); }

void DrawRow(int row) {
  int index = channelListState.top + row;
  Window* window = TopWindow();
  window->attribute = index == channelListState.cursor ? fieldAttr : listAttr;
  // Rows past the last channel are written as empty cells; otherwise a channel removed by Del
  // would stay on the screen.
  if (index >= ChannelCount()) {
    for (ListColumn at : {kNumberColumn, kSetColumn, kLabelColumn, kSlotColumn[0], kSlotColumn[1]}) Put(at, row, "");
    return;
  }
  const uint8_t* record = &imageState.image[ChannelOffset(index)];
  Put(kNumberColumn, row, NumberCell(index + 1));
  Put(kSetColumn, row, NumberCell((record[kChSetIndex] >> kSetIndexShift) + 1));
  Put(kLabelColumn, row, " " + LabelText(record[kChLabel]) + " ");
  for (int slot = 0; slot < 2; ++slot)
    Put(kSlotColumn[slot], row, FrequencyCell(imageState.frequencies[static_cast<size_t>(index)].slot[slot]));
}

void DrawRows() {
  for (int row = 0; row < kChannelListRows; ++row) DrawRow(row);
}

// A copy of the channel at the cursor goes in front of it.
void InsertChannel(int cursor) {
  int count = ChannelCount();
  // The count is one header byte and the move below needs room for one more record, so a full
  // image is left as it is.
  if (count >= kMaxChannels) return;
  int bytes = imageState.layout.channelBytes;
  // The record at the cursor stays where it is and so becomes the copy: with 5 channels and the
  // cursor on index 1, records 1 to 4 go to 2 to 5.
  memmove(&imageState.image[ChannelOffset(cursor + 1)], &imageState.image[ChannelOffset(cursor)],
          static_cast<size_t>(bytes) * (count - cursor));
  // The ranges overlap with the target higher up, so the copy has to run from the end.
  std::copy_backward(imageState.frequencies.begin() + cursor, imageState.frequencies.begin() + count,
                     imageState.frequencies.begin() + count + 1);
  imageState.image[kHdrChannelCount] = static_cast<uint8_t>(count + 1);
}

void DeleteChannel(int cursor) {
  int count = ChannelCount();
  if (count <= 1) return;
  int bytes = imageState.layout.channelBytes;
  // With the cursor on the last channel the size is 0, and only the freed pair and the count
  // change.
  memmove(&imageState.image[ChannelOffset(cursor)], &imageState.image[ChannelOffset(cursor + 1)],
          static_cast<size_t>(bytes) * (count - 1 - cursor));
  std::copy(imageState.frequencies.begin() + cursor + 1, imageState.frequencies.begin() + count,
            imageState.frequencies.begin() + cursor);
  imageState.frequencies[static_cast<size_t>(count - 1)] = FrequencyPair{{0, 0}};
  imageState.image[kHdrChannelCount] = static_cast<uint8_t>(count - 1);
}

void HandleKey(uint8_t key) {
  ChannelListState& list = channelListState;
  switch (key) {
    case kKeyEsc: list.outcome = kListLeftWithEsc; break;
    case kKeyEnter:
    case kKeyF7: list.outcome = kListLeftWithEnter; break;
    case kKeyF8: RenumberLabels(); break;
    case kKeyUp: list.cursor -= 1; break;
    case kKeyPgUp: list.cursor -= kPageStep; break;
    case kKeyDown: list.cursor += 1; break;
    case kKeyPgDn: list.cursor += kPageStep; break;
    case kKeyIns: InsertChannel(list.cursor); break;
    case kKeyDel: DeleteChannel(list.cursor); break;
    default: break;
  }
}

// Has to follow HandleKey, which moves the cursor without looking at the ends: PgUp on index 3
// gives -7, brought back to 0 here. The view then shifts just far enough to keep the cursor
// between top and top + 10.
void KeepCursorInView() {
  ChannelListState& list = channelListState;
  list.cursor = std::clamp(list.cursor, 0, std::max(ChannelCount() - 1, 0));
  if (list.cursor < list.top) list.top = list.cursor;
  if (list.cursor > list.top + kPageStep) list.top = list.cursor - kPageStep;
}

// Opening the list commits the edit; a channel whose set does not fit
// keeps the editor where it is.
bool OpenList() {
  // Without this store, the LoadChannel that ends ChannelList would overwrite the edit.
  if (StoreChannel(imageState.currentChannel) != StoreResult::ok) {
    Notice(MessageText(kStoreFailedMessage), 1);
    return false;
  }
  PushHelp(kChannelListHelpLine, kChannelListHelpLine);
  return true;
}

}  // namespace

void ChannelList() {
  ChannelListState& list = channelListState;
  // Data without channels (a blank radio's) get their first one here.
  if (!browsing) AddFirstChannel();
  if (!browsing && !OpenList()) return;
  Display(mainWindows.channel);  // ends the editor's selection while browsing
  list.cursor = imageState.currentChannel;
  // The view is worked out afresh on each call: index 25 gives top 15, with the cursor on the
  // bottom row.
  list.top = list.cursor <= kPageStep ? 0 : list.cursor - kPageStep;
  list.outcome = kListGoesOn;
  list.lastCursor = list.cursor;
  for (;;) {
    DrawRows();
    // Tested after drawing, so the moved highlight is on the screen before the editor gets its
    // pass.
    if (list.cursor != list.lastCursor) break;
    SetHelpTopic(kChannelListHelpTopic);
    // Has to come before the key is handled: RenumberLabels stores -1 here, which no cursor
    // equals, to force a return to the editor.
    list.lastCursor = list.cursor;
    HandleKey(GetKey());
    KeepCursorInView();
    if (list.outcome != kListGoesOn) break;
  }
  // While browsing is set the next call skips OpenList, so the help line is pushed once and popped
  // once, when the list closes.
  browsing = list.outcome == kListGoesOn;
  if (!browsing) {
    HideTop();
    PopHelp();
  }
  RequestRedraw();
  if (list.outcome != kListLeftWithEsc) imageState.currentChannel = static_cast<uint16_t>(list.cursor);
  // A Del of the last channel may have taken the current one away.
  int last = std::max(ChannelCount() - 1, 0);
  if (imageState.currentChannel > last) imageState.currentChannel = static_cast<uint16_t>(last);
  LoadChannel(imageState.currentChannel);
}

void RenumberLabels() {
  int count = ChannelCount();
  // Channel 37 gets 37h and channel 100 gets A0h; channel 160 gives 256, which the cast cuts to 0.
  for (int i = 1; i <= count; ++i)
    imageState.image[ChannelOffset(i - 1) + kChLabel] = static_cast<uint8_t>((i / 10) * 16 + i % 10);
  channelListState.lastCursor = -1;
}

}  // namespace kaltune
