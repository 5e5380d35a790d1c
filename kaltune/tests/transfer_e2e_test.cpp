// F6 and F5 as a user meets them: kaltune in a real terminal (tmux) on
// COM1, a pseudo-terminal linked to devsim. The memory file devsim keeps is
// compared byte for byte; the serial trace gives the wire time of a paced
// transfer, /proc the program's processor time while it waits.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "kaltune/data/band_table.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "pc/clock.h"
#include "pc/testing/child_process.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/pty_peer.h"
#include "pc/testing/tmux_session.h"

namespace kaltune {
namespace {

namespace fs = std::filesystem;
namespace pt = pc::testing;
using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

std::string BinDir() {
  const char* dir = getenv("BIN_DIR");
  return dir ? dir : ".";
}

Bytes ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

void WriteFile(const std::string& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

using kaltune::testing::FirstLine;

struct Texts {
  std::string title, read, written, noAnswer, tooBig512;
};

// Texts of the build's message file, and a memory as a 2.31A device holds
// an image of sets and channels on 156 MHz and up: frequencies packed in
// the device's coding, today's date, the check word in the memory's order.
bool Prepare(int channels, uint16_t memoryBytes, Texts* texts, Bytes* memory) {
  pt::StartHeadless();
  pc::UseRealClock();  // today's date, as the program will stamp it
  int count = kMessageIndexSize;
  bool loaded = LoadMessages(BinDir() + "/KALTUNE.MSG", &count) == kMessagesLoaded;
  if (loaded) {
    *texts = {FirstLine(10), FirstLine(133), FirstLine(134), FirstLine(141), FirstLine(144)};
    imageState = ImageState{};
    imageState.layout = ImageLayout{28, 18, 14};
    bandTable = BandTable{};
    LoadBandTable();
    ResetBandState();
    NewImage();
    auto& image = imageState.image;
    for (int i = 28; i < 46; ++i) image[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 5);  // the one set
    image[kHdrSetCount] = 1;
    image[kHdrChannelCount] = static_cast<uint8_t>(channels);
    for (int c = 0; c < channels; ++c) {
      uint8_t* record = &image[static_cast<size_t>(ChannelOffset(c))];
      for (int i = 0; i < 14; ++i) record[i] = static_cast<uint8_t>(c * 3 + i);
      record[0] = 0;
      imageState.frequencies[static_cast<size_t>(c)] = {{156000000 + c * 12500, 160000000 + c * 25000}};
    }
    firmwareFlag = true;
    SelectBand(1);
    loaded = PackFrequencies(DeviceCoding()) == 0;
    StampDate();
    ComputeCheckWord(true, memoryBytes > 2000);
    memory->assign(image.begin(), image.begin() + std::min(ImageLength() + 2, int{memoryBytes}));
    memory->resize(memoryBytes, 0);
  }
  CloseMessages();
  pt::StopHeadless();
  return loaded;
}

// Bytes on the wire between two moments of a serial trace, both ways, and
// the time from the first to the last of them (seconds of the day).
struct WireSpan {
  long bytes = 0;
  double first = -1, last = -1;
};

WireSpan TraceSpan(const std::string& trace, double from, double to) {
  WireSpan span;
  std::istringstream lines(trace);
  std::string line;
  while (std::getline(lines, line)) {
    int h = 0, m = 0;
    double s = 0;
    char port[8] = {}, dir[8] = {};
    int used = 0;
    if (sscanf(line.c_str(), "%d:%d:%lf %7s %7s%n", &h, &m, &s, port, dir, &used) < 5) continue;
    if (std::string(dir) != "TX" && std::string(dir) != "RX") continue;
    double t = h * 3600 + m * 60 + s;
    if (t < from || t > to) continue;
    std::istringstream rest(line.substr(static_cast<size_t>(used)));
    std::string hex;
    while (rest >> hex) ++span.bytes;
    if (span.first < 0) span.first = t;
    span.last = t;
  }
  return span;
}

// The time devsim's actions took by its log ("action 60h block 3 done,
// took 812 us"): all of them, or those of one control value.
double ActionSeconds(const std::string& log, int value) {
  double seconds = 0;
  std::istringstream lines(log);
  std::string line;
  while (std::getline(lines, line)) {
    unsigned v = 0, block = 0;
    unsigned long long us = 0;
    if (sscanf(line.c_str(), "action %xh block %u done, took %llu us", &v, &block, &us) != 3) continue;
    if (value < 0 || static_cast<int>(v) == value) seconds += us / 1e6;
  }
  return seconds;
}

double SecondsOfDay() {
  auto now = std::chrono::system_clock::now();
  time_t t = std::chrono::system_clock::to_time_t(now);
  std::tm tm{};
  localtime_r(&t, &tm);
  double frac = std::chrono::duration<double>(now.time_since_epoch()).count();
  frac -= static_cast<double>(static_cast<long long>(frac));
  return tm.tm_hour * 3600 + tm.tm_min * 60 + tm.tm_sec + frac;
}

// The bar is 1.05 (measured 1.03-1.04 alone, see decisions); the test
// allows a loaded machine room, and still fails a transfer that waits a
// poll interval per byte (well above 2).
#if defined(__SANITIZE_ADDRESS__)
constexpr double kRatioAllowed = 1.5;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr double kRatioAllowed = 1.5;
#else
constexpr double kRatioAllowed = 1.25;
#endif
#else
constexpr double kRatioAllowed = 1.25;
#endif
// A core's share while waiting on a silent device: the bar is 5 % (measured
// at most 1 %), but a second of clock ticks counted at 100 Hz is too coarse
// to hold that on a loaded machine; a program that spins takes the whole
// core.
constexpr double kWaitingCpuAllowed = 0.25;

class TransferE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(BinDir() + "/kaltune"));
    ASSERT_TRUE(fs::exists(BinDir() + "/devsim"));
    char dir[] = "/tmp/kaltune-transfer-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    memory_ = dir_ + "/radio.bin";
  }
  void TearDown() override {
    pt::StopTmux(&session_);
    StopDevsim();
    if (!dir_.empty() && !HasFailure()) fs::remove_all(dir_);
  }

