// The setup window (F10) in the running program: the fields, their order
// and wrap-around, Esc, and what reaches KALTUNE.CFG.
#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "kaltune/config/config.h"
#include "kaltune/tests/program_fixture.h"

namespace kaltune {
namespace {

namespace ht = pc::testing;
using testing::Press;
using testing::Type;
using ht::ScreenRow;

// Strings in the file are a length byte followed by the text: 3, 'O', 'L', 'D' reads back as
// "OLD". Bytes after the counted ones are ignored.
std::string StringAt(const std::vector<uint8_t>& file, int offset) {
  return std::string(reinterpret_cast<const char*>(&file[static_cast<size_t>(offset) + 1]), file[static_cast<size_t>(offset)]);
}

// Writes the length byte and the text and leaves the bytes behind them alone. Nothing is checked
// here: the caller must pass a text that fits its field, and the length has to fit one byte.
void PutString(std::vector<uint8_t>* file, int offset, const std::string& text) {
  (*file)[static_cast<size_t>(offset)] = static_cast<uint8_t>(text.size());
  memcpy(&(*file)[static_cast<size_t>(offset) + 1], text.data(), text.size());
}

// Low byte first: 0x39 and 0x30 give 0x3039, which is 12345.
int NumberAt(const std::vector<uint8_t>& file) { return file[kCfgSetupNumber] | file[kCfgSetupNumber + 1] << 8; }

// The setup window's text row r on the screen (window at 12, 4).
std::string SetupRow(int row) { return ScreenRow(7 + row).substr(14, 61); }

// Each test gets its own tree, so a configuration exists at the start only if the test writes one
// before the program runs.
class SetupWindowTest : public ::testing::Test {
 protected:
  void SetUp() override { program_.Begin(); }
  void TearDown() override { program_.End(); }

  // Starts the program, runs the keys in the setup window, leaves with
  // Alt-X and returns the configuration file written at the way out.
  std::vector<uint8_t> Edit(void (*keys)()) {
    program_.Run();
    EXPECT_TRUE(program_.WaitForMainScreen());
    Press("F10");
    // The keys have to close the window themselves, normally with a last Esc; the check for the
    // help text below catches a sequence that did not.
    keys();
    EXPECT_TRUE(ht::WaitIdle());
    EXPECT_FALSE(ht::ScreenContains("Setup help")) << "the setup window is still open\n" << ht::ScreenDump();
    Press("Alt-X");
    int code = -1;
    // The file is read only after the program has ended, because it is written on the way out.
    EXPECT_TRUE(program_.Exit(&code));
    return program_.ConfigFile();
  }

