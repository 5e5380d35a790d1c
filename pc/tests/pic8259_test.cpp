/*
 * Drives the interrupt controller through its ports and request lines and checks when handlers
 * run. The fixture starts a headless machine for each test and installs two handlers that append
 * their IRQ number to a shared list, so the list's content and order show what was delivered. A
 * test raises a line, then gives delivery a chance with DeliverInterrupts or a port write.
 */
#include "pc/pic8259.h"

#include <gtest/gtest.h>

#include <vector>

#include "pc/interrupts.h"
#include "pc/ports.h"
#include "pc/testing/headless_harness.h"

namespace {

std::vector<int> calls;

void HandlerIrq4() {
  calls.push_back(4);
  pc::PicSetIrqLine(4, false);
  pc::OutPort(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
}

void HandlerIrq3NoEoi() {
  calls.push_back(3);
  pc::PicSetIrqLine(3, false);
}

class PicTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::testing::StartHeadless();
    calls.clear();
    pc::SetIntVec(pc::kCom1Vector, HandlerIrq4);
    pc::SetIntVec(pc::kCom2Vector, HandlerIrq3NoEoi);
  }
  void TearDown() override { pc::testing::StopHeadless(); }
};

TEST_F(PicTest, MaskedLineWaitsUntilUnmasked) {
  pc::OutPort(pc::kPicMaskPort, 0xB8 | 0x10);
  pc::PicSetIrqLine(4, true);
  pc::DeliverInterrupts();
  EXPECT_TRUE(calls.empty());
  // 0xEF clears bit 4 alone: 0xB8 becomes 0xA8, so IRQ 3 stays masked.
  pc::OutPort(pc::kPicMaskPort, pc::InPort(pc::kPicMaskPort) & 0xEF);  // the unmask is a touch point too
  EXPECT_EQ(calls, std::vector<int>{4});
}

TEST_F(PicTest, InterruptFlagHoldsDelivery) {
  pc::OutPort(pc::kPicMaskPort, 0xA0);  // IRQ 3 and 4 open
  pc::DisableInterrupts();
  pc::PicSetIrqLine(4, true);
  pc::DeliverInterrupts();
  EXPECT_TRUE(calls.empty());
  pc::EnableInterrupts();
  pc::DeliverInterrupts();
  EXPECT_EQ(calls, std::vector<int>{4});
}

TEST_F(PicTest, LineInServiceBlocksLowerPriorityUntilEoi) {
  pc::OutPort(pc::kPicMaskPort, 0xA0);
  pc::PicSetIrqLine(3, true);  // its handler sends no EOI
  pc::DeliverInterrupts();
  pc::PicSetIrqLine(4, true);  // lower priority than 3
  pc::DeliverInterrupts();
  EXPECT_EQ(calls, std::vector<int>{3});
  // This port write alone must let the waiting IRQ 4 through; no DeliverInterrupts call follows.
  pc::OutPort(pc::kPicCommandPort, pc::kPicEndOfInterrupt);
  EXPECT_EQ(calls, (std::vector<int>{3, 4}));
}

TEST_F(PicTest, SoftwareInterruptCallsVectorAndNullIsHarmless) {
  pc::SoftwareInterrupt(pc::kCom1Vector);
  EXPECT_EQ(calls, std::vector<int>{4});
  pc::SoftwareInterrupt(0x60);
  EXPECT_EQ(pc::GetIntVec(0x60), nullptr);
}

}  // namespace
