// The whole program run headless in a fresh directory: start-up and the
// setup file, the main menu, the setup menu with its model check, and exit.
#include <gtest/gtest.h>

#include <sched.h>
#include <sys/mount.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/speaker.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/temp_dir.h"
#include "persprog/program.h"
#include "persprog/common/settings.h"
#include "persprog/shell/channel_file.h"

namespace pt = pc::testing;

namespace {

// Runs PersprogMain headless inside the test process, with keys pushed in and the screen, sound
// log, captured output and program globals read directly. The usual path is WriteIni if a certain
// setup file is wanted, then Start, which returns at the main menu, then keys and checks, then
// Leave or End. The program saves TRV.INI again on its way out, so a check made before Leave sees
// the result of start-up and one made after it sees the result of the exit save. The running flag
// ties the steps together and tells TearDown whether a program is still to be waited for.
const char* const kMainMenuText = "i:  Set up Programming Parameters";
const char* const kGoodbye = "Goodbye from TARVEX RADIO PERSONALITY PROGRAMMER V4.30  17 07 91";

std::vector<uint8_t> DefaultBytes() {
  // Whole files are compared with these bytes, so they must match what the program writes by
  // itself. The tests patch single offsets: 1 governs the extended options, 4 the radio and band
  // in the status line ('1' RK400, '3' and '4' DT90), 5 the software version, 6 the prom, and 7
  // the port (0 is COM1, 1 is COM2).
  std::vector<uint8_t> b = {'0', '8', '1', '3', '1', 0, '1', 0, 0, 0x8F, 0, 0, 25};
  for (char c : std::string("Model Number not selected")) b.push_back(static_cast<uint8_t>(c));
  b.resize(93, 0);
  b.push_back(144);
  b.push_back(0);
  return b;
}

class Program : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(pt::EnterTempDir(&temp, "persprog-test"));
    dir = temp.path;
  }
  void TearDown() override {
    int code = 0;
    if (running) pt::WaitExit(&code, 2000);  // a failed step left it running
    pt::LeaveTempDir(&temp);
  }
  void WriteIni(const std::vector<uint8_t>& bytes) { ASSERT_TRUE(pt::WriteFileBytes(dir + "/TRV.INI", bytes)); }
  std::vector<uint8_t> ReadIni() { return pt::ReadFileBytes(dir + "/TRV.INI"); }
  // Starts the program and waits for the main menu.
  void Start(std::vector<std::string> args = {}) {
    pt::HeadlessOptions options;
    if (!args.empty()) {
      options.args = {"persprog"};
      options.args.insert(options.args.end(), args.begin(), args.end());
    }
    pt::RunProgram(PersprogMain, options);
    running = true;
    ASSERT_TRUE(pt::WaitForText(kMainMenuText)) << pt::ScreenDump();
  }
  bool End(int* code) {
    running = false;
    return pt::WaitExit(code);
  }
  // Esc at the main menu; the program must end with code 0 and say goodbye.
  void Leave() {
    pt::PushKey("Esc");
    int code = -1;
    ASSERT_TRUE(End(&code)) << pt::ScreenDump();
    EXPECT_EQ(code, 0);
    EXPECT_EQ(pt::ScreenRow(1).substr(0, strlen(kGoodbye)), kGoodbye);
    EXPECT_EQ(pt::CapturedStdout(), std::string(kGoodbye) + "\n");
  }
  bool Chimed() {
    for (const pc::SoundEvent& e : pc::SoundLog())
      if (e.hz == 813) return true;
    return false;
  }
  pt::TempDir temp;
  std::string dir;
  bool running = false;
};