  void StartDevsim(std::vector<std::string> extra) {
    pt::ChildOptions options;
    options.command = {BinDir() + "/devsim", "--link", dir_ + "/COM1", "--memory", memory_};
    options.command.insert(options.command.end(), extra.begin(), extra.end());
    options.logPath = dir_ + "/devsim.log";
    std::string error;
    pt::StartLogged(options, dir_ + "/COM1", 5000, &devsim_, &error);
    ASSERT_TRUE(fs::exists(dir_ + "/COM1"));
  }
  void StopDevsim() { pt::StopChild(&devsim_); }

  void StartProgram() {
    pt::TmuxOptions options;
    options.command = {"/bin/sh", "-c", "exec \"$0\" 2>>\"$1\"", BinDir() + "/kaltune", dir_ + "/stderr.txt"};
    options.workDir = dir_;
    options.environment = {"COM1=" + dir_ + "/COM1", "SERIAL_TRACE=" + dir_ + "/trace.txt"};
    std::string error;
    ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
    ASSERT_TRUE(WaitFor(texts_.title)) << Screen();
  }
  bool WaitFor(const std::string& text, unsigned ms = 5000) { return pt::TmuxWaitForText(session_, text, ms); }
  std::string Screen() { return pt::TmuxCapture(session_); }
  void Keys(std::vector<std::string> keys) { ASSERT_TRUE(pt::TmuxSendKeys(session_, keys)); }
  // Waits until the result message is gone again.
  bool WaitGone(const std::string& text, unsigned ms = 3000) {
    for (unsigned waited = 0; waited < ms; waited += 20) {
      if (Screen().find(text) == std::string::npos) return true;
      usleep(20000);
    }
    return false;
  }
  std::string Log() { return std::string(reinterpret_cast<const char*>(ReadFile(dir_ + "/devsim.log").data()), ReadFile(dir_ + "/devsim.log").size()); }

  std::string dir_, memory_;
  pt::Child devsim_;
  pt::TmuxSession session_;
  Texts texts_;
};

