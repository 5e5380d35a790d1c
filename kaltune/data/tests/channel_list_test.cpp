// The channel list: where it opens, browsing hands each move to the
// editor, Ins and Del on the image, renumbering, and leaving.
#include "kaltune/data/channel_list.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "kaltune/data/editor_modes.h"
#include "kaltune/data/parameter_editor.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tests/editor_fixture.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/screen/main_windows.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

class ChannelListTest : public testing::EditorTest {
 protected:
  // An image of n channels, one set; channel i has label i and the
  // frequencies 150 + i MHz and 160 + i MHz, and is the current one at
  // `current`.
  void Channels(int n, int current = 0) {
    imageState.image[kHdrChannelCount] = static_cast<uint8_t>(n);
    for (int i = 0; i < n; ++i) {
      uint8_t* record = &imageState.image[ChannelOffset(i)];
      memset(record, 0, 14);
      record[kChLabel] = static_cast<uint8_t>(i);
      record[2] = static_cast<uint8_t>(0x10 + i);
      imageState.frequencies[static_cast<size_t>(i)] = FrequencyPair{{(150 + i) * 1000000, (160 + i) * 1000000}};
    }
    LoadChannel(current);
  }
  // Text row `row` of the channel window with both side margins (text
  // column c at c + 1), from its own cells while it is hidden or from the
  // screen while it is shown.
  std::string Row(int row) {
    Window* w = mainWindows.channel;
    std::string text;
    for (int col = -1; col <= w->width - 4; ++col) {
      if (w->shown)
        text += static_cast<char>(pc::testing::CharAt(10 + 2 + row + 1, 2 + col + 1));
      else
        text += static_cast<char>(w->cells[static_cast<size_t>(((row + 2) * w->width + col + 2) * 2)]);
    }
    return text;
  }
  uint8_t RowAttr(int row) {
    Window* w = mainWindows.channel;
    return w->cells[static_cast<size_t>(((row + 2) * w->width + 2) * 2 + 1)];
  }
  std::vector<uint8_t> Record(int i) {
    const uint8_t* r = &imageState.image[ChannelOffset(i)];
    return {r, r + 14};
  }
};

TEST_F(ChannelListTest, OpensWithTheCurrentChannelOnTheLastRow) {
  Channels(30, 24);
  Script("{Esc}");
  ChannelList();
  EXPECT_EQ(channelListState.top, 14);
  EXPECT_EQ(Row(0).substr(0, 14), " 15 \xB3  1 \xB3 0- ") << Row(0);
  EXPECT_EQ(Row(10).substr(0, 4), " 25 ");
  EXPECT_EQ(Row(10).substr(15, 10), " 174.00000");
  EXPECT_EQ(Row(10).substr(26, 10), " 184.00000");  // its last digit in the margin
  EXPECT_EQ(RowAttr(10), fieldAttr >> 8);
  EXPECT_EQ(RowAttr(9), listAttr >> 8);
  EXPECT_FALSE(browsing);
  EXPECT_FALSE(mainWindows.channel->shown);
  EXPECT_TRUE(AllKeysTaken());
}

TEST_F(ChannelListTest, RowsPastTheLastChannelAreBlankAndUnsetFrequenciesNA) {
  Channels(2, 0);
  imageState.frequencies[1].slot[1] = 0;
  Script("{Esc}");
  ChannelList();
  EXPECT_EQ(Row(1).substr(26, 5), " N/A ");
  EXPECT_EQ(testing::Trim(Row(2)), "    \xB3    \xB3    \xB3          \xB3");
}

TEST_F(ChannelListTest, AMoveHandsBackToTheEditorOnTheChannelUnderTheCursor) {
  Channels(5, 1);
  // Cleared first, so that the check after the call proves that the move itself asked for the
  // redraw.
  imageState.redrawAllFields = false;
  Script("{Down}");
  ChannelList();
  EXPECT_TRUE(browsing);
  EXPECT_TRUE(mainWindows.channel->shown);
  EXPECT_TRUE(imageState.redrawAllFields);
  EXPECT_EQ(imageState.currentChannel, 2);
  EXPECT_EQ(imageState.workChannel[kChLabel], 2) << "the working copies show channel 3";
  EXPECT_EQ(CurrentHelp(), kChannelListHelpLine);

  // The editor calls it again: it goes on without storing or opening.
  Script("{PgDn}");
  ChannelList();
  EXPECT_EQ(imageState.currentChannel, 4) << "limited to the last channel";
  Script("{PgUp}");
  ChannelList();
  EXPECT_EQ(imageState.currentChannel, 0);
  Script("{Up}{Enter}");  // Up at the top does not move: no hand-back
  ChannelList();
  EXPECT_FALSE(browsing);
  EXPECT_FALSE(mainWindows.channel->shown);
  EXPECT_EQ(imageState.currentChannel, 0);
  EXPECT_EQ(CurrentHelp(), 80);
  EXPECT_TRUE(AllKeysTaken());
}