TEST_F(Program, EmptyDirectoryGetsTheDefaultSetupFile) {
  Start();
  EXPECT_EQ(ReadIni(), DefaultBytes());
  EXPECT_FALSE(Chimed());  // a new file is no corruption
  // The main menu screen.
  EXPECT_EQ(pt::ScreenRow(2).substr(18, 44), "Tarvex Mobile Radio - Personality Programmer");
  EXPECT_EQ(pt::ScreenRow(3), " " + std::string(78, '-') + " ");  // no model number shown
  // Screen rows count from 1, while the substr columns count from 0.
  EXPECT_EQ(pt::ScreenRow(10).substr(22, 33), kMainMenuText);
  EXPECT_EQ(pt::ScreenRow(11).substr(22, 16), "ii: Exit Program");
  // The headless screen holds character codes, in which 18h and 19h are the up and down arrows.
  EXPECT_EQ(pt::ScreenRow(20).substr(20, 38), "Press \x18 or \x19 to select, <CR> to accept");
  EXPECT_TRUE(pt::ScreenContains(" Press <ESC> key to exit from TARVEX PROGRAMMER "));
  EXPECT_EQ(pt::ScreenRow(23).substr(0, 69),
            "   RK400 132 - 174 MHz, spacing = 25.0 kHz,    prom = 1,  port = COM1");
  EXPECT_FALSE(pt::CursorVisible());
  // Readable here because the program shares the process with the test.
  EXPECT_EQ(persprog::fileInfo, "No File Information");
  Leave();
  // Saved again at exit, with the working model number, empty until a model
  // check is answered.
  std::vector<uint8_t> saved = DefaultBytes();
  // Clears the length in byte 12 and the 80 text bytes 13 to 92; the twelve bytes before them and
  // the closing word stay as they were.
  std::fill(saved.begin() + 12, saved.begin() + 93, 0);
  EXPECT_EQ(ReadIni(), saved);
}

TEST_F(Program, ExitRowLeavesLikeEsc) {
  Start();
  // The bar starts on row i, so one step down puts it on the exit row.
  pt::PushKey("Down");
  pt::PushKey("Enter");
  int code = -1;
  ASSERT_TRUE(End(&code));
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pt::CapturedStdout(), std::string(kGoodbye) + "\n");
}

