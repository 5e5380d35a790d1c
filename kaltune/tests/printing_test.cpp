// F8 as a user meets it, headless: the report goes to the printer in the
// background while the program goes on answering keys, the status bar
// shows "Printing" until the last byte has gone, a second F8 drops the
// rest of the first report, and a printer that never becomes ready keeps
// the text (and the indicator) without holding the program up.
#include <gtest/gtest.h>

#include <cstdlib>
#include <string>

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

TEST_F(PrintingTest, PrinterNeverReadyKeepsTheIndicatorAndTheProgramWorking) {
  program_.Run();  // no printer attached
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
}

}  // namespace
}  // namespace kaltune
