// The box protocol frame by frame, against a scripted box on a real
// pseudo-terminal.
#include "persprog/link/transfer.h"

#include <stdlib.h>

#include <gtest/gtest.h>

#include <cctype>
#include <chrono>
#include <thread>
#include <vector>

#include "pc/bios_serial.h"
#include "pc/clock.h"
#include "pc/crt.h"
#include "pc/machine.h"
#include "pc/uart8250.h"
#include "pc/testing/headless_harness.h"
#include "persprog/link/serial_port.h"
#include "persprog/link/tests/scripted_box.h"
#include "persprog/personality/image.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace persprog {
namespace {

namespace pt = pc::testing;
using persprog::testing::Bytes;
using persprog::testing::ScriptedBox;
using Frame = Bytes;

Frame Etx(const Frame&) { return {ETX}; }

Frame Image(const Frame& frame) {
  if (frame[0] > 1) return {ETX};
  Frame image(128);
  for (int i = 0; i < 128; ++i) image[i] = static_cast<uint8_t>(i + frame[0]);
  return image;
}

class TransferTest : public ::testing::Test {
 protected:
  ScriptedBox box;

  void SetUp() override {
    ASSERT_TRUE(box.Open());
    setenv("COM1", box.SlavePath().c_str(), 1);
    pt::StartHeadless();
    StartScreenKit();
    StartSerialUnit();
    ResetImage();
    portIndex = 0;
    eepromType = '1';
    abortFlag = linkFailed = false;
    pc::BiosSerialInit(0, static_cast<uint8_t>(kDefaultLineSettings));
  }

