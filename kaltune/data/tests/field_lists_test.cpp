// The choice fields of the field table against the shipped message file:
// each field's list message holds items of exactly the field's width, as
// many as the field's mask can number, so that every stored value names
// an item and ChoiceInput steps through the values the bits can hold.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>

#include "kaltune/data/field_table.h"
#include "kaltune/data/field_text.h"
#include "kaltune/messages/messages.h"
#include "kaltune/messages/tests/shipped_messages.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

class FieldListsTest : public kaltune::ShippedMessagesTest {};

TEST_F(FieldListsTest, EveryChoiceFieldsListFitsItsWidthAndMask) {
  int choices = 0;
  for (int n = 0; n < kFieldCount; ++n) {
    const FieldSpec& field = fieldTable[static_cast<size_t>(n)];
    if (field.kind != FieldKind::choice) continue;
    ++choices;
    SCOPED_TRACE("field " + std::to_string(n) + ", message " + std::to_string(field.listMessage));
    std::string_view list = MessageText(field.listMessage);
    ASSERT_GT(field.itemWidth, 0);
    int values = (field.mask >> MaskShift(field.mask)) + 1;
    EXPECT_EQ(list.size(), static_cast<size_t>(field.itemWidth) * static_cast<size_t>(values));
    for (int k = 0; k < values; ++k) {
      std::string_view item = ListItem(list, field.itemWidth, k);
      ASSERT_EQ(item.size(), static_cast<size_t>(field.itemWidth)) << "item " << k;
      EXPECT_NE(item.front(), ' ') << "item " << k << " is blank in front";
      EXPECT_EQ(ChoiceText(field.listMessage, field.itemWidth, field.mask,
                           static_cast<uint8_t>(k << MaskShift(field.mask))),
                std::string(item))
          << "item " << k;
    }
  }
  EXPECT_GT(choices, 0);
}

}  // namespace
}  // namespace kaltune
