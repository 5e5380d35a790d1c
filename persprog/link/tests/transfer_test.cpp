// The box protocol frame by frame, against a scripted box on a real
// pseudo-terminal.
#include "persprog/link/transfer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <atomic>
#include <cctype>
#include <functional>
#include <mutex>
#include <thread>
#include <vector>

#include "pc/bios_serial.h"
#include "pc/clock.h"
#include "pc/machine.h"
#include "pc/testing/headless_harness.h"
#include "persprog/link/serial_port.h"
#include "persprog/personality/image.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/settings.h"

namespace persprog {
namespace {

namespace pt = pc::testing;
using Frame = std::vector<uint8_t>;

// Plays the box: collects 8-byte frames and answers each with what the
// test's rule returns.
class ScriptedBox {
 public:
  std::function<Frame(const Frame&)> answer;

  bool Open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    slavePath_ = ptsname(master_);
    // Hold the slave so the master never sees a hang-up between opens.
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    struct termios tio {};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  void Close() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
  }

  const std::string& SlavePath() const { return slavePath_; }

  std::vector<Frame> Frames() {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
  }

 private:
  void Serve() {
    Frame partial;
    while (!stop_) {
      struct pollfd pfd {master_, POLLIN, 0};
      if (poll(&pfd, 1, 10) <= 0) continue;
      uint8_t buffer[64];
      ssize_t n = read(master_, buffer, sizeof buffer);
      for (ssize_t i = 0; i < n; ++i) {
        partial.push_back(buffer[i]);
        if (partial.size() < 8) continue;
        Frame reply = answer ? answer(partial) : Frame{};
        {
          std::lock_guard<std::mutex> guard(lock_);
          frames_.push_back(partial);
        }
        partial.clear();
        if (!reply.empty() && write(master_, reply.data(), reply.size()) < 0) return;
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Frame> frames_;
};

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

}  // namespace
}  // namespace persprog
