/*
 * Checks how one band row is parsed from text and how the table is filled from messages 350
 * onwards. The loading tests write a small message file in the fixture's program tree, load it and
 * then inspect the global bandTable.
 */
#include "kaltune/data/band_table.h"

#include <gtest/gtest.h>

#include "kaltune/messages/messages.h"
#include "kaltune/shell/tests/shell_fixture.h"

namespace kaltune {
namespace {

using Row = std::array<int32_t, kBandColumns>;

struct ParseCase {
  const char* text;
  Row expected;
};

TEST(BandTableTest, ParsesSixFieldsWithUnconvertibleOnesAsZero) {
  // A field converts whole or counts as 0: "12a" is not 12, and 99999999999 exceeds 32 bits.
  // Fields past the sixth are dropped, and missing ones stay 0.
  const ParseCase cases[] = {
      {"100;200;x;4", {100, 200, 0, 4, 0, 0}},
      {"1;2;3;4;5;6;7;8", {1, 2, 3, 4, 5, 6}},
      {"-5;+7;;8", {-5, 7, 0, 8, 0, 0}},
      {"12a;99999999999;3", {0, 0, 3, 0, 0, 0}},
      {"1;", {1, 0, 0, 0, 0, 0}},
      {" 40 ;2147483647;-2147483648", {40, 2147483647, -2147483647 - 1, 0, 0, 0}},
      {";;;;;9", {0, 0, 0, 0, 0, 9}},
      {"+-5;-+5;+;-;--5;++5", {0, 0, 0, 0, 0, 0}},  // one sign at most
  };
  for (const ParseCase& c : cases) EXPECT_EQ(ParseBandRow(c.text).value, c.expected) << c.text;
}

class BandTableLoadTest : public ::testing::Test {
 protected:
  void SetUp() override { tree_.Enter(); }
  void TearDown() override {
    CloseMessages();
    tree_.Leave();
  }
  void Load(const std::map<int, std::string>& texts) {
    testing::WriteShortMessages("KALTUNE.MSG", texts);
    int count = kMessageIndexSize;
    ASSERT_EQ(LoadMessages("KALTUNE.MSG", &count), kMessagesLoaded);
    bandTable.count = 99;  // whatever was there before is replaced
    LoadBandTable();
  }
  testing::ProgramTree tree_;
};

// Row 1 is well formed, yet must stay zero because reading stops at row 0.
TEST_F(BandTableLoadTest, AShortFirstRowLeavesTheTableEmpty) {
  Load({{350, "12"}, {351, "1;2;3;4;5;6"}});
  EXPECT_EQ(bandTable.count, 0);
  EXPECT_EQ(bandTable.rows[1].value, Row{});
}

TEST_F(BandTableLoadTest, TheFirstMissingRowEndsTheTable) {
  // Message 353 is absent, so 354 is not reached and rows[4] stays zero. The bad field in 352 does
  // not end the table.
  Load({{350, "1;2;3;4;5;6"}, {351, "7;8;9;10;11;12"}, {352, "100;200;x;4"}, {354, "5;5;5;5;5;5"}});
  ASSERT_EQ(bandTable.count, 3);
  EXPECT_EQ(bandTable.rows[1].value, (Row{7, 8, 9, 10, 11, 12}));
  EXPECT_EQ(bandTable.rows[2].value, (Row{100, 200, 0, 4, 0, 0}));
  EXPECT_EQ(bandTable.rows[4].value, Row{});
}

TEST_F(BandTableLoadTest, AtMostEightRowsAreRead) {
  std::map<int, std::string> texts;
  // Eleven messages are offered; the eighth and last one read is 350 + 7 = 357.
  for (int n = 350; n <= 360; ++n) texts[n] = std::to_string(n) + ";1";
  Load(texts);
  ASSERT_EQ(bandTable.count, kBandRows);
  EXPECT_EQ(bandTable.rows[7].value[0], 357);
}

}  // namespace
}  // namespace kaltune
