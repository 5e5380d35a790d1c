#include "kaltune/print/print_spooler.h"

#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/lpt.h"
#include "pc/testing/temp_dir.h"

namespace kaltune {
namespace {

const char* const kSinkVariables[3] = {"LPT1", "LPT2", "LPT3"};

class SpoolerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pc::testing::EnterTempDir(&dir, "spooler"));
    for (const char* v : kSinkVariables) unsetenv(v);
    pc::ResetPrinters();
    InitPrintSpooler();
  }
  void TearDown() override {
    pc::ResetPrinters();
    for (const char* v : kSinkVariables) unsetenv(v);
    pc::testing::LeaveTempDir(&dir);
  }
  // The printer of LPT<n> writes into the file "lpt<n>.out".
  std::string Attach(int n) {
    std::string path = dir.path + "/lpt" + std::to_string(n) + ".out";
    setenv(kSinkVariables[n - 1], path.c_str(), 1);
    pc::ResetPrinters();
    return path;
  }
  std::string Printed(const std::string& path) {
    std::vector<uint8_t> bytes = pc::testing::ReadFileBytes(path);
    return std::string(bytes.begin(), bytes.end());
  }
  void Drain(int maxSteps = 1 << 22) {
    for (int i = 0; i < maxSteps && SpoolerUnsent() > 0; ++i) SpoolerStep();
  }
  pc::testing::TempDir dir;
};

std::string Pattern(size_t n) {
  std::string text(n, '\0');
  for (size_t i = 0; i < n; ++i) text[i] = static_cast<char>(i * 7 + i / 251);
  return text;
}

// Each port of the configuration reaches its own printer; every byte value
// passes unchanged, once, in order.
TEST_F(SpoolerTest, EveryPortPrintsEveryByteOnce) {
  struct Case {
    uint8_t printerPort;
    int lpt;  // the host printer it reaches
  } cases[] = {{0, 2}, {1, 1}, {2, 3}, {3, 1}};
  std::string all;
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  for (const Case& c : cases) {
    SCOPED_TRACE("printerPort " + std::to_string(c.printerPort));
    std::string path = Attach(c.lpt);
    std::remove(path.c_str());
    InitPrintSpooler();
    ResetSpooler(PrinterPortOf(c.printerPort));
    SpoolText(all);
    SpoolText("end");
    Drain();
    EXPECT_EQ(Printed(path), all + "end");
    unsetenv(kSinkVariables[c.lpt - 1]);
  }
}

TEST_F(SpoolerTest, StatusGoesToPrintingAtTheFirstStepAndBackAfterTheLastByte) {
  std::string path = Attach(1);
  ResetSpooler(0x378);
  EXPECT_EQ(SpoolerStatus(), kSpoolerIdle);
  SpoolText("abc");
  EXPECT_EQ(SpoolerStatus(), kSpoolerIdle) << "only a step notices the text";
  SpoolerStep();
  EXPECT_EQ(SpoolerStatus(), kSpoolerPrinting);
  EXPECT_EQ(Printed(path), "a");
  SpoolerStep();
  SpoolerStep();
  EXPECT_EQ(Printed(path), "abc");
  EXPECT_EQ(SpoolerStatus(), kSpoolerPrinting) << "the last byte went in this step";
  SpoolerStep();
  EXPECT_EQ(SpoolerStatus(), kSpoolerIdle);
  EXPECT_FALSE(SpoolerPrinting());
}

// A report far beyond the 16383 bytes of the DOS ring prints whole.
TEST_F(SpoolerTest, LongTextPrintsWhole) {
  std::string path = Attach(1);
  ResetSpooler(0x378);
  std::string text = Pattern(300000);
  for (size_t at = 0; at < text.size(); at += 1000) SpoolText(std::string_view(text).substr(at, 1000));
  EXPECT_FALSE(SpoolerOverflow());
  EXPECT_EQ(SpoolerUnsent(), text.size());
  Drain();
  EXPECT_EQ(Printed(path), text);
}

TEST_F(SpoolerTest, TextBeyondTheCapacityIsDroppedToTheNextReset) {
  std::string path = Attach(1);
  ResetSpooler(0x378);
  std::string full(kSpoolerCapacity - 1, 'x');
  SpoolText(full);
  SpoolText("y");
  EXPECT_FALSE(SpoolerOverflow()) << "the capacity itself fits";
  SpoolText("zz");
  EXPECT_TRUE(SpoolerOverflow());
  SpoolerStep();  // room again, but the report's tail stays lost
  SpoolText("w");
  EXPECT_EQ(SpoolerUnsent(), kSpoolerCapacity - 1);
  ResetSpooler(0x378);
  EXPECT_FALSE(SpoolerOverflow());
  EXPECT_EQ(SpoolerUnsent(), 0u);
}