// Two blocks from a 2048-byte memory (so the check word lies low byte
// first), the progress at 50% and 100%, and the image written back: the
// memory file comes back byte for byte.
TEST_F(TransferE2e, F6ReadsTheImageAndF5WritesItBackByteForByte) {
  Bytes memory;
  ASSERT_TRUE(Prepare(1, 2048, &texts_, &memory));
  int length = 28 + 18 + 14;
  uint16_t crc = CheckWordOf(memory.data(), length, ImageLayout{28, 18, 14});
  ASSERT_EQ(memory[static_cast<size_t>(length)], crc & 0xFF);
  WriteFile(memory_, memory);
  // Paced, and each action busy for 16 status reads, so the progress can be
  // seen.
  StartDevsim({"--size", "2048", "--ident", "BENCH UNIT", "--pace", "--busy-polls", "16"});
  StartProgram();

  Keys({"F6"});
  EXPECT_TRUE(WaitFor(" 50%", 8000)) << Screen();
  EXPECT_TRUE(WaitFor("100%", 8000)) << Screen();
  EXPECT_TRUE(WaitFor(texts_.read, 8000)) << Screen();
  EXPECT_TRUE(WaitFor("BENCH UNIT", 100)) << Screen();
  EXPECT_TRUE(WaitFor("2.31A", 100)) << Screen();
  Keys({"Space"});
  ASSERT_TRUE(WaitGone(texts_.read)) << Screen();

  WriteFile(memory_, Bytes(2048, 0));  // devsim writes its own copy back whole
  Keys({"F5"});
  EXPECT_TRUE(WaitFor(" 50%", 8000)) << Screen();
  EXPECT_TRUE(WaitFor(texts_.written, 8000)) << Screen();
  Keys({"Escape"});
  ASSERT_TRUE(WaitGone(texts_.written)) << Screen();
  EXPECT_EQ(ReadFile(memory_), memory);

  Keys({"M-x"});
  int status = -1;
  EXPECT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000)) << Screen();
  EXPECT_EQ(status, 0);
}

TEST_F(TransferE2e, AnImageTooLargeForTheMemoryIsRefusedWithMessage144) {
  Bytes memory;
  ASSERT_TRUE(Prepare(34, 512, &texts_, &memory));  // 522 bytes: the read stops at 512
  WriteFile(memory_, memory);
  StartDevsim({"--size", "512"});
  StartProgram();
  Keys({"F6"});
  ASSERT_TRUE(WaitFor(texts_.read, 8000)) << Screen();
  Keys({"Space"});
  ASSERT_TRUE(WaitGone(texts_.read)) << Screen();
  Keys({"F5"});
  EXPECT_TRUE(WaitFor(texts_.tooBig512, 8000)) << Screen();
  Keys({"Space"});
  EXPECT_TRUE(WaitGone(texts_.tooBig512)) << Screen();
  EXPECT_EQ(ReadFile(memory_), memory) << "nothing written";
  EXPECT_EQ(Log().find("write space 2 address 2"), std::string::npos) << Log();
}

// A silent device: message 141 after the three attempts, and the program
// waits on the line without spinning.
TEST_F(TransferE2e, ASilentDeviceIsReportedWithinSeconds) {
  Bytes memory;
  ASSERT_TRUE(Prepare(1, 128, &texts_, &memory));
  StartDevsim({"--silent"});
  StartProgram();
  int pid = pt::TmuxProgramPid(session_);
  ASSERT_GT(pid, 0);
  unsigned long cpuBefore = pt::CpuTicks(pid);
  auto start = Clock::now();
  Keys({"F6"});
  ASSERT_TRUE(WaitFor(texts_.noAnswer, 10000)) << Screen();
  double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  double cpu = (pt::CpuTicks(pid) - cpuBefore) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
  printf("silent device reported after %.2f s, program at %.1f %% of a core meanwhile\n", seconds, cpu * 100);
  EXPECT_LT(cpu, kWaitingCpuAllowed);
  Keys({"Escape"});
  EXPECT_TRUE(WaitGone(texts_.noAnswer)) << Screen();
}

