// Tests of what the program builds from its texts: the KALTUNE.MSG the
// build compiled, loaded on a headless machine as the program loads it.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>

#include "kaltune/messages/messages.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {

class ShippedMessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::testing::StartHeadless();
    const char* bin = getenv("BIN_DIR");
    std::string path = std::string(bin ? bin : ".") + "/KALTUNE.MSG";
    count_ = kMessageIndexSize;
    ASSERT_EQ(LoadMessages(path, &count_), kMessagesLoaded) << path;
  }
  void TearDown() override {
    CloseMessages();
    pc::testing::StopHeadless();
  }

  int count_ = 0;  // texts in the file's index
};

}  // namespace kaltune
