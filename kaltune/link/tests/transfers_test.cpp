// Device identification and the pieces of a transfer: version texts, the
// firmware flag, the memory size, the polling bound of a control action,
// the block count and the progress figures. Exchanges are checked byte for
// byte against a scripted device.
#include "kaltune/link/transfers.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/link/device_link.h"
#include "kaltune/link/device_registers.h"
#include "kaltune/link/serial_driver.h"
#include "kaltune/link/tests/scripted_device.h"
#include "kaltune/link/tests/transfer_rig.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"
#include "pc/bios_keyboard.h"
#include "pc/clock.h"
#include "pc/host/serial_device.h"
#include "pc/uart8250.h"
#include "pc/testing/headless_harness.h"

namespace kaltune {
namespace {

using testing::Bytes;
using testing::Concat;
using testing::Exchange;
using testing::ReadRequest;
using testing::Reply;
using testing::WriteFrame;

TEST(TransferPieces, VersionTextAndFirmwareFlag) {
  struct Case {
    int major, minor, revision;
    const char* text;
    bool flag;
  } cases[] = {
      {2, 2, 0, "2.02", false},  {2, 2, 1, "2.02A", false}, {2, 2, 9, "2.02I", false},
      {2, 2, 10, "2.02J", true}, {2, 3, 0, "2.03", true},   {2, 3, 1, "2.03A", true},
      {2, 31, 1, "2.31A", true}, {1, 99, 26, "1.99Z", false}, {3, 0, 0, "3.00", true},
      {0, 0, 0, "0.00", false},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(VersionText(c.major, c.minor, c.revision), c.text);
    EXPECT_EQ(FirmwareFlagOf(c.major, c.minor, c.revision), c.flag) << c.text;
  }
}

// block x (100 / blocks), rounded once: whole-number division first would
// end a read of 64 blocks at 64%.
TEST(TransferPieces, ProgressIsRoundedOnce) {
  struct Case {
    int block, blocks, percent;
  } cases[] = {
      {1, 2, 50}, {2, 2, 100}, {1, 3, 33}, {2, 3, 67}, {3, 3, 100},
      {1, 64, 2}, {32, 64, 50}, {63, 64, 98}, {64, 64, 100}, {1, 8, 13},
  };
  for (const Case& c : cases)
    EXPECT_EQ(ProgressPercent(c.block, c.blocks), c.percent) << c.block << "/" << c.blocks;
}

TEST(TransferPieces, BlockCount) {
  struct Case {
    int sets, channels;  // L + 2 = 30 + 18 sets + 14 channels
    uint16_t memory;
    int blocks;
  } cases[] = {
      {0, 0, 128, 1},    // 30 bytes
      {1, 1, 128, 2},    // 62 bytes
      {1, 0, 128, 2},    // 48
      {0, 1, 2048, 2},   // 44
      {1, 34, 512, 16},  // 522, cut at the memory
      {1, 145, 2048, 64},
      {2, 9, 2048, 6},   // 192: exactly six blocks
  };
  for (const Case& c : cases) {
    imageState = ImageState{};
    imageState.image[kHdrSetCount] = static_cast<uint8_t>(c.sets);
    imageState.image[kHdrChannelCount] = static_cast<uint8_t>(c.channels);
    transfer.memorySize = c.memory;
    EXPECT_EQ(BlockCount(), c.blocks) << c.sets << " sets, " << c.channels << " channels";
  }
}

const Bytes kAccess(kAccessSequence.begin(), kAccessSequence.end());

// The exchanges of Identify for a device with these identity registers,
// identification text and status answers to action 4.
std::vector<Exchange> IdentifyScript(const Bytes& identity, const std::string& text, const std::vector<uint8_t>& statuses) {
  std::vector<Exchange> s = {
      {{0xC0, 0x00, 0x00, 0x07}, Reply(0x00, identity)},
      {Concat({{0x41, 0x00, 0x00, 0x06}, kAccess}), {0x80}},
      {{0xC0, 0x00, 0x00, 0x07}, Reply(0x00, identity)},
  };
  if (!text.empty()) {
    uint8_t ack = text.size() > 1 ? 0x00 : 0x40;  // a single register is read without a count
    s.push_back({ReadRequest(0, 7, static_cast<int>(text.size())), Reply(ack, Bytes(text.begin(), text.end()))});
  }
  s.push_back({{0x02, 0x00, 0x00, 0x04}, {0xC0}});
  for (uint8_t st : statuses) s.push_back({{0xC2, 0x00, 0x00, 0x02}, {0x00, st, 0x00}});
  return s;
}

class IdentifyTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(device.Open());
    if (!testing::BeginTransferRig()) GTEST_SKIP() << "no compiled message file";
    begun = true;
  }
  void TearDown() override {
    if (begun) testing::EndTransferRig();
  }
  testing::ScriptedDevice device;
  bool begun = false;
};

