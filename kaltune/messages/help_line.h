// The help line: screen row 25 (video offset F00h) always shows a one-line
// help message, drawn straight into video memory outside the window system.
//
// Characters 16 and 17 in a help-line text toggle the two bits that pick
// the attribute of the following cells (colour: 70h, 74h, 74h, 70h;
// monochrome: 01h, 70h, 00h, 00h). Only the first 100 characters of a text
// are read and the first 80 cells shown; the rest of the row is filled
// with character 0 in the attribute in force at the end.
//
// A stack of 11 help contexts (depth 0..10, entry 0 the base) holds for
// each a range of message numbers and the one shown; Tab (CycleHelp) steps
// through the range. Every screen that pushes a range pops it on the way
// out. helpTopic is the long text the F1 help window shows.
//
// Message numbers are those of messages.h; texts come from MessageText.
#pragma once

#include <cstdint>

// Empties the stack (depth 0, entry 0 all zero), helpTopic 0, and picks the
// attribute table: monochrome when videoSegment is B000h.
void InitHelpLine(uint16_t videoSegment);

// Renders message n on the help line.
void ShowHelpLine(int n);

// Depth + 1 (at depth 10 the top entry is overwritten); shows first.
void PushHelp(int first, int last);
// Depth - 1 when above 0; shows the current message of the new top.
void PopHelp();
// Replaces the top entry with (first, last, first); shows first.
void ReplaceHelp(int first, int last);
// Tab: the next message of the top range, wrapping to first; shows it.
void CycleHelp();

void SetHelpTopic(int n);
int HelpTopic();

// For tests and screens that restore a depth: the stack as it is.
int HelpDepth();
int CurrentHelp();  // the message shown by the top entry
