// The program in a real terminal (tmux), with the message file the build
// compiled: the start-up screen, keys through the terminal (F1, Esc, text),
// the idle cost of waiting for a key, and the exit.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <thread>

#include "kaltune/shell/messages.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/tmux_session.h"

namespace kaltune {
namespace {

namespace fs = std::filesystem;
namespace pt = pc::testing;

// BIN_DIR wins if it is set; otherwise the result is bin next to the directory holding this
// executable: /out/tests/x gives /out/bin.
std::string BinDir() {
  const char* dir = getenv("BIN_DIR");
  return dir ? dir : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

// Texts of the compiled message file, as the test expects to see them.
struct RealTexts {
  std::string title;     // message 10
  std::string helpWord;  // the start of long text 481 (the name field's help)
};

// Keeps what comes before the first byte outside 32 to 126, less trailing blanks, so the result is
// plain ASCII on one row: "Name \r\nPort" gives "Name". It can be empty.
std::string Printable(std::string_view text) {
  std::string out;
  for (char c : text) {
    if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126) break;
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

// Loads the file in this process, on a headless machine started and stopped here. Printable copies
// both texts into strings of their own before FreeLongText and CloseMessages run. The shutdown
// follows a failed load too.
bool ReadRealTexts(const std::string& path, RealTexts* texts) {
  pt::StartHeadless();
  int count = kMessageIndexSize;
  bool loaded = LoadMessages(path, &count) == kMessagesLoaded;
  if (loaded) {
    texts->title = Printable(MessageText(10));
    LoadLongText(481);
    std::string_view help = LongText();
    // Without a blank, find gives npos and substr takes the whole text.
    texts->helpWord = Printable(help.substr(0, help.find(' ')));
    FreeLongText();
  }
  CloseMessages();
  pt::StopHeadless();
  return loaded;
}

// The first number in schedstat is the time spent on the CPU, in nanoseconds. The result stays -1
// if the file cannot be opened.
long long CpuNanoseconds(int pid) {
  std::ifstream file("/proc/" + std::to_string(pid) + "/schedstat");
  long long ns = -1;
  file >> ns;
  return ns;
}

TEST(ProgramTerminalTest, StartsTakesKeysAndLeavesOnEsc) {
  if (!pt::TmuxAvailable()) GTEST_SKIP() << "tmux is not installed";
  std::string program = BinDir() + "/kaltune";
  std::string messages = BinDir() + "/KALTUNE.MSG";
  ASSERT_TRUE(fs::exists(program)) << program;
  // A missing tmux or message file skips the test, while a missing program fails it.
  if (!fs::exists(messages)) GTEST_SKIP() << "no compiled message file in " << BinDir();
  RealTexts texts;
  ASSERT_TRUE(ReadRealTexts(messages, &texts));
  ASSERT_FALSE(texts.title.empty());

  // A writable array, because mkdtemp puts the new name over the X's.
  char dir[] = "/tmp/kaltune-e2e-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  pt::TmuxSession session;
  pt::TmuxOptions options;
  options.command = {program};
  // The directory is new and empty, so the program has to find its message file elsewhere than in
  // the current directory.
  options.workDir = dir;
  std::string error;
  ASSERT_TRUE(pt::StartTmux(&session, options, &error)) << error;
  EXPECT_TRUE(pt::TmuxWaitForText(session, texts.title, 5000)) << pt::TmuxCapture(session);

  // Waiting for a key costs next to nothing.
  int pid = pt::TmuxProgramPid(session);
  long long cpuBefore = CpuNanoseconds(pid);
  auto wallBefore = std::chrono::steady_clock::now();
  std::this_thread::sleep_for(std::chrono::seconds(2));
  long long cpu = CpuNanoseconds(pid) - cpuBefore;
  double wallNs = std::chrono::duration<double, std::nano>(std::chrono::steady_clock::now() - wallBefore).count();
  double share = static_cast<double>(cpu) / wallNs;
  RecordProperty("idle_cpu_share", std::to_string(share));
  // Over the two seconds slept, 0.05 allows about 100 ms of CPU time.
  EXPECT_LT(share, 0.05) << "kaltune used " << share * 100 << "% of a core waiting for a key";

  ASSERT_TRUE(pt::TmuxSendText(session, "4711"));
  ASSERT_TRUE(pt::TmuxSendKeys(session, {"Enter"}));
  ASSERT_TRUE(pt::TmuxSendText(session, "Workshop"));
  EXPECT_TRUE(pt::TmuxWaitForText(session, "Workshop", 3000)) << pt::TmuxCapture(session);
  EXPECT_TRUE(pt::TmuxWaitForText(session, "4711", 3000));
  // An empty word gives nothing to wait for, so F1 is then left out together with the Escape that
  // closes the help. The Escape after this block ends the program.
  if (!texts.helpWord.empty()) {
    ASSERT_TRUE(pt::TmuxSendKeys(session, {"F1"}));
    EXPECT_TRUE(pt::TmuxWaitForText(session, texts.helpWord, 3000)) << pt::TmuxCapture(session);
    ASSERT_TRUE(pt::TmuxSendKeys(session, {"Escape"}));
  }
  ASSERT_TRUE(pt::TmuxSendKeys(session, {"Escape"}));
  int status = -1;
  EXPECT_TRUE(pt::TmuxWaitForExit(session, &status, 5000)) << pt::TmuxCapture(session);
  EXPECT_EQ(status, 0);
  pt::StopTmux(&session);
  fs::remove_all(dir);
}

}  // namespace
}  // namespace kaltune