TEST_F(IdentifyTest, TheFirstExchangeAndWhatTheDeviceSays) {
  struct Case {
    const char* name;
    Bytes identity;
    std::string text;
    std::vector<uint8_t> statuses;
    const char* version;
    bool flag;
    uint16_t memory;
  } cases[] = {
      {"2.31A, 512 bytes after a busy status", {0, 0, 0, 2, 31, 1, 4}, "UNIT", {0x00, 0x81}, "2.31A", true, 512},
      {"2.02 without a text, 128 bytes", {0, 0, 0, 2, 2, 0, 0}, "", {0x80}, "2.02", false, 128},
      {"2.03, 2048 bytes", {9, 9, 9, 2, 3, 0, 2}, "XY", {0x82}, "2.03", true, 2048},
      {"2.02J, size code 3", {0, 0, 0, 2, 2, 10, 1}, "Z", {0x83}, "2.02J", true, 2048},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    transfer = TransferState{};
    firmwareFlag = !c.flag;
    device.Play(IdentifyScript(c.identity, c.text, c.statuses));
    EXPECT_TRUE(Identify());
    device.Finish();
    EXPECT_TRUE(device.Matched());
    EXPECT_EQ(device.Heard(), device.ExpectedHeard());
    EXPECT_EQ(transfer.result, kTransferOk);
    EXPECT_EQ(transfer.versionText, c.version);
    EXPECT_EQ(transfer.identText, c.text);
    EXPECT_EQ(firmwareFlag, c.flag);
    EXPECT_EQ(transfer.memorySize, c.memory);
  }
}

TEST_F(IdentifyTest, NoIdentityAnswerSendsNothingElse) {
  device.Play({{{0xC0, 0x00, 0x00, 0x07}, {}}, {testing::kResyncBytes, {}},
               {{0xC0, 0x00, 0x00, 0x07}, {}}, {testing::kResyncBytes, {}},
               {{0xC0, 0x00, 0x00, 0x07}, {}}});
  EXPECT_FALSE(Identify());
  device.Finish(300);
  EXPECT_EQ(device.Heard(), device.ExpectedHeard());
  EXPECT_EQ(transfer.result, kTransferLinkFailed);
}

// An action must report done within its polls; the read made when the
// count has run out ends the command even when it reports done.
TEST_F(IdentifyTest, AnActionReportsDoneWithinItsPolls) {
  struct Case {
    int busyReads;
    TransferResult result;
  } cases[] = {{0, kTransferOk}, {16, kTransferOk}, {17, kTransferLinkFailed}};
  OpenPort(1, kTransferDivisor);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.busyReads);
    transfer = TransferState{};
    std::vector<Exchange> script = {{{0x02, 0x00, 0x00, 0x04}, {0xC0}}};
    for (int i = 0; i < c.busyReads; ++i) script.push_back({{0xC2, 0x00, 0x00, 0x02}, {0x00, 0x00, 0x00}});
    script.push_back({{0xC2, 0x00, 0x00, 0x02}, {0x00, 0x81, 0x00}});
    device.Play(script);
    ControlAction(kActionReportSize, kPollsReportSize);
    device.Finish();
    EXPECT_EQ(device.Heard(), device.ExpectedHeard());
    EXPECT_EQ(transfer.result, c.result);
  }
  // With a result already set, nothing is sent at all.
  device.Play({});
  ControlAction(kActionReportSize, kPollsReportSize);
  device.Finish();
  EXPECT_TRUE(device.Heard().empty());
}

// The result message takes only Esc or Space; Esc also sets escPressed.
// Afterwards the window, the help line and the cursor are as before the
// transfer began.
TEST_F(IdentifyTest, TheResultMessageWaitsForEscOrSpace) {
  struct Case {
    const char* keys;
    bool esc;
  } cases[] = {{"ab ", false}, {"x\x1b", true}};
  for (const Case& c : cases) {
    int depth = HelpDepth();
    bool cursor = CursorIsOn();
    PushHelp(kHelpWorking, kHelpWorking);  // as IdentifyAndShow leaves them
    PushCursor(false);
    Display(noticeWindow);
    escPressed = !c.esc;
    for (const char* k = c.keys; *k; ++k) {
      if (*k == 27) pc::testing::PushKey("Esc");
      else pc::testing::PushText(std::string(1, *k));
    }
    pc::testing::PushText("z");  // must still wait afterwards
    ShowResult(kMsgImageRead);
    EXPECT_EQ(escPressed, c.esc) << c.keys;
    ASSERT_TRUE(pc::BiosKeyAvailable());
    EXPECT_EQ(pc::BiosReadKey() & 0xFF, 'z') << "the message ended on another key, or took one too many";
    EXPECT_EQ(HelpDepth(), depth);
    EXPECT_EQ(CursorIsOn(), cursor);
    EXPECT_EQ(TopWindow(), RootWindow());
  }
}

