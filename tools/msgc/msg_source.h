// The message source: one entry per message, in plain ASCII.
//
//   # a comment                        (also blank lines)
//   10 short "Text"                    a short text in quotes
//   39 short "Line one{NL}"            quoted pieces on the following
//            "Line two"                (indented) lines are appended
//   160 list 8 "Fine" "Coarse"         a choice list: each item padded
//                                      with blanks to width 8 (an item
//                                      longer than the width is an error)
//   399 long                           a long text: the indented lines
//     words of the help page ...       that follow, joined by one blank
//
// Inside quotes, braces name the bytes that are not plain characters:
//   {NL} CR LF      {CR} 13     {LF} 10      {ESC} 27     {HI} 16 (help-line
//   toggle 1)       {ALT} 17 (toggle 2)      {VT} 11      {FF} 12     {BS} 8
//   {HOME} 30       {DOWN} 22   {CLEAR} ESC "*"           {AT c,r} ESC "="
//   with column and row      {COLOR n} ESC "G" n        {FG n} ESC "H" n
//   {BG n} ESC "I" n         {Q} a double quote         {{ an opening brace
//   {DELCHAR} ESC "W"   {INSCHAR} ESC "Q"   {DELROW} ESC "R"   {INSROW} ESC "E"
//   {xHH} any byte by its hex code.    {NAME*n} a named code n times.
//   {PADTO n} fills this quoted piece with NUL bytes up to n characters:
//   a NUL shows blank in a window title and is skipped by window text, so a
//   title can carry a second text behind the part the title bar shows.
#pragma once

#include <string>

#include "msg_file.h"

namespace msgc {

// Parses source text; false with "line N: reason" on the first error.
bool ParseSource(const std::string& source, MessageSet* messages, std::string* error);

// Writes messages back as source that parses to the same bytes.
std::string FormatSource(const MessageSet& messages);

}  // namespace msgc