TEST_F(Program, CorruptedSetupFilesAreReplacedWithDefaults) {
  // Each case spoils one thing in a file that is valid otherwise.
  struct Case {
    const char* name;
    int offset;  // -1: cut the file short
    uint8_t value;
  } cases[] = {
      {"last word not 144", 93, 143},
      {"byte 1 is 9", 1, '9'},
      {"byte 3 is 4", 3, '4'},
      {"byte 4 is 5", 4, '5'},
      {"port word 2", 7, 2},
      {"short file", -1, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<uint8_t> bytes = DefaultBytes();
    bytes[4] = '3';  // differs from the defaults, so the rewrite shows
    if (c.offset < 0) {
      // One byte short of 95, so the closing word loses its high byte.
      bytes.resize(94);
    } else {
      // For offset 4 this overwrites the '3' set above.
      bytes[c.offset] = c.value;
    }
    WriteIni(bytes);
    Start();
    EXPECT_TRUE(Chimed());
    EXPECT_EQ(ReadIni(), DefaultBytes());
    EXPECT_TRUE(pt::ScreenContains("RK400 132 - 174 MHz"));
    // Each run has to end before the next round writes a new file and starts again.
    Leave();
  }
}

TEST_F(Program, ValidSetupFileIsKeptAndItsModelNumberNotShown) {
  std::vector<uint8_t> bytes = DefaultBytes();
  bytes[4] = '4';
  bytes[5] = 'B';
  bytes[7] = 1;
  WriteIni(bytes);
  Start();
  EXPECT_FALSE(Chimed());
  // Found at column 3, behind the three blanks that open the status line. Byte 4 gives the band,
  // byte 5 the version and byte 7 the port: '4', 'B' and 1 show as 390 - 520 MHz, sw ver B and
  // COM2.
  EXPECT_EQ(pt::ScreenRow(23).substr(0, 80).find("DT90  390 - 520 MHz, spacing = 25.0 kHz,  sw ver B,  prom = 1,  port = COM2"), 3u);
  // A plain rule: the model text in the file is not shown, although the rest of the file was
  // accepted.
  EXPECT_EQ(pt::ScreenRow(3), " " + std::string(78, '-') + " ");
  Leave();
  // Saved at exit: the working model number is empty by then.
  std::vector<uint8_t> saved = ReadIni();
  ASSERT_EQ(saved.size(), 95u);
  EXPECT_EQ(saved[12], 0);
  for (int i = 13; i < 93; ++i) EXPECT_EQ(saved[i], 0);
  EXPECT_EQ(std::vector<uint8_t>(saved.begin(), saved.begin() + 12), std::vector<uint8_t>(bytes.begin(), bytes.begin() + 12));
}

TEST_F(Program, ExtendedOptionsFollowByteOne) {
  for (char level : {'0', '4', '5', '6', '7', '8'}) {
    std::vector<uint8_t> bytes = DefaultBytes();
    bytes[1] = static_cast<uint8_t>(level);
    WriteIni(bytes);
    Start();
    // The digits are compared as characters: '0' and '4' leave the options off, '5' to '8' turn
    // them on.
    EXPECT_EQ(persprog::extendedOptions, level >= '5') << level;
    Leave();
  }
}

// Types a model at the model prompt of the setup menu.
void EnterSetup(const char* model) {
  // Needs the bar on row i of the main menu, where it stands after Start. Waiting for the prompt
  // keeps the model text from being typed into the menu.
  pt::PushKey("Enter");
  ASSERT_TRUE(pt::WaitForText("ENTER MODEL NO. OFF BACK OF RADIO"));
  pt::PushText(model);
  pt::PushKey("Enter");
}

// The port's device follows its prompt where the whole path fits the row.
TEST_F(Program, SetupMenuShowsThePortsDevice) {
  std::string longPath = "/dev/serial/by-id/usb-FTDI_FT232R_USB_UART_A50285BI-if00-port0";
  struct Case {
    std::string device;
    std::string row;  // row 5 from column 10
  } cases[] = {
      {"/dev/ttyUSB7", "Comms now set on COM1:  /dev/ttyUSB7"},
      {longPath, "Comms now set on COM1:"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.device);
    Start({"--port", c.device});
    EnterSetup("7310nx");
    pt::PushText("1");
    ASSERT_TRUE(pt::WaitForText("Comms now set on COM1:")) << pt::ScreenDump();
    std::string row = pt::ScreenRow(5).substr(9);
    EXPECT_EQ(row.substr(0, row.find_last_not_of(' ') + 1), c.row);
    pt::PushKey("Esc");  // the port list, then the main menu
    ASSERT_TRUE(pt::WaitForText(kMainMenuText)) << pt::ScreenDump();
    Leave();
  }
}

TEST_F(Program, SetupMenuPortChoice) {
  Start();
  EnterSetup("7310nx");
  ASSERT_TRUE(pt::WaitForText(" Setup ")) << pt::ScreenDump();
  // The same row is a plain rule until a model is accepted; the number then stands in columns 35
  // to 43, padded on the left to nine characters.
  EXPECT_EQ(pt::ScreenRow(3).substr(35, 9), "   7310NX");
  EXPECT_TRUE(pt::ScreenContains("2.  Select Software Version"));
  EXPECT_TRUE(pt::ScreenContains(" sw ver A,  prom = 2,  port = COM1"));
  // Setup row n lies on screen row 9 + n, so 11 is row 2, and 13 further down is row 4, Exit.
  EXPECT_EQ(pt::AttrAt(11, 26), 0x0E);  // bar starts on row 2
  pt::PushText("1");
  ASSERT_TRUE(pt::WaitForText("Comms now set on COM1:"));
  pt::PushText("2");
  ASSERT_TRUE(pt::WaitForText(",  port = COM2"));
  EXPECT_EQ(pt::AttrAt(11, 26), 0x0E);  // next pass: one row below row 1
  pt::PushKey("Down");
  pt::PushKey("Enter");  // 3: Read/Write, and straight back with Esc
  ASSERT_TRUE(pt::WaitForText("Select data source"));
  pt::PushKey("Esc");
  ASSERT_TRUE(pt::WaitForText(" Setup "));
  EXPECT_EQ(pt::AttrAt(13, 26), 0x0E);  // after row 3 the bar stands on Exit
  pt::PushKey("Enter");
  ASSERT_TRUE(pt::WaitForText(kMainMenuText));
  Leave();
  std::vector<uint8_t> saved = ReadIni();
  ASSERT_EQ(saved.size(), 95u);
  // Bytes 2 to 6 come from the model check: byte 3 went from '3' to '1', byte 4 from '1' to '3',
  // byte 5 from 0 to 'A' and byte 6 from '1' to '2'. Only the port in byte 7 was picked by hand.
  EXPECT_EQ(saved[2], '1');
  EXPECT_EQ(saved[3], '1');
  EXPECT_EQ(saved[4], '3');
  EXPECT_EQ(saved[5], 'A');
  EXPECT_EQ(saved[6], '2');
  EXPECT_EQ(saved[7], 1);
  // Length 9 counts the three padding blanks as well, so the text ends at byte 21 and zeros
  // follow.
  EXPECT_EQ(saved[12], 9);
  EXPECT_EQ(std::string(saved.begin() + 13, saved.begin() + 22), "   7310NX");
  for (int i = 22; i < 93; ++i) EXPECT_EQ(saved[i], 0) << i;
}

// Row 23 is drawn afresh after a job, with the settings the job leaves
// (a channel file brings its own radio), not left blank by the header.
TEST_F(Program, StatusLineIsBackAfterAJob) {
  persprog::ChannelFileRecord record;
  persprog::SetupRecord head = persprog::DefaultSetupRecord();
  head.bytes[persprog::kSetupRadioType] = '0';
  head.bytes[persprog::kSetupSpacingCode] = '2';
  persprog::SetChannelFileHead(record, head);
  std::fill(record.bytes.begin() + persprog::kCfImage, record.bytes.begin() + persprog::kCfFileInfo, 0xFF);
  persprog::SetChannelFileInfo(record, "the other radio");
  ASSERT_TRUE(pt::WriteFileBytes(dir + "/OTHER.CHN", std::vector<uint8_t>(record.bytes.begin(), record.bytes.end())));
  struct Case {
    const char* job;
    std::vector<std::string> keys;  // from the data-source menu; "=" types the rest
    const char* status;             // row 23 from column 4
  } cases[] = {
      {"left at the data-source menu", {"Esc"},
       "DT90  132 - 174 MHz, spacing = 12.5 kHz,  sw ver A,  prom = 2,  port = COM1"},
      // The file, no channel changed, the options' Program row, no new
      // information, and Esc at the action menu.
      {"from a channel file", {"=2", "Enter", "Enter", "Up", "Enter", "Enter", "Esc"},
       "RK400  66 -  88 MHz, spacing = 20.0 kHz,    prom = 1,  port = COM1"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.job);
    Start();
    EnterSetup("7310nx");
    ASSERT_TRUE(pt::WaitForText(" Setup ")) << pt::ScreenDump();
    pt::PushText("3");
    ASSERT_TRUE(pt::WaitForText("Select data source")) << pt::ScreenDump();
    for (const std::string& key : c.keys) {
      if (key[0] == '=') pt::PushText(key.substr(1));
      else pt::PushKey(key);
    }
    ASSERT_TRUE(pt::WaitIdle()) << pt::ScreenDump();
    ASSERT_TRUE(pt::ScreenContains(" Setup ")) << pt::ScreenDump();
    EXPECT_EQ(pt::ScreenRow(23).substr(3, strlen(c.status)), c.status) << pt::ScreenDump();
    pt::PushKey("Esc");  // the setup menu, then the main menu
    ASSERT_TRUE(pt::WaitForText(kMainMenuText)) << pt::ScreenDump();
    Leave();
  }
}

TEST_F(Program, SetupMenuListsLeftWithEsc) {
  // What row 2 offers depends on the model: 8240SX gets the EEPROM choice and 7620MX the software
  // version.
  struct Case {
    const char* model;
    const char* row2;
    bool portList;  // open row 1 instead of row 2
    const char* prompt;
    const char* status;  // after Esc in the list
  } cases[] = {
      {"8240sx", "2.  Select Eeprom to program", false, "Select the EEPROM to program", ",    prom = 2"},
      {"7620mx", "2.  Select Software Version", false, "Select software version", " sw ver A,  prom = 2"},
      // The setup file says COM2: Esc in the port list keeps it.
      {"8240sx", "2.  Select Eeprom to program", true, "Comms now set on COM2:", ",    prom = 2,  port = COM2"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.prompt);
    std::vector<uint8_t> bytes = DefaultBytes();
    bytes[7] = c.portList ? 1 : 0;
    WriteIni(bytes);
    Start();
    EnterSetup(c.model);
    ASSERT_TRUE(pt::WaitForText(c.row2));
    if (c.portList) {
      pt::PushText("1");
    } else {
      pt::PushKey("Enter");  // bar on row 2
    }
    ASSERT_TRUE(pt::WaitForText(c.prompt));
    if (c.portList) {
      EXPECT_EQ(pt::AttrAt(12, 38), 0x0E);  // bar on the current port, "2:COM2"
    }
    // A single Esc leaves both the list and the setup menu.
    pt::PushKey("Esc");  // leaves the setup menu
    ASSERT_TRUE(pt::WaitForText(kMainMenuText));
    // The model check had already set prom 2, and leaving the list without a choice keeps it.
    EXPECT_EQ(persprog::eepromType, '2');
    EXPECT_TRUE(pt::ScreenContains(c.status)) << pt::ScreenRow(23);
    Leave();
    EXPECT_EQ(ReadIni()[7], bytes[7]);
  }
}

TEST_F(Program, SoftwareVersionB) {
  Start();
  EnterSetup("7310mx");
  ASSERT_TRUE(pt::WaitForText(" Setup "));
  pt::PushKey("Enter");
  ASSERT_TRUE(pt::WaitForText("Select software version"));
  pt::PushText("b");
  ASSERT_TRUE(pt::WaitForText(" sw ver B,  prom = 2"));
  pt::PushKey("Esc");
  ASSERT_TRUE(pt::WaitForText(kMainMenuText));
  Leave();
  // The choice made in the list replaces the version that the model check had filled in.
  EXPECT_EQ(ReadIni()[5], 'B');
}

TEST_F(Program, ModelEntryRefusalAndEsc) {
  Start();
  // The text ends like a model number, but the letters in front make the whole entry invalid.
  EnterSetup("ABCD8570NX");
  ASSERT_TRUE(pt::WaitForText("\"ABCD8570NX\" is not a model number, Please try again."));
  EXPECT_TRUE(pt::ScreenContains(" Any key to continue.. "));
  pt::PushText("x");
  // WaitForText can only wait for text to appear; to see that text has gone, the test waits until
  // the program is idle.
  ASSERT_TRUE(pt::WaitIdle());
  EXPECT_FALSE(pt::ScreenContains("is not a model number"));
  EXPECT_TRUE(pt::ScreenContains("ENTER MODEL NO. OFF BACK OF RADIO"));
  EXPECT_TRUE(pt::ScreenContains(" MODEL NO: "));
  pt::PushKey("Esc");
  ASSERT_TRUE(pt::WaitForText(kMainMenuText));
  EXPECT_EQ(pt::ScreenRow(3), " " + std::string(78, '-') + " ");
  Leave();
}

TEST_F(Program, WriteProtectedDiskAtExit) {
  std::vector<uint8_t> bytes = DefaultBytes();
  bytes[7] = 1;  // exit would save COM1 over it
  WriteIni(bytes);
  // The file has to be written before this, as the directory takes no writes afterwards.
  if (!pt::MountReadOnly(&temp)) GTEST_SKIP() << "no mount namespace here";
  Start();
  pt::PushText("i");  // setup, then COM1 chosen
  ASSERT_TRUE(pt::WaitForText("ENTER MODEL NO. OFF BACK OF RADIO"));
  pt::PushText("8130nx");
  pt::PushKey("Enter");
  ASSERT_TRUE(pt::WaitForText(" Setup "));
  // The first 1 opens the port list, the second picks COM1, and 4 is the Exit row.
  pt::PushText("1");
  pt::PushText("1");
  pt::PushText("4");
  ASSERT_TRUE(pt::WaitForText(kMainMenuText));
  pt::PushKey("Esc");
  ASSERT_TRUE(pt::WaitForText("Write Protect Error - Please check disk!")) << pt::ScreenDump();
  EXPECT_TRUE(pt::ScreenContains("Any key to continue - Esc to abort"));
  // Emptied so that the check below answers for the retry alone and not for the first error.
  pc::ClearSoundLog();
  pt::PushText("r");  // retry: fails again, asks again
  ASSERT_TRUE(pt::WaitIdle());
  EXPECT_TRUE(pt::ScreenContains("Write Protect Error - Please check disk!"));
  EXPECT_TRUE(Chimed());
  pt::PushKey("Esc");
  int code = -1;
  ASSERT_TRUE(End(&code));
  // Giving up the save with Esc still counts as a normal end.
  EXPECT_EQ(code, 0);
  EXPECT_EQ(pt::CapturedStdout(), std::string(kGoodbye) + "\n");
  // Byte 7 is still 1, so the COM1 chosen above never reached the file.
  EXPECT_EQ(ReadIni(), bytes);
}

TEST_F(Program, DirectoryRemovedBeforeExit) {
  Start();
  ASSERT_EQ(unlink((dir + "/TRV.INI").c_str()), 0);
  // rmdir takes only an empty directory, so this also shows that start-up left nothing beside
  // TRV.INI.
  ASSERT_EQ(rmdir(dir.c_str()), 0);
  pt::PushKey("Esc");
  ASSERT_TRUE(pt::WaitForText("Disk Missing - Please check disk!")) << pt::ScreenDump();
  pt::PushKey("Esc");
  int code = -1;
  ASSERT_TRUE(End(&code));
  EXPECT_EQ(code, 0);
}

}  // namespace
