// The channel list (F7): the channels of the image eleven at a time in the
// channel window, to pick the channel to edit, insert a copy of one,
// delete one or renumber the labels. While the user moves through it the
// editor's windows behind it show the channel under the cursor: every key
// that moves the cursor hands control to the editor for one redraw pass,
// and the editor calls ChannelList again while browsing is set.
//
// Callers may rely on: Enter and F7 leave on the channel under the
// cursor, Esc on the current channel; Ins and Del change the image at
// once (never past 255 channels or below one); the current channel is
// always one the image holds when the list hands back; the working
// copies are loaded from the image each time.
#pragma once

#include <cstdint>

namespace kaltune {

constexpr uint8_t kKeyIns = 210;  // 128 + scan code 52h
constexpr uint8_t kKeyDel = 211;  // 128 + scan code 53h
constexpr int kChannelListHelpLine = 92;
constexpr int kChannelListHelpTopic = 490;
constexpr int kChannelListRows = 11;
constexpr int kStoreFailedMessage = 112;

enum ListOutcome : int { kListGoesOn = 1, kListLeftWithEsc = 2, kListLeftWithEnter = 3 };

struct ChannelListState {
  int cursor = 0;
  int top = 0;
  int lastCursor = 0;  // -1 makes the list hand back to the editor
  int outcome = kListGoesOn;
};
extern ChannelListState channelListState;

void ChannelList();

// F8 in the list: channel i (1-based) gets the label of i as two decimal
// digits, (i div 10) x 16 + i mod 10, kept to 8 bits.
void RenumberLabels();

}  // namespace kaltune
