// The channel editor on the listing: channel prompt, defaults offered for
// new and existing channels, clearing, tones, checksums, changed flags,
// Esc in the middle, and the diagnostic bit rows.
#include <gtest/gtest.h>

#include "persprog/personality/channel_editor.h"
#include "persprog/personality/listing.h"
#include "persprog/personality/tests/personality_fixture.h"

using namespace persprog;
using namespace persprog_test;

namespace {

using ChannelEditorScreen = PersonalityScreen;

// Looks at the whole array, entry 0 included, so a flag set under a wrong index is found as well.
bool AnyChanged() {
  for (bool changed : channelChanged)
    if (changed) return true;
  return false;
}

// Neither refused number has an Enter of its own. Each beep comes while the digits are typed, and
// the one Enter left over then finds an empty prompt and ends the editor.
TEST_F(ChannelEditorScreen, EnterAloneAndRefusedNumbersChangeNothing) {
  struct Case {
    const char* what;
    std::vector<std::string> keys;
    int beeps;
  };
  const Case cases[] = {
      {"Enter alone", {"Enter"}, 0},
      {"17 and a typed 0 beep", {"=17", "=0", "Enter"}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Beeps() counts from the sound log, so without this the second case would start with whatever
    // the first one left there.
    pc::ClearSoundLog();
    PutChannel(1, {0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00});
    PushKeys(c.keys);
    ChannelEditor();
    EXPECT_FALSE(abortFlag);
    EXPECT_FALSE(pt::KeysExhausted());
    EXPECT_EQ(Beeps(), c.beeps);
    EXPECT_EQ(currentChannel, 0);
    EXPECT_FALSE(AnyChanged());
    EXPECT_EQ(channelRecords[1].bytes[kRecRxOpt], 0x08);
    EXPECT_EQ(At(23, 1, 45), "Number of Channel to Change followed by <CR> ");
  }
}

// With no frequency stored, receive is offered the middle of the band, (132 + 174) / 2 = 153 MHz,
// and transmit is offered what receive was just given.
TEST_F(ChannelEditorScreen, NewChannelOffersMidBandThenTheReceiveFrequency) {
  struct Case {
    std::vector<std::string> rxKeys;
    uint16_t rxWord, txWord;
    const char* field;
  };
  // Receive at 153 MHz tunes 21.4 MHz lower, to 131.6 MHz: 21056 steps of 6.25 kHz, N 329 and A 0
  // with a prescaler of 64, and 329 * 128 = 0xA480. Transmit uses 153 MHz itself: 24480 steps, N
  // 382 and A 32, which is 0xBF20.
  const Case cases[] = {
      {{"Enter"}, 0xA480, 0xBF20, "153.000000"},       // 153 MHz both ways
      {{"=150", "Enter"}, 0xA0A0, 0xBB80, "150.000000"},  // transmit offered 150
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.field);
    StartJob('1', '3');
    // The four closing Enters answer, in order, the receive tone menu, the transmit frequency, the
    // transmit tone menu and the channel prompt.
    PushKeys(Join({{"=3", "Enter"}, c.rxKeys, {"Enter", "Enter", "Enter", "Enter"}}));
    ChannelEditor();
    EXPECT_FALSE(pt::KeysExhausted());
    EXPECT_FALSE(abortFlag);
    const ChannelRecord& r = channelRecords[3];
    EXPECT_EQ(r.RxWord(), c.rxWord);
    EXPECT_EQ(r.TxWord(), c.txWord);
    EXPECT_EQ(r.bytes[kRecRxOpt], 0);
    EXPECT_EQ(r.bytes[kRecTxOpt], 0);
    EXPECT_EQ(channelChecksum[3], ChannelChecksum(r));
    EXPECT_TRUE(channelChanged[3]);
    // A channel is shown on row 4 plus its number, so channel 3 is on row 7.
    EXPECT_EQ(At(7, 10, 10), c.field);
    EXPECT_EQ(At(7, 32, 10), c.field);
    EXPECT_EQ(At(23, 1, 70), "Number of Channel to Change followed by <CR> / <CR> alone to continue ");
  }
}

// Enter alone keeps a frequency but not a tone: the tone menu starts at no tone, so the stored
// transmit code 0x29 becomes 0.
TEST_F(ChannelEditorScreen, EnterKeepsFrequenciesAndTheTonesComeFromTheMenus) {
  PutChannel(2, {0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x29});
  channelChecksum[2] = 0x11;  // stale on purpose
  PersonalityListing();
  PushKeys({"=2", "Enter", "Enter", "Down", "Down", "Down", "Enter", "Enter", "Enter", "Enter"});
  ChannelEditor();
  EXPECT_FALSE(pt::KeysExhausted());
  const ChannelRecord& r = channelRecords[2];
  EXPECT_EQ(r.RxWord(), 0xA0A0);
  EXPECT_EQ(r.TxWord(), 0xC1A0);
  // 127 fills the seven tone bits of the option byte; the listing shows it as 999. Bit 7 stays
  // clear because it belongs to the synthesiser word.
  EXPECT_EQ(r.bytes[kRecRxOpt], 127);  // external
  EXPECT_EQ(r.bytes[kRecTxOpt], 0);    // no tone
  EXPECT_EQ(channelChecksum[2], ChannelChecksum(r));
  EXPECT_EQ(At(6, 10, 10), "150.000000");
  EXPECT_EQ(At(6, 24, 6), "999   ");
  EXPECT_EQ(At(6, 32, 10), "155.000000");
  EXPECT_EQ(At(6, 47, 5), " 0.0 ");
  for (int c = 0; c <= kChannelCount; ++c) EXPECT_EQ(channelChanged[c], c == 2) << c;
}

TEST_F(ChannelEditorScreen, ClearedReceiveStillAsksForTransmitAndTones) {
  // The 0 clears the receive field at once, without an Enter. The Enter after it therefore answers
  // the receive tone menu, and 155 goes to transmit.
  PushKeys({"=1", "Enter", "=0", "Enter", "=155", "Enter", "Enter", "Enter"});
  ChannelEditor();
  EXPECT_FALSE(pt::KeysExhausted());
  EXPECT_EQ(channelRecords[1].RxWord(), 0);
  EXPECT_EQ(channelRecords[1].TxWord(), 0xC1A0);
  EXPECT_EQ(At(5, 10, 10), std::string(10, ' '));
}

// Esc arrives at the transmit frequency, after the receive half is already in the record. Nothing
// is rolled back: the record holds new receive and old transmit bytes, its changed flag is set,
// and its checksum still belongs to the old contents.
TEST_F(ChannelEditorScreen, EscAbandonsTheChannelInTheMiddle) {
  PutChannel(1, {0x10, 0x20, 0x08, 0x30, 0x40, 0x00});
  channelChecksum[1] = 0x77;
  PushKeys({"=1", "Enter", "=150", "Enter", "Enter", "Esc"});
  ChannelEditor();
  EXPECT_TRUE(abortFlag);
  EXPECT_FALSE(pt::KeysExhausted());
  EXPECT_TRUE(channelChanged[1]);
  EXPECT_EQ(channelRecords[1].RxWord(), 0xA0A0);
  // The low byte comes before the high byte in the record, so 0x30, 0x40 reads as 0x4030.
  EXPECT_EQ(channelRecords[1].TxWord(), 0x4030);  // not reached
  EXPECT_EQ(channelChecksum[1], 0x77);            // not recomputed
}

using ChannelEditorThread = PersonalityThread;

TEST_F(ChannelEditorThread, DiagnosticRowsShowTheRecordBits) {
  diagFlag = '1';
  PutChannel(1, {0xA0, 0xA0, 0x08, 0xA0, 0xC1, 0x00});
  // The listing is not run in this test, so the values it would show are set by hand to match the
  // record bytes.
  ChannelView[1] = {150, 88.5, 155, 0};
  Run([] { ChannelEditor(); });
  // Channel 1, keep 150, CTCSS 88.5 (row 8 of the list), keep 155, no tone, done.
  Feed(Join({{"=1", "Enter", "Enter", "Down", "Enter"}, Repeat("Down", 7), {"Enter", "Enter", "Enter"}}));
  // The editor is still waiting for a key here, so the rows can be read before the last Enter ends
  // it. Each high byte is shown above its low byte, the reverse of their order in the record.
  EXPECT_EQ(At(16, 54, 17), "Rx  hi = 10100000");
  EXPECT_EQ(At(17, 54, 17), "Rx  lo = 10100000");
  EXPECT_EQ(At(18, 54, 17), "Rx opt = 00001000");
  EXPECT_EQ(At(19, 54, 17), "Tx  hi = 11000001");
  EXPECT_EQ(At(20, 54, 17), "Tx  lo = 10100000");
  EXPECT_EQ(At(21, 54, 17), "Tx opt = 00000000");
  Feed({"Enter"});
  Finish();
  EXPECT_FALSE(abortFlag);
  // The five non-zero bytes A0, A0, 08, A0 and C1 add up to 0x2A9; 0x57 brings the low byte 0xA9
  // up to 0x100.
  EXPECT_EQ(channelChecksum[1], 0x57);
}

TEST_F(ChannelEditorThread, NoDiagnosticRowsWithoutTheFlag) {
  StartJob('2', '1');
  Run([] { ChannelEditor(); });
  Feed({"=1", "Enter", "=450", "Enter", "Enter", "=460", "Enter", "Enter", "Enter"});
  Finish();
  EXPECT_EQ(At(16, 54, 9), std::string(9, ' '));
  // Receive tunes 428.6 MHz, 68576 steps of 6.25 kHz, so N is 535 with a prescaler of 128. That is
  // over 511 and needs the extra bit, as does N 575 for transmit at 460 MHz.
  EXPECT_EQ(channelRecords[1].bytes[kRecRxOpt], 0x80);  // bit 9 of N
  EXPECT_EQ(channelRecords[1].bytes[kRecTxOpt], 0x80);
  EXPECT_EQ(channelRecords[1].RxWord(), 0x0BE0);
}

}  // namespace