TEST_F(ChannelListTest, OpeningCommitsTheEditAndEscKeepsTheCurrentChannel) {
  Channels(3, 1);
  // Changes the working copy alone; the image still holds label 1 until ChannelList stores the
  // channel on opening.
  imageState.workChannel[kChLabel] = 0x77;
  Script("{Esc}");
  ChannelList();
  EXPECT_EQ(imageState.image[ChannelOffset(1) + kChLabel], 0x77);
  EXPECT_EQ(imageState.currentChannel, 1);
  EXPECT_EQ(imageState.workChannel[kChLabel], 0x77);
}

// The first call ends at the Down move, so the second goes on from index 1, and F7 keeps that
// position.
TEST_F(ChannelListTest, F7LeavesLikeEnter) {
  Channels(3, 0);
  Script("{Down}");
  ChannelList();
  Script("{F7}");
  ChannelList();
  EXPECT_FALSE(browsing);
  EXPECT_EQ(imageState.currentChannel, 1);
}

TEST_F(ChannelListTest, InsOnAOneChannelImageGivesTwoEqualChannels) {
  Channels(1, 0);
  Script("{Ins}{Enter}");
  ChannelList();
  EXPECT_EQ(ChannelCount(), 2);
  EXPECT_EQ(Record(0), Record(1));
  EXPECT_EQ(imageState.frequencies[0].slot[0], imageState.frequencies[1].slot[0]);
  EXPECT_EQ(imageState.frequencies[0].slot[1], imageState.frequencies[1].slot[1]);
  EXPECT_EQ(imageState.currentChannel, 0);
}

TEST_F(ChannelListTest, InsInTheMiddleMovesTheRestUp) {
  Channels(4, 1);
  std::vector<uint8_t> second = Record(1), third = Record(2), fourth = Record(3);
  Script("{Ins}{Esc}");
  ChannelList();
  EXPECT_EQ(ChannelCount(), 5);
  EXPECT_EQ(Record(1), second);
  EXPECT_EQ(Record(2), second);
  EXPECT_EQ(Record(3), third);
  EXPECT_EQ(Record(4), fourth);
  // Frequencies shift together with the records: the 153 MHz of old index 3 is now at index 4.
  EXPECT_EQ(imageState.frequencies[4].slot[0], 153000000);
}

TEST_F(ChannelListTest, DelOnTheLastChannelLeavesTheCursorOnTheNewLast) {
  Channels(5, 4);
  Script("{Del}{Enter}");
  ChannelList();
  EXPECT_EQ(ChannelCount(), 4);
  EXPECT_EQ(imageState.currentChannel, 3);
  // Label 3 shows that the working copies were loaded again from the new last channel and do not
  // still hold the deleted one.
  EXPECT_EQ(imageState.workChannel[kChLabel], 3);
}

// Esc returns to the current channel; when Del took that very channel
// away, the current channel becomes the new last one, never one past it.
TEST_F(ChannelListTest, EscAfterDeletingTheCurrentLastChannelStaysInTheImage) {
  Channels(5, 4);
  Script("{Del}{Esc}");
  ChannelList();
  EXPECT_EQ(ChannelCount(), 4);
  EXPECT_EQ(imageState.currentChannel, 3);
  // One more than the zero-based index 3.
  EXPECT_EQ(imageState.channelShown, 4);
}

TEST_F(ChannelListTest, DelInTheMiddleMovesTheRestDown) {
  Channels(4, 1);
  std::vector<uint8_t> third = Record(2), fourth = Record(3);
  Script("{Del}{Enter}");
  ChannelList();
  EXPECT_EQ(ChannelCount(), 3);
  EXPECT_EQ(Record(1), third);
  EXPECT_EQ(Record(2), fourth);
  EXPECT_EQ(imageState.frequencies[1].slot[0], 152000000);
  EXPECT_EQ(imageState.currentChannel, 1);
  // The cursor stays at index 1, where the former third channel, label 2, has moved in.
  EXPECT_EQ(imageState.workChannel[kChLabel], 2);
}

TEST_F(ChannelListTest, TheChannelCountStaysWithinOneTo255) {
  Channels(1, 0);
  Script("{Del}{Esc}");
  ChannelList();
  EXPECT_EQ(ChannelCount(), 1);

  Channels(255, 0);
  // An Ins at index 0 that went ahead would push record 253 into this place, so an unchanged last
  // record shows that nothing moved.
  std::vector<uint8_t> last = Record(254);
  Script("{Ins}{Esc}");
  ChannelList();
  EXPECT_EQ(ChannelCount(), 255);
  EXPECT_EQ(Record(254), last);
}