  testing::ProgramTest program_;
};

TEST_F(SetupWindowTest, ShowsTheLabelsAndValuesOfTheConfiguration) {
  std::vector<uint8_t> file(kConfigFileBytes, 0);
  file[kCfgToneDisplay] = 1;
  // Ports are stored as 0-based choices: 1 shows as COM2, and printer port 2 as 3BCh.
  file[kCfgComPort] = 1;
  file[kCfgPrinterPort] = 2;
  file[kCfgSetupNumber] = 0x39;  // 12345
  file[kCfgSetupNumber + 1] = 0x30;
  PutString(&file, kCfgSetupText, "North workshop");
  // The doubled backslash makes this five plain characters, \027E, and the window shows them as
  // stored, not as an escape code.
  PutString(&file, kCfgReportHeader3, "\\027E");
  testing::WriteBytes(program_.tree.work + "KALTUNE.CFG", file);
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F10");
  ASSERT_TRUE(ht::WaitForText("Setup help"));
  EXPECT_EQ(ScreenRow(5).substr(14, 5), "Setup");
  const char* expected[] = {"12345", "North workshop", "Tone code ", "COM2", "3BCh", "", "", "\\027E", ""};
  const char* labels[] = {"Number", "Text", "Tones", "Port", "Printer", "Start", "Before", "After", "End"};
  for (int row = 0; row < 9; ++row) {
    EXPECT_EQ(SetupRow(row).substr(0, strlen(labels[row])), labels[row]) << row;
    // The screen row holds raw code page 437 bytes; 0xB3 is the vertical line between the label
    // and the value, which starts at column 20.
    EXPECT_EQ(SetupRow(row)[18], '\xB3') << row;
    // Only as many characters as the expected value has are compared, so padding behind it does
    // not matter.
    EXPECT_EQ(SetupRow(row).substr(20, strlen(expected[row])), expected[row]) << row;
  }
  EXPECT_TRUE(ht::CursorVisible());  // the number field is being edited
  Press("Esc");
  Press("Alt-X");
}

// The port's device beside it where the whole path fits; blank while the
// port is being chosen, the new port's device once it is.
TEST_F(SetupWindowTest, ThePortShowsItsDevice) {
  setenv("COM1", "/dev/ttyUSB3", 1);
  setenv("COM2", "/dev/serial/by-id/usb-Silicon_Labs_CP2102_0001-if00-port0", 1);
  std::vector<uint8_t> file(kConfigFileBytes, 0);
  testing::WriteBytes(program_.tree.work + "KALTUNE.CFG", file);
  program_.Run();
  ASSERT_TRUE(program_.WaitForMainScreen());
  Press("F10");
  ASSERT_TRUE(ht::WaitForText("Setup help"));
  EXPECT_EQ(SetupRow(3).substr(20), "COM1  /dev/ttyUSB3" + std::string(23, ' '));
  for (const char* key : {"Enter", "Enter", "Enter"}) Press(key);
  Type(" ");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SetupRow(3).substr(20), "COM2" + std::string(37, ' ')) << "blank while choosing";
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SetupRow(3).substr(20), "COM2" + std::string(37, ' ')) << "too long for the row";
  Press("Up");
  Type(" ");
  Press("Enter");
  ASSERT_TRUE(ht::WaitIdle());
  EXPECT_EQ(SetupRow(3).substr(20), "COM1  /dev/ttyUSB3" + std::string(23, ' '));
  Press("Esc");
  Press("Alt-X");
  unsetenv("COM1");
  unsetenv("COM2");
}

// Walks all nine fields from top to bottom, mixing Enter and Down to move on. The choice fields
// are changed with a space or the arrow keys, the others by typing.
TEST_F(SetupWindowTest, EditsEveryFieldInTurn) {
  std::vector<uint8_t> file = Edit([] {
    Type("4711");
    Press("Enter");
    Type("Workshop");
    Press("Enter");
    Type(" ");  // tone codes
    Press("Down");
    Press("Right");  // COM2
    Press("Enter");
    // Going left from choice 0 wraps to choice 3, the value expected in the file below.
    Press("Left");  // from the first printer port round to the last
    // Since PgDn does not move on, the Enter after it still belongs to the printer field and leads
    // to the first report text.
    Press("PgDn");   // ends the field, which starts again
    Press("Enter");
    Type("\\027E");
    Press("Enter");
    Type("[");
    Press("Enter");
    Type("]");
    Press("Enter");
    Type("END");
    Press("Enter");  // round to field 0
    Press("Esc");
  });
  ASSERT_EQ(file.size(), size_t{kConfigFileBytes});
  EXPECT_EQ(NumberAt(file), 4711);
  EXPECT_EQ(StringAt(file, kCfgSetupText), "Workshop");
  EXPECT_EQ(file[kCfgToneDisplay], 1);
  EXPECT_EQ(file[kCfgComPort], 1);
  EXPECT_EQ(file[kCfgPrinterPort], 3);
  EXPECT_EQ(StringAt(file, kCfgReportHeader1), "\\027E");
  EXPECT_EQ(StringAt(file, kCfgReportHeader2), "[");
  EXPECT_EQ(StringAt(file, kCfgReportHeader3), "]");
  EXPECT_EQ(StringAt(file, kCfgReportHeader4), "END");
  EXPECT_EQ(file[kCfgDataMask], 0);
}

