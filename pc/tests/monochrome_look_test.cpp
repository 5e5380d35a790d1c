// Mode 7 attributes as a monochrome adapter shows them, which both hosts'
// displays draw.
#include "pc/host/monochrome_look.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace {

// Runs a table of attribute bytes through MonochromeLookOf and compares the flags it returns, one
// row per byte. The rows tie a look to the whole byte, not to single bits: 70h is reverse, yet 71h
// is underlined and not reversed.
TEST(MonochromeLook, TheBitsTogetherPickTheLook) {
  struct Case {
    uint8_t attr;
    bool blank, reverse, underline, intense, blink;
  } cases[] = {
      {0x00, true, false, false, false, false},  {0x08, true, false, false, false, false},
      {0x80, true, false, false, false, false},  {0x88, true, false, false, false, false},
      {0x07, false, false, false, false, false}, {0x0F, false, false, false, true, false},
      {0x87, false, false, false, false, true},  {0x01, false, false, true, false, false},
      {0x09, false, false, true, true, false},   {0x71, false, false, true, false, false},
      {0x70, false, true, false, false, false},  {0x78, false, true, false, true, false},
      {0xF0, false, true, false, false, true},   {0x17, false, false, false, false, false},
  };
  for (const Case& c : cases) {
    // A byte prints as two hex digits, so "F0h" and its terminator need four of the eight.
    char label[8];
    snprintf(label, sizeof label, "%02Xh", c.attr);
    pc::host::MonochromeLook look = pc::host::MonochromeLookOf(c.attr);
    EXPECT_EQ(look.blank, c.blank) << label;
    // For a blank cell the other flags are left unchecked, so the false values in the 88h row
    // demand nothing of intense or blink.
    if (c.blank) continue;
    EXPECT_EQ(look.reverse, c.reverse) << label;
    EXPECT_EQ(look.underline, c.underline) << label;
    EXPECT_EQ(look.intense, c.intense) << label;
    EXPECT_EQ(look.blink, c.blink) << label;
  }
}

}  // namespace
