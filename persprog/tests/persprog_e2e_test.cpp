// persprog in a real terminal (tmux 80 x 25): start in an empty or spoiled
// directory, the model check and setup menu, and the goodbye line left in
// the terminal after exit.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "pc/testing/tmux_session.h"

namespace fs = std::filesystem;
namespace pt = pc::testing;

namespace {

// Drives the built persprog binary through tmux the way a user would: keys go in, text on the
// screen shows how far the program has come, and the exit status and the bytes of TRV.INI are
// checked at the end. The fixture gives each test a new directory, so a test that needs a certain
// setup file must write it before Start. Nothing inside the program can be reached from here;
// screen, status and file are all there is to judge by.
const char* const kMainMenuText = "i:  Set up Programming Parameters";
const char* const kGoodbye = "Goodbye from TARVEX RADIO PERSONALITY PROGRAMMER V4.30  17 07 91";

std::string PersprogPath() {
  // Without BIN_DIR the binary is looked for in the current directory.
  const char* bin = getenv("BIN_DIR");
  return std::string(bin ? bin : ".") + "/persprog";
}

std::vector<uint8_t> DefaultBytes() {
  // Byte 12 holds the length of the text behind it: 25 for "Model Number not selected", which
  // fills bytes 13 to 37.
  std::vector<uint8_t> b = {'0', '8', '1', '3', '1', 0, '1', 0, 0, 0x8F, 0, 0, 25};
  for (char c : std::string("Model Number not selected")) b.push_back(static_cast<uint8_t>(c));
  // Zeros pad the text field up to byte 92; the word 144 follows in bytes 93 and 94, low byte
  // first, so the file has 95 bytes.
  b.resize(93, 0);
  b.push_back(144);
  b.push_back(0);
  return b;
}

class PersprogE2e : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
    ASSERT_TRUE(fs::exists(PersprogPath())) << PersprogPath() << " was not built";
    char dir[] = "/tmp/persprog-e2e-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
  }
  void TearDown() override {
    // The session is stopped first, so that the program cannot write into the directory while it
    // is being removed.
    pt::StopTmux(&session_);
    // TearDown also runs after SetUp has skipped or failed, and dir_ is still empty then.
    if (!dir_.empty()) fs::remove_all(dir_);
  }
  // Runs the plain binary unless a command is given; the write-protect test passes one to wrap the
  // program in a shell. A failed assertion leaves only this helper, so the tests assert a WaitFor
  // right after it.
  void Start(std::vector<std::string> command = {}) {
    pt::TmuxOptions options;
    options.command = command.empty() ? std::vector<std::string>{PersprogPath()} : command;
    options.workDir = dir_;
    std::string error;
    ASSERT_TRUE(pt::StartTmux(&session_, options, &error)) << error;
  }
  bool WaitFor(const std::string& text, unsigned ms = 5000) { return pt::TmuxWaitForText(session_, text, ms); }
  std::string Screen() { return pt::TmuxCapture(session_); }
  void WriteIni(const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ + "/TRV.INI", std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  std::vector<uint8_t> ReadIni() {
    std::ifstream in(dir_ + "/TRV.INI", std::ios::binary);
    return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  }
  // Esc at the main menu: exit code 0, the goodbye line left on the terminal.
  void Leave() {
    ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Escape"}));
    int status = -1;
    ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000)) << Screen();
    EXPECT_EQ(status, 0);
    std::string screen = Screen();
    // The line break is part of the search, so nothing may follow the goodbye text on its line.
    EXPECT_NE(screen.find(std::string(kGoodbye) + "\n"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("Set up Programming"), std::string::npos) << screen;
  }
  pt::TmuxSession session_;
  std::string dir_;
};

TEST_F(PersprogE2e, StartsInAnEmptyDirectoryAndSaysGoodbye) {
  Start();
  ASSERT_TRUE(WaitFor("Starting new Trv.Ini file")) << Screen();
  ASSERT_TRUE(WaitFor(kMainMenuText)) << Screen();
  std::string screen = Screen();
  EXPECT_NE(screen.find("Tarvex Mobile Radio - Personality Programmer V4.30  17 07 91"), std::string::npos);
  EXPECT_NE(screen.find("RK400 132 - 174 MHz, spacing = 25.0 kHz,    prom = 1,  port = COM1"), std::string::npos);
  // The arrows reach a real terminal as UTF-8 (U+2191 and U+2193).
  EXPECT_NE(screen.find("Press \xE2\x86\x91 or \xE2\x86\x93 to select, <CR> to accept"), std::string::npos) << screen;
  // tmux reports 0 for a hidden cursor.
  EXPECT_EQ(pt::TmuxFormat(session_, "#{cursor_flag}"), "0");
  EXPECT_EQ(ReadIni(), DefaultBytes());
  Leave();
}