// Each reason the pc layer finds, in the words of the message file: the
// port and its device, then what to do (for a permission problem, the
// group to join).
TEST_F(IdentifyTest, APortThatCannotBeOpenedSaysWhy) {
  using R = pc::SerialError;
  struct Case {
    R reason;
    int osError;
    std::vector<std::string> shows;
  } cases[] = {
      {R::notFound, ENOENT, {"There is no such device", "--port", "/dev/ttyUSB0", "--list-ports"}},
      {R::noPermission, EACCES, {"You may not open it", "log in again", "dialout"}},
      {R::inUse, EBUSY, {"Another program holds it"}},
      {R::notSerial, ENOTTY, {"It is not a serial device", "--port"}},
      {R::failed, EIO, {"could not be opened", "Input/output error."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.reason));
    pc::SerialPortState state{false, "/dev/ttyS7", "the pc layer's own text", c.reason, c.osError,
                              c.reason == R::noPermission ? "dialout" : ""};
    std::string text = PortProblemText(2, state);
    EXPECT_EQ(text.find("COM2=/dev/ttyS7"), std::string(MessageText(kMsgPortUnusable)).size()) << text;
    for (const std::string& piece : c.shows) EXPECT_NE(text.find(piece), std::string::npos) << piece << " in " << text;
  }
}

// A port whose device is missing, is no serial device or is held by
// another program ends the transfer at once with the reason, not after
// every attempt to reach a silent device, and sends nothing.
TEST_F(IdentifyTest, AReadOrWriteOnAPortThatCannotBeOpenedEndsAtOnceWithTheReason) {
  std::string slave = getenv("COM1");  // the scripted device's pseudo-terminal
  char made[] = "/tmp/kaltune_port_XXXXXX";
  ASSERT_NE(mkdtemp(made), nullptr);
  std::string folder = made;
  struct Case {
    const char* name;
    std::string device;
    const char* shows;
  } cases[] = {
      {"missing", folder + "/no-such-device", "There is no such device"},
      {"a plain file", folder + "/plain-file", "It is not a serial device"},
      {"held by another program", slave, "Another program holds it"},
  };
  FILE* plain = fopen((folder + "/plain-file").c_str(), "w");
  ASSERT_NE(plain, nullptr);
  fclose(plain);
  int holder = open(slave.c_str(), O_RDWR | O_NOCTTY);
  ASSERT_GE(holder, 0);
  ASSERT_EQ(flock(holder, LOCK_EX | LOCK_NB), 0);
  for (const Case& c : cases) {
    for (bool write : {false, true}) {
      SCOPED_TRACE(std::string(c.name) + (write ? ", write" : ", read"));
      setenv("COM1", c.device.c_str(), 1);
      transfer = TransferState{};
      pc::testing::PushText(" ");  // answers the result message
      uint64_t start = pc::MachineMs();
      if (write) {
        WriteToDevice();
      } else {
        ReadFromDevice();
      }
      uint64_t took = pc::MachineMs() - start;
      EXPECT_EQ(transfer.result, kTransferPortUnusable);
      EXPECT_LT(took, 100u) << "waited for a device that cannot answer";
      std::string shown = testing::NoticeText();
      EXPECT_NE(shown.find("COM1="), std::string::npos) << shown;
      EXPECT_NE(shown.find(c.shows), std::string::npos) << shown;
      EXPECT_EQ(shown.find("does not answer"), std::string::npos) << "not the silent device's message";
    }
  }
  close(holder);
  std::filesystem::remove_all(folder);
}

uint32_t RoundsTo7500(uint32_t asked) { return asked == 7200 ? 7500 : asked; }

// An adapter whose chip cannot make 7200 baud: the transfer ends at once
// with the device and the rate it got, not as a link of garbage.
TEST_F(IdentifyTest, AnAdapterThatCannotMakeTheRateSaysTheRateItGot) {
  pc::host::SetSerialRateFilterForTests(RoundsTo7500);
  transfer = TransferState{};
  pc::testing::PushText(" ");  // answers the result message
  uint64_t start = pc::MachineMs();
  ReadFromDevice();
  uint64_t took = pc::MachineMs() - start;
  pc::host::SetSerialRateFilterForTests(nullptr);
  EXPECT_EQ(transfer.result, kTransferPortUnusable);
  EXPECT_LT(took, 100u);
  std::string shown = testing::NoticeText();
  std::string flat;
  for (char c : shown) flat += c == '\n' ? "" : std::string(1, c);
  for (std::string part : {"COM1=", "cannot make 7200 baud", "it runs at 7500 baud"})
    EXPECT_NE(flat.find(part), std::string::npos) << part << " in\n" << shown;
  EXPECT_TRUE(device.Heard().empty()) << "nothing sent";
}

}  // namespace
}  // namespace kaltune