// An adapter pulled in the middle of F5: the write ends as the link
// failure it is (message 141) within the link's time-outs, without
// spinning; the image stays in memory, and once the adapter is back under
// the same name the next F5 opens it afresh and writes it whole.
TEST_F(TransferE2e, AnAdapterPulledDuringAWriteIsALinkFailureAndTheNextTryWrites) {
  Bytes memory;
  ASSERT_TRUE(Prepare(142, 2048, &texts_, &memory));
  WriteFile(memory_, memory);
  StartDevsim({"--size", "2048"});
  StartProgram();
  int pid = pt::TmuxProgramPid(session_);
  ASSERT_GT(pid, 0);
  Keys({"F6"});
  ASSERT_TRUE(WaitFor(texts_.read, 10000)) << Screen();
  Keys({"Space"});
  ASSERT_TRUE(WaitGone(texts_.read)) << Screen();

  StopDevsim();
  WriteFile(memory_, Bytes(2048, 0));
  StartDevsim({"--size", "2048", "--pace"});
  Keys({"F5"});
  std::this_thread::sleep_for(std::chrono::milliseconds(1500));
  StopDevsim();  // pulled: the program's side of the line hangs up
  unsigned long cpuBefore = pt::CpuTicks(pid);
  auto pulled = Clock::now();
  ASSERT_TRUE(WaitFor(texts_.noAnswer, 20000)) << Screen();
  double seconds = std::chrono::duration<double>(Clock::now() - pulled).count();
  double cpu = (pt::CpuTicks(pid) - cpuBefore) / static_cast<double>(sysconf(_SC_CLK_TCK)) / seconds;
  printf("pulled during F5: link failure after %.2f s, program at %.1f %% of a core meanwhile\n", seconds, cpu * 100);
  EXPECT_LT(seconds, 10.0);
  EXPECT_LT(cpu, kWaitingCpuAllowed);
  EXPECT_NE(ReadFile(memory_), memory) << "the write was cut short";
  std::string trace(reinterpret_cast<const char*>(ReadFile(dir_ + "/trace.txt").data()),
                    ReadFile(dir_ + "/trace.txt").size());
  EXPECT_NE(trace.find("COM1 hung up"), std::string::npos) << trace.substr(trace.size() > 2000 ? trace.size() - 2000 : 0);
  Keys({"Space"});
  ASSERT_TRUE(WaitGone(texts_.noAnswer)) << Screen();

  StartDevsim({"--size", "2048"});  // back, under the same name
  Keys({"F5"});
  ASSERT_TRUE(WaitFor(texts_.written, 15000)) << Screen();
  Keys({"Space"});
  EXPECT_EQ(ReadFile(memory_), memory);
}