// A new report discards what an earlier one has not printed yet.
TEST_F(SpoolerTest, ResetDiscardsTheUnsentRest) {
  std::string path = Attach(1);
  ResetSpooler(0x378);
  SpoolText("first report");
  for (int i = 0; i < 5; ++i) SpoolerStep();
  ResetSpooler(0x378);
  SpoolText("second");
  Drain();
  EXPECT_EQ(Printed(path), "firstsecond");
}

// A printer that is there but not ready keeps the text, and the status
// stays printing, until it takes bytes: a FIFO whose reader takes nothing
// yet, filled up.
// Through the port's registers and through the DOS device alike: the
// device, which would wait seconds for a busy printer, is not written
// while it is busy, so a step never holds the background pass up.
TEST_F(SpoolerTest, PrinterNotReadyKeepsTheText) {
  for (uint16_t port : {uint16_t{0x378}, uint16_t{0}}) {
    SCOPED_TRACE(port);
    std::string fifo = dir.path + "/printer" + std::to_string(port) + ".fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
    ASSERT_GE(reader, 0);
    int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
    std::vector<char> block(4096, 'f');
    while (write(filler, block.data(), block.size()) > 0) {
    }
    setenv("LPT1", fifo.c_str(), 1);
    pc::ResetPrinters();
    ASSERT_EQ(pc::OpenPrinter(0).reason, pc::PrinterError::none);  // as F8 does
    ResetSpooler(port);
    SpoolText("kept");
    for (int i = 0; i < 1000; ++i) SpoolerStep();
    EXPECT_EQ(SpoolerUnsent(), 4u);
    EXPECT_EQ(SpoolerStatus(), kSpoolerPrinting);
    pc::PrinterState lost;
    EXPECT_FALSE(SpoolerLostPrinter(&lost));
    EXPECT_EQ(pc::PrinterStateOf(0).reason, pc::PrinterError::none) << "busy is not gone";

    std::vector<char> room(1 << 20);
    std::string taken;
    for (int i = 0; i < 1000 && SpoolerUnsent() > 0; ++i) {
      ssize_t n = read(reader, room.data(), room.size());
      if (n > 0) taken.append(room.data(), static_cast<size_t>(n));
      SpoolerStep();
    }
    ssize_t n = read(reader, room.data(), room.size());
    if (n > 0) taken.append(room.data(), static_cast<size_t>(n));
    ASSERT_GE(taken.size(), 4u);
    EXPECT_EQ(taken.substr(taken.size() - 4), "kept");
    close(filler);
    close(reader);
  }
}

// A printer that is not there, or cannot be opened, or fails for good,
// never holds a report: the rest is dropped at the first step that cannot
// send, the status goes idle, and the spooler says which printer and why,
// once.
TEST_F(SpoolerTest, APrinterThatIsNotThereDropsTheReport) {
  struct Case {
    const char* name;
    uint16_t port;
    const char* lpt1;  // "@" the test folder; nullptr: unset
    const char* printer;
    pc::PrinterError reason;
  } cases[] = {
      {"port 378h, LPT1 not set", 0x378, nullptr, "LPT1", pc::PrinterError::notSet},
      {"port 378h, a folder that does not exist", 0x378, "@/no-such-dir/out", "LPT1", pc::PrinterError::cannotOpen},
      {"the DOS device, LPT1 not set", 0, nullptr, "LPT1", pc::PrinterError::notSet},
      {"the DOS device, a full disk", 0, "/dev/full", "LPT1", pc::PrinterError::stopped},
      {"port 3BCh, LPT3 not set", 0x3BC, nullptr, "LPT3", pc::PrinterError::notSet},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::string mapping = c.lpt1 == nullptr ? "" : c.lpt1;
    if (!mapping.empty() && mapping[0] == '@') mapping = dir.path + mapping.substr(1);
    if (c.lpt1 == nullptr) {
      unsetenv("LPT1");
    } else {
      setenv("LPT1", mapping.c_str(), 1);
    }
    pc::ResetPrinters();
    InitPrintSpooler();
    ResetSpooler(c.port);
    SpoolText("a report of some length");
    for (int i = 0; i < 3; ++i) SpoolerStep();
    EXPECT_EQ(SpoolerUnsent(), 0u);
    EXPECT_EQ(SpoolerStatus(), kSpoolerIdle);
    pc::PrinterState lost;
    ASSERT_TRUE(SpoolerLostPrinter(&lost));
    EXPECT_EQ(lost.name, c.printer);
    EXPECT_EQ(lost.reason, c.reason);
    EXPECT_FALSE(SpoolerLostPrinter(&lost)) << "told once";
  }
}

}  // namespace
}  // namespace kaltune