  void TearDown() override {
    pt::StopHeadless();
    box.Close();
    unsetenv("COM1");
  }
};

TEST_F(TransferTest, ReadSendsTheReadFrameOfTheSelectorAndEndsAtByte128) {
  for (char type : {'1', '2'}) {
    box.answer = Image;
    eepromType = type;
    uint64_t start = pc::MachineMs();
    ReadImage();
    EXPECT_FALSE(abortFlag);
    EXPECT_LT(pc::MachineMs() - start, 1000u);  // no waiting for a time-out
    uint8_t e = type == '2' ? 1 : 0;
    ASSERT_FALSE(box.Frames().empty());
    EXPECT_EQ(box.Frames().back(), (Frame{e, 0, 3, 3, 3, 3, 3, 3}));
    EXPECT_EQ(RawImage[0], e);
    EXPECT_EQ(RawImage[127], static_cast<uint8_t>(127 + e));
  }
}

TEST_F(TransferTest, WriteSendsExactlyWhatChanged) {
  struct Case {
    const char* name;
    std::vector<int> changed;  // 0 = the option block
    char eeprom;
    std::vector<Frame> frames;
  } cases[] = {
      {"channel 5", {5}, '1', {{2, 5, 24, 25, 26, 27, 28, 29}, {6, 0x32, 0x64, 0x65, 0, 0, 0, 0}}},
      {"channel 5 on eeprom 2", {5}, '2', {{3, 5, 24, 25, 26, 27, 28, 29}, {7, 0x32, 0x64, 0x65, 0, 0, 0, 0}}},
      {"one pair", {3, 4}, '1',
       {{2, 3, 12, 13, 14, 15, 16, 17}, {6, 0x31, 0x62, 0x63, 0, 0, 0, 0},
        {2, 4, 18, 19, 20, 21, 22, 23}, {6, 0x31, 0x62, 0x63, 0, 0, 0, 0}}},
      {"the first and the last pair", {1, 16}, '1',
       {{2, 1, 0, 1, 2, 3, 4, 5}, {6, 0x30, 0x60, 0x61, 0, 0, 0, 0},
        {2, 16, 90, 91, 92, 93, 94, 95}, {6, 0x37, 0x6E, 0x6F, 0, 0, 0, 0}}},
      {"options", {0}, '1',
       {{6, 0x38, 0x70, 0x71, 0, 0, 0, 0}, {6, 0x39, 0x72, 0x73, 0, 0, 0, 0}, {6, 0x3A, 0x74, 0x75, 0, 0, 0, 0},
        {6, 0x3B, 0x76, 0x77, 0, 0, 0, 0}, {6, 0x3C, 0x78, 0x79, 0, 0, 0, 0}, {6, 0x3D, 0x7A, 0x7B, 0, 0, 0, 0},
        {6, 0x3E, 0x7C, 0x7D, 0, 0, 0, 0}, {6, 0x3F, 0x7E, 0x7F, 0, 0, 0, 0}}},
  };
  for (const Case& c : cases) {
    box.answer = Etx;
    size_t before = box.Frames().size();
    for (int i = 0; i < kEepromSize; ++i) RawImage[i] = static_cast<uint8_t>(i);
    channelChanged.fill(false);
    for (int ch : c.changed) channelChanged[ch] = true;
    eepromType = c.eeprom;
    abortFlag = false;
    WriteImage();
    EXPECT_FALSE(abortFlag) << c.name;
    std::vector<Frame> frames = box.Frames();
    std::vector<Frame> sent(frames.begin() + static_cast<long>(before), frames.end());
    EXPECT_EQ(sent, c.frames) << c.name;
  }
  // The flags are read, never cleared.
  EXPECT_TRUE(channelChanged[0]);
}

TEST_F(TransferTest, WrongAnswerFailsTheFirstWriteFrame) {
  box.answer = [](const Frame&) { return Frame{0x15}; };
  channelChanged.fill(false);
  channelChanged[2] = channelChanged[9] = true;
  pt::PushKey("Enter");  // the failure window's key
  WriteImage();
  EXPECT_TRUE(abortFlag);
  EXPECT_TRUE(linkFailed);
  EXPECT_EQ(box.Frames().size(), 1u);
  EXPECT_FALSE(pt::KeysExhausted());
}

TEST_F(TransferTest, BytesOtherThanEtxDuringTheWaitAreSkipped) {
  box.answer = [](const Frame&) { return Frame{0x15, 0x00, 0x7F, ETX}; };
  channelChanged.fill(false);
  channelChanged[0] = channelChanged[7] = true;
  WriteImage();
  EXPECT_FALSE(abortFlag);
  EXPECT_FALSE(linkFailed);
  EXPECT_EQ(box.Frames().size(), 2u + 8u);
}

// What the write leaves on the screen: the mark beside each channel sent,
// the last ETX message on row 23 and the line status on row 25.
TEST_F(TransferTest, WriteShowsItsProgress) {
  box.answer = Etx;
  channelChanged.fill(false);
  channelChanged[5] = channelChanged[16] = true;
  WriteImage();
  ASSERT_FALSE(abortFlag);
  for (int c = 1; c <= kChannelCount; ++c)
    EXPECT_EQ(pt::CharAt(c + 4, 9), c == 5 || c == 16 ? '*' : ' ') << "channel " << c;
  std::string row23 = pt::ScreenRow(23);
  const std::string chk = " Receiving ETX Chk tim= ";
  ASSERT_EQ(row23.substr(0, chk.size()), chk) << pt::ScreenDump();
  EXPECT_TRUE(isdigit(static_cast<unsigned char>(row23[chk.size()]))) << row23;
  // Transmitter and holding register empty: 60h in the high byte.
  EXPECT_EQ(pt::ScreenRow(25), "24576" + std::string(75, ' '));

  channelChanged.fill(false);
  channelChanged[0] = true;
  WriteImage();
  ASSERT_FALSE(abortFlag);
  EXPECT_EQ(pt::ScreenRow(23), " Receiving ETX, J=63" + std::string(60, ' '));
}

TEST_F(TransferTest, DataReadyStaysUntilTheByteIsRead) {
  EXPECT_FALSE(UartDataReady(0));
  box.answer = [](const Frame&) { return Frame{0x42}; };
  const uint8_t frame[8] = {9, 9, 9, 9, 9, 9, 9, 9};
  for (uint8_t b : frame) ASSERT_TRUE(UartWriteByte(0, b));
  uint64_t deadline = pc::MachineMs() + 2000;
  while (!UartDataReady(0) && pc::MachineMs() < deadline) {
  }
  ASSERT_TRUE(UartDataReady(0));
  EXPECT_TRUE(UartDataReady(0));
  EXPECT_EQ(UartReadByte(0), 0x42);
  EXPECT_FALSE(UartDataReady(0));
}

TEST_F(TransferTest, ShortReadShowsTheDumpAndTheFailureWindow) {
  box.answer = [](const Frame&) { return Frame(100, 'A'); };
  // Look at the screen while the failure window waits for its key.
  uint64_t start = pc::MachineMs();
  ReadImage();  // the empty script answers the window's key with Esc
  EXPECT_TRUE(pt::KeysExhausted());
  EXPECT_TRUE(abortFlag);
  EXPECT_TRUE(linkFailed);
  uint64_t took = pc::MachineMs() - start;
  EXPECT_GE(took, kDataTimeoutMs);
  EXPECT_LT(took, 5000u);
  // The dump stays under the closed window's area: row 4 begins with the
  // 100 bytes that came, the rest as they were before (erased image: 0).
  EXPECT_EQ(pt::ScreenRow(4).substr(0, 80), std::string(80, 'A'));
  EXPECT_EQ(pt::ScreenRow(5).substr(0, 20), std::string(20, 'A'));
  EXPECT_EQ(pt::CharAt(5, 21), 0);
  // The count of bytes that came, at the start of row 23.
  EXPECT_EQ(pt::ScreenRow(23).substr(0, 4), "100 ");
}

// A line that echoes every byte in front of a box that works: the echo
// is neither taken into the image nor taken for an acknowledgement.
TEST_F(TransferTest, EchoingLineInFrontOfAWorkingBox) {
  for (char type : {'1', '2'}) {
    box.echo = true;
    box.answer = Image;
    eepromType = type;
    abortFlag = linkFailed = false;
    ReadImage();
    ASSERT_FALSE(abortFlag) << type;
    uint8_t e = type == '2' ? 1 : 0;
    for (int i = 0; i < kEepromSize; ++i) ASSERT_EQ(RawImage[i], static_cast<uint8_t>(i + e)) << type << " byte " << i;
    channelChanged.fill(false);
    channelChanged[3] = true;  // its frame carries 03h in byte 1
    WriteImage();
    EXPECT_FALSE(linkFailed) << type;
  }
}

// The line as it is left when the box stops answering: whatever it sends
// must not pass for an acknowledgement.
TEST_F(TransferTest, EchoAloneAcknowledgesNothing) {
  for (char type : {'1', '2'}) {
    box.echo = true;
    box.answer = nullptr;
    eepromType = type;
    channelChanged.fill(false);
    channelChanged[3] = true;
    abortFlag = linkFailed = false;
    size_t before = box.Frames().size();
    pt::PushKey("Enter");  // the failure window
    WriteImage();
    EXPECT_TRUE(linkFailed) << type;
    EXPECT_EQ(box.Frames().size() - before, 1u) << type;  // nothing after the failed frame
  }
}

// A flood ends the wait for ETX by its count of bytes, before the time-out
// and whatever the clock does while bytes keep coming.
TEST_F(TransferTest, FastFloodFailsTheFirstWriteFrameAtOnce) {
  box.floodChunk = 1024;
  box.flood = true;
  channelChanged.fill(false);
  channelChanged[1] = channelChanged[2] = true;
  pt::PushKey("Enter");  // the failure window
  uint64_t start = pc::MachineMs();
  WriteImage();
  uint64_t took = pc::MachineMs() - start;
  box.flood = false;
  EXPECT_TRUE(linkFailed);
  EXPECT_LT(took, kEtxTimeoutMs);
  // The box may still be catching up with its input.
  auto deadline = testing::Clock::now() + std::chrono::seconds(5);
  while (box.Frames().empty() && testing::Clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  EXPECT_EQ(box.Frames().size(), 1u);
}

TEST_F(TransferTest, ReadTimeLimitFollowsTheLine) {
  struct Case {
    uint8_t lineSettings;
    unsigned ms;  // 2 s for the box to start, three times 136 characters on the wire
  } cases[] = {
      {0x8F, 2000 + 3 * 1360},  // 1200 baud, 8 data bits, odd parity, 2 stop bits: 12 bits
      {0xE3, 2000 + 3 * 142},   // 9600 baud, 8-N-1: 10 bits, 141.7 ms
      {0x5A, 2000 + 3 * 4534},  // 300 baud, 7-E-1: 10 bits, 4533.3 ms
  };
  for (const Case& c : cases) EXPECT_EQ(ReadTimeLimitMs(c.lineSettings), c.ms) << int(c.lineSettings);
}

// A box that sends a byte just often enough never to run into the silence
// limit is stopped by the bound on the whole read.
TEST_F(TransferTest, TricklingBoxIsStoppedByTheReadLimit) {
  constexpr uint8_t k9600 = 0xE3;
  setupRecord.bytes[kSetupLineSettings] = k9600;
  pc::BiosSerialInit(0, k9600);
  box.trickleMs = 300;
  box.answer = Image;
  uint64_t start = pc::MachineMs();
  ReadImage();
  uint64_t took = pc::MachineMs() - start;
  EXPECT_TRUE(linkFailed);
  EXPECT_GE(took, ReadTimeLimitMs(k9600));
  EXPECT_LT(took, ReadTimeLimitMs(k9600) + kDataTimeoutMs);
  EXPECT_LT(std::stoi(pt::ScreenRow(23)), 64) << pt::ScreenRow(23);  // the count of bytes that came
}

TEST_F(TransferTest, EscEndsAReadAsALinkFailure) {
  box.trickleMs = 300;
  box.answer = Image;
  pt::PushKey("Esc");
  pt::PushKey("x");  // the failure window
  uint64_t start = pc::MachineMs();
  ReadImage();
  EXPECT_TRUE(abortFlag);
  EXPECT_TRUE(linkFailed);
  EXPECT_LT(pc::MachineMs() - start, kDataTimeoutMs);
  EXPECT_FALSE(pt::KeysExhausted());  // Esc ended the read, x closed the window
}

// Keys typed during a read are left for what comes after it.
TEST_F(TransferTest, OtherKeysDuringAReadStayForLater) {
  box.trickleMs = 5;
  box.answer = Image;
  pt::PushText("7");
  ReadImage();
  EXPECT_FALSE(linkFailed);
  EXPECT_EQ(pc::crt::ReadKey(), '7');
}

// After each acknowledgement the box gets the settle time before the next
// frame starts, on the real clock.
TEST_F(TransferTest, NextFrameWaitsTheSettleTimeAfterAnAcknowledgement) {
  pc::UseRealClock();
  box.answer = Etx;
  channelChanged.fill(false);
  channelChanged[5] = channelChanged[8] = true;
  WriteImage();
  ASSERT_FALSE(linkFailed);
  std::vector<testing::Clock::time_point> frames = box.FrameTimes();
  std::vector<testing::Clock::time_point> answers = box.AnswerTimes();
  ASSERT_EQ(frames.size(), 4u);
  ASSERT_EQ(answers.size(), 4u);
  for (size_t i = 0; i + 1 < frames.size(); ++i) {
    auto gap = std::chrono::duration_cast<std::chrono::microseconds>(frames[i + 1] - answers[i]);
    EXPECT_GE(gap.count(), kSettleMs * 1000) << "before frame " << i + 2;
  }
}

int SilentBoxReadMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  StartScreenKit();
  pc::BiosSerialInit(0, static_cast<uint8_t>(kDefaultLineSettings));
  ReadImage();
  pc::StopMachine();
  return linkFailed ? 3 : 0;
}

TEST_F(TransferTest, SilentBoxShowsTheFailureWindowUntilAKey) {
  pt::StopHeadless();
  box.answer = nullptr;
  pt::RunProgram(SilentBoxReadMain);
  ASSERT_TRUE(pt::WaitForText(" Serial link not responding..", 10000)) << pt::ScreenDump();
  EXPECT_LT(pc::MachineMs(), 5000u);  // reported within 5 s of machine time
  // The window: double frame centred (70 wide from column 5), row 7.
  EXPECT_EQ(pt::CharAt(7, 5), 0xC9);
  EXPECT_NE(pt::ScreenRow(10).find("Please  check : Set-up menu"), std::string::npos);
  EXPECT_NE(pt::ScreenRow(16).find("    Any key to continue..."), std::string::npos);
  EXPECT_FALSE(pt::CursorVisible());
  pt::PushText("x");
  int code = 0;
  ASSERT_TRUE(pt::WaitExit(&code));
  EXPECT_EQ(code, 3);
}

TEST_F(TransferTest, DeviceThatCannotBeOpenedIsNamedOnRow25) {
  pt::StopHeadless();
  setenv("COM1", "/nonexistent/ttyUSB9", 1);
  pt::StartHeadless();
  StartScreenKit();
  pc::BiosSerialInit(0, static_cast<uint8_t>(kDefaultLineSettings));
  ReadImage();
  EXPECT_TRUE(linkFailed);
  EXPECT_NE(pt::ScreenRow(25).find("/nonexistent/ttyUSB9"), std::string::npos) << pt::ScreenDump();
  EXPECT_TRUE(box.Frames().empty());
}

int MissingDeviceReadMain(int argc, char** argv) {
  std::string error;
  if (!pc::StartMachine(argc, argv, pc::MachineOptions{}, &error)) return 1;
  StartScreenKit();
  pc::crt::GotoXY(1, kStatusRow);
  pc::crt::Write("the status line");
  pc::crt::GotoXY(1, kFileInfoRow);
  pc::crt::Write("the file information line");
  pc::BiosSerialInit(0, static_cast<uint8_t>(kDefaultLineSettings));
  ReadImage();
  pc::crt::ReadKey();  // the test looks at the screen after the window
  pc::StopMachine();
  return linkFailed ? 3 : 0;
}

// The reason a device cannot be opened is longer than a row: it is shown
// whole on the rows above row 25 while the failure window is up, and
// those rows come back after it.
TEST_F(TransferTest, TheWholeReasonADeviceCannotBeOpenedIsShown) {
  pt::StopHeadless();
  std::string path = "/nonexistent/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI";
  setenv("COM1", path.c_str(), 1);
  pt::RunProgram(MissingDeviceReadMain);
  ASSERT_TRUE(pt::WaitForText(" Serial link not responding..", 10000)) << pt::ScreenDump();
  std::string shown;
  for (int row = kStatusRow; row <= kDiagnosticsRow; ++row) {
    std::string text = pt::ScreenRow(row);
    while (!text.empty() && text.back() == ' ') text.pop_back();
    EXPECT_LE(text.size(), 79u) << "row " << row;
    shown += (shown.empty() ? "" : " ") + text;
  }
  std::string reason = pc::SerialState(1).error;  // the program waits: its state stands still
  EXPECT_GT(reason.size(), 160u) << "the case needs a reason of three rows";
  EXPECT_EQ(shown, reason) << pt::ScreenDump();
  pt::PushText("x");
  ASSERT_TRUE(pt::WaitIdle()) << pt::ScreenDump();
  EXPECT_EQ(pt::ScreenRow(kStatusRow).substr(0, 15), "the status line");
  EXPECT_EQ(pt::ScreenRow(kFileInfoRow).substr(0, 25), "the file information line");
  EXPECT_EQ(pt::ScreenRow(kDiagnosticsRow).substr(0, 14), "Serial device ") << "row 25 keeps the reason's start";
  pt::PushText("x");
  int code = 0;
  ASSERT_TRUE(pt::WaitExit(&code));
  EXPECT_EQ(code, 3);
}

TEST(WrapLines, BreaksAtBlanksAndCutsOnlyAWordLongerThanALine) {
  struct Case {
    const char* text;
    size_t width;
    std::vector<std::string> lines;
  } cases[] = {
      {"", 10, {""}},
      {"short", 10, {"short"}},
      {"one two three", 7, {"one two", "three"}},
      {"one two three", 8, {"one two", "three"}},
      {"abcdefghijkl mn", 5, {"abcde", "fghij", "kl mn"}},
      {"  lead  and  trail  ", 6, {"lead", "and", "trail"}},
  };
  for (const Case& c : cases) EXPECT_EQ(WrapLines(c.text, c.width), c.lines) << c.text;
}

}  // namespace
}  // namespace persprog