TEST_F(PersprogE2e, CorruptedSetupFileIsNamedAndReplaced) {
  std::vector<uint8_t> bytes = DefaultBytes();
  // Length and closing word stay valid; this one value alone makes the program refuse the file.
  bytes[4] = '5';
  WriteIni(bytes);
  Start();
  ASSERT_TRUE(WaitFor("Corrupted File!")) << Screen();
  ASSERT_TRUE(WaitFor("Starting new Trv.Ini file")) << Screen();
  ASSERT_TRUE(WaitFor(kMainMenuText)) << Screen();
  EXPECT_EQ(ReadIni(), DefaultBytes());
  Leave();
}

TEST_F(PersprogE2e, ModelCheckAndSetupMenu) {
  Start();
  ASSERT_TRUE(WaitFor(kMainMenuText)) << Screen();
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Enter"}));
  ASSERT_TRUE(WaitFor("ENTER MODEL NO. OFF BACK OF RADIO")) << Screen();
  ASSERT_TRUE(pt::TmuxSendText(session_, "7310n"));
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Enter"}));
  // Typed in lower case, quoted back in upper case.
  ASSERT_TRUE(WaitFor("\"7310N\" is not a model number, Please try again.")) << Screen();
  // This key only dismisses the refusal; the model number is then typed anew.
  ASSERT_TRUE(pt::TmuxSendText(session_, " "));
  ASSERT_TRUE(pt::TmuxSendText(session_, "7310nx"));
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Enter"}));
  ASSERT_TRUE(WaitFor(" Setup ")) << Screen();
  std::string screen = Screen();
  EXPECT_NE(screen.find("2.  Select Software Version"), std::string::npos);
  EXPECT_NE(screen.find("DT90  132 - 174 MHz, spacing = 12.5 kHz,  sw ver A,  prom = 2,  port = COM1"),
            std::string::npos) << screen;
  EXPECT_NE(screen.find("   7310NX"), std::string::npos);
  // Row 1 opens the port list, in which 2 picks COM2; the 4 further down is the Exit row of the
  // setup menu.
  ASSERT_TRUE(pt::TmuxSendText(session_, "1"));
  ASSERT_TRUE(WaitFor("Comms now set on COM1:")) << Screen();
  ASSERT_TRUE(pt::TmuxSendText(session_, "2"));
  ASSERT_TRUE(WaitFor(",  port = COM2")) << Screen();
  ASSERT_TRUE(pt::TmuxSendText(session_, "4"));
  ASSERT_TRUE(WaitFor(kMainMenuText)) << Screen();
  Leave();
  std::vector<uint8_t> saved = ReadIni();
  ASSERT_EQ(saved.size(), 95u);
  // The model check turned the default '1' into '3', and the port word went from 0 to 1 for COM2.
  EXPECT_EQ(saved[4], '3');
  EXPECT_EQ(saved[7], 1);
}

TEST_F(PersprogE2e, WriteProtectedDirectoryAtExit) {
  // Making a mount namespace takes rights the test may lack, so a harmless command tries it first.
  if (system("unshare -m true >/dev/null 2>&1") != 0) GTEST_SKIP() << "no mount namespaces here";
  std::vector<uint8_t> bytes = DefaultBytes();
  bytes[7] = 1;
  WriteIni(bytes);
  // The directory read-only for the program alone, in a namespace of its own;
  // it enters the directory again, as the old one lies under the mount.
  std::string script = "mount --bind '" + dir_ + "' '" + dir_ + "' && mount -o remount,ro,bind '" + dir_ +
                       "' '" + dir_ + "' && cd '" + dir_ + "' && exec '" + PersprogPath() + "'";
  // Because of the exec in the script, the status read at the end is that of persprog and not of
  // the shell.
  Start({"unshare", "-m", "sh", "-c", script});
  ASSERT_TRUE(WaitFor(kMainMenuText)) << Screen();
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Escape"}));
  ASSERT_TRUE(WaitFor("Write Protect Error - Please check disk!")) << Screen();
  EXPECT_NE(Screen().find("Any key to continue - Esc to abort"), std::string::npos);
  ASSERT_TRUE(pt::TmuxSendText(session_, "r"));  // retried: asked again
  // The first error text is still on the screen and would match at once, so the program gets time
  // to act on the key.
  usleep(300 * 1000);
  ASSERT_TRUE(WaitFor("Write Protect Error - Please check disk!")) << Screen();
  ASSERT_TRUE(pt::TmuxSendKeys(session_, {"Escape"}));
  int status = -1;
  ASSERT_TRUE(pt::TmuxWaitForExit(session_, &status, 5000)) << Screen();
  EXPECT_EQ(status, 0);
  EXPECT_NE(Screen().find(kGoodbye), std::string::npos);
  // A save that got through would have emptied the model number field, so equal bytes show that
  // nothing was written.
  EXPECT_EQ(ReadIni(), bytes);
}

}  // namespace
