// Test support for the editor and the channel list: the screen kit on the
// headless machine with the field-group and channel windows placed as the
// main screen places them, the choice lists the fields use, an empty image
// and the editor's state reset.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "kaltune/screen/tests/screen_fixture.h"

namespace kaltune::testing {

// The choice lists of the field table and the help lines of the editor.
MessageTexts EditorTexts();

class EditorTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  // Keys for the next GetKey calls: characters as typed, key names in
  // braces ("300{Enter}", "{Right}{Esc}"). At most 15 keys at a time.
  static void Script(std::string_view keys);
  // Every scripted key was read, and nothing read past them.
  static bool AllKeysTaken();
  // The characters of text row `row` of a group window, from column.
  static std::string GroupText(int group, int row, int column, int width);
  static uint16_t GroupAttr(int group, int row, int column);
  TempDir dir;
};

}  // namespace kaltune::testing
