// The BIOS type-ahead buffer: 15 keys, first in first out, and a look at
// the next key that neither takes it nor waits.
#include "pc/bios_keyboard.h"

#include <gtest/gtest.h>

#include "pc/clock.h"
#include "pc/testing/headless_harness.h"

namespace pt = pc::testing;

namespace {

uint16_t Key(int i) { return pc::BiosKey(static_cast<uint8_t>(0x10 + i), static_cast<uint8_t>('a' + i)); }

class BiosKeyboardTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pt::StartHeadless();
    pc::ResetKeyboard();
  }
  void TearDown() override { pt::StopHeadless(); }
};

TEST_F(BiosKeyboardTest, BufferHoldsFifteenKeysInOrder) {
  for (int i = 0; i < 15; ++i) ASSERT_TRUE(pc::BiosStuffKey(Key(i))) << "key " << i;
  EXPECT_TRUE(pc::BiosKeyBufferFull());
  EXPECT_FALSE(pc::BiosStuffKey(Key(15)));  // the sixteenth is refused
  EXPECT_EQ(pc::BiosReadKey(), Key(0));
  EXPECT_FALSE(pc::BiosKeyBufferFull());
  EXPECT_TRUE(pc::BiosStuffKey(Key(15)));   // one read makes room for one
  EXPECT_FALSE(pc::BiosStuffKey(Key(16)));
  for (int i = 1; i <= 15; ++i) EXPECT_EQ(pc::BiosReadKey(), Key(i)) << "key " << i;  // across the ring's end
  EXPECT_FALSE(pt::KeysExhausted());
}

TEST_F(BiosKeyboardTest, PeekShowsTheNextKeyWithoutTakingOrWaiting) {
  uint16_t key = 0;
  uint64_t start = pc::MachineMs();
  EXPECT_FALSE(pc::BiosPeekKey(&key));
  EXPECT_EQ(pc::MachineMs(), start);     // no wait
  EXPECT_FALSE(pt::KeysExhausted());     // and no key asked of an empty script
  pt::PushText("xy");                    // keys the host has: collected by the look
  ASSERT_TRUE(pc::BiosPeekKey(&key));
  EXPECT_EQ(key & 0xFF, 'x');
  ASSERT_TRUE(pc::BiosPeekKey(&key));
  EXPECT_EQ(key & 0xFF, 'x');
  EXPECT_EQ(pc::BiosReadKey() & 0xFF, 'x');
  EXPECT_EQ(pc::BiosReadKey() & 0xFF, 'y');
  EXPECT_FALSE(pt::KeysExhausted());
}

}  // namespace