// A far end faster than any line, as a pseudo-terminal or a broken adapter
// can be: it sends as fast as the program takes bytes and reads whatever
// the program sends.
struct FloodPeer {
  pt::Pty pty;
  std::atomic<bool> stop{false};
  std::thread thread;
  bool Start() {
    if (!pt::OpenPty(&pty)) return false;
    // A write that waits for room would hold the thread past stop.
    fcntl(pty.master, F_SETFL, fcntl(pty.master, F_GETFL) | O_NONBLOCK);
    thread = std::thread([this] {
      uint8_t chunk[4096], sink[4096];
      for (size_t i = 0; i < sizeof chunk; ++i) chunk[i] = static_cast<uint8_t>(i * 7);
      while (!stop) {
        pollfd p{pty.master, POLLIN | POLLOUT, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        if ((p.revents & POLLIN) && read(pty.master, sink, sizeof sink) < 0) return;
        if ((p.revents & POLLOUT) && write(pty.master, chunk, sizeof chunk) < 0 && errno != EAGAIN) return;
      }
    });
    return true;
  }
  ~FloodPeer() {
    stop = true;
    if (thread.joinable()) thread.join();
    pt::ClosePty(&pty);
  }
};

// Under an unpaced flood the UART model takes bytes at the line's rate, so
// a read that runs into it and the main screen after it cost what a line
// at 7200 baud costs, not a core (93.9 % and 98.1 % before).
TEST_F(TransferE2e, AnUnpacedFloodCostsWhatALineCosts) {
  Bytes memory;
  ASSERT_TRUE(Prepare(1, 128, &texts_, &memory));
  FloodPeer flood;
  ASSERT_TRUE(flood.Start());
  fs::create_symlink(flood.pty.slave, dir_ + "/COM1");
  StartProgram();
  int pid = pt::TmuxProgramPid(session_);
  ASSERT_GT(pid, 0);
  auto cpuOver = [&](double seconds) {
    unsigned long before = pt::CpuTicks(pid);
    auto start = Clock::now();
    std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    double took = std::chrono::duration<double>(Clock::now() - start).count();
    return (pt::CpuTicks(pid) - before) / static_cast<double>(sysconf(_SC_CLK_TCK)) / took;
  };
  Keys({"F6"});
  double transfer = cpuOver(2.0);
  Keys({"Space"});  // the result message, once the read has given up
  std::this_thread::sleep_for(std::chrono::milliseconds(500));
  double mainScreen = cpuOver(2.0);
  printf("under a flood: %.1f %% of a core during F6, %.1f %% at the main screen\n", transfer * 100,
         mainScreen * 100);
  EXPECT_LT(transfer, kWaitingCpuAllowed);
  EXPECT_LT(mainScreen, kWaitingCpuAllowed);
}

// With devsim pacing at 7200 baud, a read and a write of a 2048-byte
// memory take little more than the wire time of every byte both ways plus
// devsim's own action time (it saves the memory file after every block
// write), which devsim's log gives. Once more behind a USB adapter that
// holds each reply by its latency timer (16 ms, or until 62 bytes): every
// acknowledgement waits for it, yet both transfers complete without a
// time-out (no resynchronising break in the trace).
class PacedTransferE2e : public TransferE2e, public ::testing::WithParamInterface<unsigned> {};

TEST_P(PacedTransferE2e, PacedTransfersOfA2048ByteMemoryTakeTheirWireTime) {
  const unsigned holdMs = GetParam();
  Bytes memory;
  ASSERT_TRUE(Prepare(142, 2048, &texts_, &memory));  // 2036 bytes: 64 blocks
  WriteFile(memory_, memory);
  StartDevsim({"--size", "2048", "--pace", "--hold-ms", std::to_string(holdMs)});
  StartProgram();
  int pid = pt::TmuxProgramPid(session_);

  double readFrom = SecondsOfDay();
  unsigned long cpuBefore = pt::CpuTicks(pid);
  Keys({"F6"});
  ASSERT_TRUE(WaitFor(texts_.read, 30000)) << Screen();
  double readTo = SecondsOfDay();
  Keys({"Space"});
  ASSERT_TRUE(WaitGone(texts_.read)) << Screen();
  double writeFrom = SecondsOfDay();
  Keys({"F5"});
  ASSERT_TRUE(WaitFor(texts_.written, 30000)) << Screen();
  double writeTo = SecondsOfDay();
  unsigned long cpuTicks = pt::CpuTicks(pid) - cpuBefore;
  Keys({"Space"});
  EXPECT_EQ(ReadFile(memory_), memory);

  std::string trace(reinterpret_cast<const char*>(ReadFile(dir_ + "/trace.txt").data()),
                    ReadFile(dir_ + "/trace.txt").size());
  WireSpan read = TraceSpan(trace, readFrom, readTo);
  WireSpan write = TraceSpan(trace, writeFrom, writeTo);
  const double charSeconds = 10.0 / 7200;
  double readWire = read.bytes * charSeconds, writeWire = write.bytes * charSeconds;
  double readTook = read.last - read.first + charSeconds, writeTook = write.last - write.first + charSeconds;
  double cpu = cpuTicks / static_cast<double>(sysconf(_SC_CLK_TCK)) / (writeTo - readFrom);
  double readActions = ActionSeconds(Log(), -1) - ActionSeconds(Log(), 0x60);
  double writeActions = ActionSeconds(Log(), 0x60);
  printf("replies held %u ms: read: %ld bytes, wire %.3f s, devsim's actions %.3f s, took %.3f s (%.3f x); "
         "write: %ld bytes, wire %.3f s, devsim's actions %.3f s, took %.3f s (%.3f x); program at %.1f %% of a core\n",
         holdMs, read.bytes, readWire, readActions, readTook, readTook / (readWire + readActions), write.bytes,
         writeWire, writeActions, writeTook, writeTook / (writeWire + writeActions), cpu * 100);
  EXPECT_GT(read.bytes, 64 * 54);
  EXPECT_EQ(trace.find("break on"), std::string::npos) << "a time-out made the link resynchronise";
  if (holdMs == 0) {
    // The bar is 1.05 on a quiet machine (about 1.03 measured); a whole
    // suite running beside it leaves some room, a sanitizer build more.
    EXPECT_LE(readTook / (readWire + readActions), kRatioAllowed);
    EXPECT_LE(writeTook / (writeWire + writeActions), kRatioAllowed);
  } else {
    // About 330 replies a transfer, each held at most holdMs.
    double held = 330 * holdMs / 1000.0;
    EXPECT_LE(readTook, kRatioAllowed * (readWire + readActions) + held);
    EXPECT_LE(writeTook, kRatioAllowed * (writeWire + writeActions) + held);
  }
}

INSTANTIATE_TEST_SUITE_P(Replies, PacedTransferE2e, ::testing::Values(0u, 16u),
                         [](const ::testing::TestParamInfo<unsigned>& info) {
                           return info.param == 0 ? std::string("AtOnce") : "HeldLikeAnAdapter";
                         });

}  // namespace
}  // namespace kaltune
