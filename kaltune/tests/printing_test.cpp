// F8 as a user meets it, headless: the report goes to the printer in the
// background while the program goes on answering keys, the status bar
// shows "Printing" until the last byte has gone, a second F8 drops the
// rest of the first report, and a printer that never becomes ready keeps
// the text (and the indicator) without holding the program up.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "kaltune/tests/program_fixture.h"
#include "kaltune/shell/tests/shell_fixture.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;
using testing::Press;

constexpr int kIndicatorColumn = 43;

std::string Indicator() { return ht::ScreenRow(1).substr(kIndicatorColumn, 8); }

class PrintingTest : public ::testing::Test {
 protected:
  void SetUp() override {
    program_.Begin();
    printer_ = program_.tree.root + "/printer.out";
    unsetenv("LPT2");
  }
  void TearDown() override {
    program_.End();
    unsetenv("LPT2");
  }
  // The configuration's printer port 0 is 278h, the host's LPT2.
  void AttachPrinter() { setenv("LPT2", printer_.c_str(), 1); }
  std::string Printed() {
    std::vector<uint8_t> bytes = testing::ReadBytes(printer_);
    return std::string(bytes.begin(), bytes.end());
  }
  // Lets the background task run until the indicator goes off.
  bool IdleUntilPrinted() {
    for (int i = 0; i < 600; ++i) {
      ht::Idle(100);
      ht::WaitIdle();
      if (Indicator() == std::string(8, ' ')) return true;
    }
    return false;
  }
  testing::ProgramTest program_;
  std::string printer_;
};

TEST_F(PrintingTest, F8PrintsInTheBackgroundAndTheIndicatorFollows) {
  AttachPrinter();
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  EXPECT_EQ(Indicator(), std::string(8, ' '));
  Press("F8");
  ht::Idle(60);
  ht::WaitIdle();
  EXPECT_EQ(Indicator(), "Printing");
  ASSERT_TRUE(IdleUntilPrinted());
  std::string first = Printed();
  EXPECT_GT(first.size(), 100u);
  EXPECT_EQ(first.substr(first.size() - 2), "\r\n") << "the report's closing line end";

  // A second report while the first prints: what was not sent is dropped,
  // the new report comes whole.
  testing::WriteBytes(printer_, {});
  Press("F8");
  ht::Idle(60);
  ht::WaitIdle();
  Press("F8");
  ASSERT_TRUE(IdleUntilPrinted());
  std::string both = Printed();
  EXPECT_LT(both.size(), 2 * first.size()) << "the first report's rest was dropped";
  ASSERT_GE(both.size(), first.size());
  std::string second = both.substr(both.size() - first.size());
  // The two reports differ only in the time of their heading.
  size_t time = first.find(", ") + 2;
  for (size_t i = 0; i < 8; ++i) second[time + i] = first[time + i];
  EXPECT_EQ(second, first);
  Press("Alt-X");
}

// A printer that is there but never takes a byte: a FIFO whose reader
// (the test) reads nothing, already full.
TEST_F(PrintingTest, PrinterNeverReadyKeepsTheIndicatorAndTheProgramWorking) {
  std::string fifo = program_.tree.root + "/printer.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  std::vector<char> block(4096, 'f');
  while (write(filler, block.data(), block.size()) > 0) {
  }
  setenv("LPT2", fifo.c_str(), 1);
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F8");
  for (int i = 0; i < 20; ++i) ht::Idle(100);
  ht::WaitIdle();
  EXPECT_EQ(Indicator(), "Printing");
  Press("Esc");  // the exit question still comes at once
  EXPECT_TRUE(ht::WaitForText("Leave"));
  testing::Type("n");
  EXPECT_EQ(Indicator(), "Printing");
  Press("Alt-X");
  int code = -1;
  EXPECT_TRUE(program_.Exit(&code));
  close(filler);
  close(reader);
}