TEST_F(ChannelListTest, RenumberingLabelsTheChannelsInDecimalDigits) {
  Channels(12, 0);
  Script("{F8}");
  ChannelList();
  EXPECT_TRUE(browsing) << "renumbering hands back to the editor";
  const uint8_t expected[12] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07, 0x08, 0x09, 0x10, 0x11, 0x12};
  for (int i = 0; i < 12; ++i) EXPECT_EQ(imageState.image[ChannelOffset(i) + kChLabel], expected[i]) << i;
  Script("{Esc}");
  ChannelList();
  EXPECT_EQ(Row(0).substr(10, 4), " 01 ");
  EXPECT_EQ(Row(9).substr(10, 4), " 10 ");

  Channels(100, 0);
  RenumberLabels();
  EXPECT_EQ(imageState.image[ChannelOffset(99) + kChLabel], 0xA0);
  EXPECT_EQ(imageState.image[ChannelOffset(98) + kChLabel], 0x99);
}

// Opening the list stores the current channel; when its set would be a
// 57th distinct one the user is told and the list stays shut.
TEST_F(ChannelListTest, AChannelThatCannotBeStoredKeepsTheListShut) {
  constexpr int kChannels = kMaxSets + 1;  // the last shares set 0
  imageState.image[kHdrChannelCount] = kChannels;
  imageState.workHeader[kHdrChannelCount] = kChannels;
  for (int i = 0; i < kChannels; ++i) {
    imageState.workSet.fill(0);
    imageState.workSet[0] = static_cast<uint8_t>(i < kMaxSets ? i : 0);
    ASSERT_EQ(StoreChannel(i), StoreResult::ok) << i;
  }
  LoadChannel(kMaxSets);
  imageState.workSet[0] = 200;  // a 64th distinct set
  std::array<uint8_t, kImageBytes> before = imageState.image;
  Script("{Enter}");  // for the notice
  ChannelList();
  EXPECT_FALSE(mainWindows.channel->shown);
  EXPECT_FALSE(browsing);
  EXPECT_EQ(imageState.image, before);
  EXPECT_EQ(imageState.workSet[0], 200) << "the edit is kept";
  EXPECT_EQ(CurrentHelp(), 80);
  EXPECT_TRUE(AllKeysTaken()) << "the notice waited for its key";
  std::string notice;
  for (size_t i = 0; i < noticeWindow->cells.size(); i += 2) notice += static_cast<char>(noticeWindow->cells[i]);
  EXPECT_NE(notice.find("Set pool full"), std::string::npos);
  EXPECT_EQ(channelListState.outcome, kListGoesOn) << "the list never ran";
}

// Data without channels (a blank radio's) get their first channel from
// F7: the empty channel of a new image on the pool's first set (or on an
// empty set when there is none), shown in the list and made current.
TEST_F(ChannelListTest, F7OnAnImageWithoutChannelsAddsTheFirst) {
  for (int sets : {1, 0}) {
    SCOPED_TRACE(std::to_string(sets) + " sets");
    NewImage();
    imageState.image[kHdrSetCount] = static_cast<uint8_t>(sets);
    imageState.image[kHdrChannelCount] = 0;
    std::array<uint8_t, 18> pool{};
    for (size_t i = 0; i < pool.size(); ++i) pool[i] = static_cast<uint8_t>(sets ? 0x30 + i : 0);
    memcpy(&imageState.image[28], pool.data(), pool.size());
    LoadWorkingHeader();
    imageState.workSet.fill(0x77);  // left from an earlier image
    imageState.workPair = FrequencyPair{{156000000, 156000000}};
    Script("{Enter}");
    ChannelList();
    ASSERT_EQ(ChannelCount(), 1);
    EXPECT_EQ(SetCount(), 1);
    EXPECT_EQ(Record(0), (std::vector<uint8_t>{0, 0, 0, 0, 0x0F, 0xFF, 0, 0, 0x0F, 0xFF, 0, 0, 0, 0xC3}));
    EXPECT_EQ(std::vector<uint8_t>(imageState.image.begin() + 28, imageState.image.begin() + 46),
              std::vector<uint8_t>(pool.begin(), pool.end()));
    EXPECT_EQ(imageState.workSet, pool);
    EXPECT_EQ(imageState.frequencies[0].slot[0], 0);
    EXPECT_EQ(imageState.workPair.slot[0], 0);
    EXPECT_EQ(imageState.currentChannel, 0);
    EXPECT_EQ(Row(0).substr(0, 14), "  1 \xB3  1 \xB3 00 ") << Row(0);
    EXPECT_TRUE(AllKeysTaken());
  }
}

}  // namespace
}  // namespace kaltune