// Starting at field 0, Up wraps to field 8 for "LAST" and Enter wraps back to 0 for the 9. Two
// more Ups pass field 8 and stop at field 7, which takes "AFTER". The 9 and "AFTER" are left with
// Up and Down, so this also shows that those keys store what was typed, as Enter does.
TEST_F(SetupWindowTest, UpOnTheFirstFieldGoesToTheLastAndEnterOnTheLastToTheFirst) {
  std::vector<uint8_t> file = Edit([] {
    Press("Up");
    Type("LAST");
    Press("Enter");
    Type("9");
    Press("Up");
    Press("Up");
    Type("AFTER");
    Press("Down");
    Press("Esc");
  });
  EXPECT_EQ(StringAt(file, kCfgReportHeader4), "LAST");
  EXPECT_EQ(NumberAt(file), 9);
  EXPECT_EQ(StringAt(file, kCfgReportHeader3), "AFTER");
}

TEST_F(SetupWindowTest, EscInATextFieldKeepsTheOldTextAndLeaves) {
  std::vector<uint8_t> file(kConfigFileBytes, 0);
  PutString(&file, kCfgSetupText, "OLD");
  PutString(&file, kCfgReportHeader1, "KEEP");
  testing::WriteBytes(program_.tree.work + "KALTUNE.CFG", file);
  std::vector<uint8_t> written = Edit([] {
    Press("Down");
    Type("NEW");
    Press("Esc");
  });
  // Comparing the whole file shows that "NEW" was dropped and also that passing through the number
  // field changed nothing else.
  EXPECT_EQ(written, file);
}

TEST_F(SetupWindowTest, AnotherKeyEditsTheSameFieldAgain) {
  std::vector<uint8_t> file = Edit([] {
    Type("12");
    Press("F2");  // ends the field, which starts again
    Type("3");
    Press("Enter");
    Press("Esc");
  });
  // The result is 3 and not 123, because the first character typed after the field restarts
  // replaces the old value.
  EXPECT_EQ(NumberAt(file), 3);
  EXPECT_EQ(StringAt(file, kCfgSetupText), "");
}

// The number is held to the largest value two bytes can store, and of the 45 letters typed the
// last four are dropped.
TEST_F(SetupWindowTest, TheNumberStopsAt65535AndTheTextAt41Characters) {
  std::vector<uint8_t> file = Edit([] {
    Type("99999");
    Press("Enter");
    Type(std::string(45, 'W'));
    Press("Enter");
    Press("Esc");
  });
  EXPECT_EQ(NumberAt(file), 65535);
  EXPECT_EQ(StringAt(file, kCfgSetupText), std::string(41, 'W'));
  // These strings must still have length 0, which shows that the overlong text did not spill into
  // them.
  EXPECT_EQ(file[kCfgReportHeader1], 0);
  EXPECT_EQ(file[kCfgDataMask], 0);
}

// Leaving the window marks the configuration changed, so the one read
// beside the program is written into the current directory at the end.
TEST_F(SetupWindowTest, LeavingWritesTheConfigurationReadBesideTheProgramHere) {
  std::vector<uint8_t> beside(kConfigFileBytes, 0);
  beside[kCfgComPort] = 1;
  PutString(&beside, kCfgDataMask, "R*.DAT");
  PutString(&beside, kCfgReportHeader2, "beside");
  testing::WriteBytes(program_.tree.bin + "KALTUNE.CFG", beside);
  // Esc alone is enough to have the file written, with no field edited.
  std::vector<uint8_t> written = Edit([] { Press("Esc"); });
  EXPECT_EQ(written, beside);
  // The copy beside the program is only read; it must come through unchanged.
  EXPECT_EQ(testing::ReadBytes(program_.tree.bin + "KALTUNE.CFG"), beside);
}

}  // namespace
}  // namespace kaltune