// A report for a printer that is not there is not spooled at all: the user
// is told which printer and how to map it, and the indicator never comes.
TEST_F(PrintingTest, APrinterThatIsNotThereIsNamedAndNothingWaitsForIt) {
  struct Case {
    const char* name;
    uint8_t printerPort;      // the setup's choice: 0 = 278h (LPT2), 3 = the DOS device (LPT1)
    const char* lpt2;         // LPT2's mapping, "@" the test's folder; nullptr: unset
    std::vector<const char*> shows;
  } cases[] = {
      {"LPT2 not set", 0, nullptr, {"No printer LPT2 set; map LPT2 to print."}},
      {"LPT2 in a folder that does not exist", 0, "@/missing/out.prn",
       {"Printer LPT2=", "not opened: No such file or directory."}},
      {"the DOS device without LPT1", 3, "@/lpt2.prn", {"No printer LPT1 set; map LPT1 to print."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> config(384, 0);
    config[1] = c.printerPort;
    testing::WriteBytes(program_.tree.work + "/KALTUNE.CFG", config);
    std::string mapping = c.lpt2 == nullptr ? "" : c.lpt2;
    if (!mapping.empty() && mapping[0] == '@') mapping = program_.tree.root + mapping.substr(1);
    if (c.lpt2 == nullptr) {
      unsetenv("LPT2");
    } else {
      setenv("LPT2", mapping.c_str(), 1);
    }
    unsetenv("LPT1");
    program_.Run();
    ASSERT_TRUE(program_.WaitForMainScreen());
    Press("F8");
    ht::WaitIdle();
    for (const char* text : c.shows) EXPECT_TRUE(ht::ScreenContains(text)) << text << "\n" << ht::ScreenDump();
    Press("Esc");  // the notice waits for a key
    for (int i = 0; i < 10; ++i) ht::Idle(100);
    ht::WaitIdle();
    EXPECT_FALSE(ht::ScreenContains("No printer")) << "the notice has gone";
    EXPECT_EQ(Indicator(), std::string(8, ' ')) << "nothing waits for the printer";
    EXPECT_FALSE(std::filesystem::exists(program_.tree.root + "/lpt2.prn")) << "the report went nowhere else";
    Press("Alt-X");
    int code = -1;
    EXPECT_TRUE(program_.Exit(&code));
    program_.End();
    program_.Begin();
  }
}

// A printer that fails on the way (its command ends while the report goes
// in) loses the rest at once, and the user hears of it at the next key
// that ends a field; the next F8 starts the command anew.
TEST_F(PrintingTest, APrinterThatStopsOnTheWayIsToldAtTheNextKey) {
  setenv("LPT2", "|read line; exit 3", 1);  // ends after the first line it takes
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F8");
  ASSERT_TRUE(IdleUntilPrinted()) << "the report is not held behind a command that has ended";
  EXPECT_FALSE(ht::ScreenContains("Cut short")) << "told when a key ends a field, not in the middle of one";
  // The command ends in real time, maybe only after the report has gone
  // into its pipe: the keys that end fields go on until one finds it ended.
  for (int i = 0; i < 200 && !ht::ScreenContains("Cut short"); ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
    Press("Enter");
    ht::WaitIdle();
  }
  for (const char* text : {"Cut short: LPT2=|read line; exit 3", "stopped: the command ended (exit status 3)."})
    EXPECT_TRUE(ht::ScreenContains(text)) << text << "\n" << ht::ScreenDump();
  Press("Esc");
  ht::WaitIdle();
  EXPECT_FALSE(ht::ScreenContains("Cut short")) << "told once";
  Press("Alt-X");
  int code = -1;
  EXPECT_TRUE(program_.Exit(&code));
}

// A |command printer whose command goes on after its input has ended does
// not hold up the way out.
TEST_F(PrintingTest, QuittingDoesNotWaitForAPrintCommandThatGoesOn) {
  std::string out = program_.tree.root + "/piped.prn";
  setenv("LPT2", ("|cat > " + out + "; sleep 5").c_str(), 1);
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F8");
  ASSERT_TRUE(IdleUntilPrinted());
  auto start = std::chrono::steady_clock::now();
  Press("Alt-X");
  int code = -1;
  EXPECT_TRUE(program_.Exit(&code));
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0) << "the program waited for the 5 s command";
  EXPECT_GT(testing::ReadBytes(out).size(), 100u) << "the report reached the command";
}

}  // namespace
}  // namespace kaltune
