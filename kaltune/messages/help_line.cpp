/*
 * Draws a message as character and attribute pairs in video memory and keeps a stack of message
 * ranges to draw from. Pushing, popping, replacing and cycling change the stack first and then
 * redraw from its top entry, while ShowHelpLine alone leaves the stack untouched. InitHelpLine
 * resets all of this state and picks the attribute table.
 */
#include "kaltune/messages/help_line.h"

#include <algorithm>
#include <string_view>

#include "kaltune/messages/messages.h"
#include "pc/video.h"

namespace {

// 24 rows of 80 two-byte cells come to 3840 bytes, F00h.
constexpr int kHelpLineOffset = 0xF00;  // screen row 25 (row 24 from 0)
constexpr int kHelpLineCells = 80;
constexpr size_t kHelpTextRead = 100;   // characters of a text looked at
constexpr uint8_t kToggleBit0 = 16;
constexpr uint8_t kToggleBit1 = 17;
constexpr uint8_t kFillChar = 0;

constexpr int kMaxDepth = 10;  // entries 0..10, entry 0 the base

// Attribute by toggle index (bit 0 from character 16, bit 1 from 17).
constexpr uint8_t kColourAttrs[4] = {0x70, 0x74, 0x74, 0x70};
constexpr uint8_t kMonoAttrs[4] = {0x01, 0x70, 0x00, 0x00};

struct HelpEntry {
  int first = 0;
  int last = 0;
  int current = 0;
};

struct HelpLineState {
  HelpEntry stack[kMaxDepth + 1] = {};
  int depth = 0;
  int helpTopic = 0;
  const uint8_t* attrs = kColourAttrs;
};

HelpLineState help;

}  // namespace

void InitHelpLine(uint16_t videoSegment) {
  help = HelpLineState{};
  help.attrs = videoSegment == pc::kMonoSegment ? kMonoAttrs : kColourAttrs;
}

void ShowHelpLine(int n) {
  std::string_view text = MessageText(n).substr(0, kHelpTextRead);
  uint8_t cells[kHelpLineCells * 2];
  int toggles = 0;
  int shown = 0;
  for (unsigned char c : text) {
    // A toggle character takes no cell, and a second one of the same kind undoes the first.
    if (c == kToggleBit0) {
      toggles ^= 1;
    } else if (c == kToggleBit1) {
      toggles ^= 2;
    } else if (shown < kHelpLineCells) {
      cells[shown * 2] = c;
      cells[shown * 2 + 1] = help.attrs[toggles];
      ++shown;
    }
  }
  // Filling the row to its end wipes out what a longer message left there.
  for (; shown < kHelpLineCells; ++shown) {
    cells[shown * 2] = kFillChar;
    cells[shown * 2 + 1] = help.attrs[toggles];
  }
  std::copy(cells, cells + sizeof cells, pc::VideoMemory() + kHelpLineOffset);
}

void PushHelp(int first, int last) {
  if (help.depth < kMaxDepth) ++help.depth;
  help.stack[help.depth] = HelpEntry{first, last, first};
  ShowHelpLine(first);
}

void PopHelp() {
  if (help.depth > 0) --help.depth;
  ShowHelpLine(help.stack[help.depth].current);
}

void ReplaceHelp(int first, int last) {
  help.stack[help.depth] = HelpEntry{first, last, first};
  ShowHelpLine(first);
}

void CycleHelp() {
  HelpEntry& top = help.stack[help.depth];
  top.current = top.current + 1;
  // In a range 5..7, 7 is followed by 5; a range of one message keeps showing it.
  if (top.current > top.last) top.current = top.first;
  ShowHelpLine(top.current);
}

void SetHelpTopic(int n) { help.helpTopic = n; }
int HelpTopic() { return help.helpTopic; }
int HelpDepth() { return help.depth; }
int CurrentHelp() { return help.stack[help.depth].current; }
