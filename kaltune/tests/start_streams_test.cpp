// The real kaltune binary started as a script, a CI job or a user would
// start it: standard input and output files, /dev/null or a terminal. The
// message file is looked for first: without it the fatal text goes to
// standard output, bare, with exit code 0, whatever the streams are; with
// it, a program that has no terminal says so on standard error and ends
// with 1, before it writes any file.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <csignal>
#include <cstring>

#include <filesystem>
#include <string>

#include "kaltune/shell/startup.h"
#include "kaltune/shell/tests/shell_fixture.h"
#include "pc/testing/child_process.h"

namespace kaltune {
namespace {

namespace fs = std::filesystem;
namespace pt = pc::testing;

std::string BinDir() {
  const char* dir = getenv("BIN_DIR");
  return dir ? dir : (fs::read_symlink("/proc/self/exe").parent_path().parent_path() / "bin").string();
}

std::string ReadText(const std::string& path) {
  std::vector<uint8_t> bytes = testing::ReadBytes(path);
  return std::string(bytes.begin(), bytes.end());
}

enum class Streams {
  files,              // standard input /dev/null, output and error to files
  terminal,           // all three on a terminal
  terminalButOutput,  // input and error on a terminal, output to a file
};

struct StartCase {
  const char* name;
  bool messageFile;
  Streams streams;
  int exitCode;
  const char* stdoutText;  // exactly what reaches standard output
  const char* stderrHas;   // part of what reaches standard error ("" : nothing at all)
};

const StartCase kStartCases[] = {
    {"NoMessageFileNoTerminal", false, Streams::files, 0, kMessageFileMissing, ""},
    {"NoMessageFileOnATerminalWritesNoTerminalCodes", false, Streams::terminal, 0, kMessageFileMissing, ""},
    {"NoMessageFileOutputToAFile", false, Streams::terminalButOutput, 0, kMessageFileMissing, ""},
    {"NoTerminalForInput", true, Streams::files, 1, "",
     "kaltune: this program needs a terminal: its standard input is not one"},
    {"NoTerminalForOutput", true, Streams::terminalButOutput, 1, "",
     "kaltune: this program needs a terminal: its standard output is not one"},
};

// A program tree of its own: bin/ for the program (and its message file
// where a case wants one), work/ as the current directory.
class ProgramDirTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char dir[] = "/tmp/kaltune-start-XXXXXX";
    ASSERT_NE(mkdtemp(dir), nullptr);
    dir_ = dir;
    fs::create_directory(dir_ + "/bin");
    fs::create_directory(dir_ + "/work");
  }
  void TearDown() override {
    pt::KillChild(&child_);
    fs::remove_all(dir_);
  }
  std::string dir_;
  pt::Child child_;
};

class StartStreamsTest : public ProgramDirTest, public ::testing::WithParamInterface<StartCase> {};

TEST_P(StartStreamsTest, ReportsOnTheRightStreamWithTheRightCode) {
  const StartCase& c = GetParam();
  // A copy of the program, so that its own directory holds a message file
  // or not as the case wants.
  std::string program = dir_ + "/bin/kaltune";
  fs::copy_file(BinDir() + "/kaltune", program);
  if (c.messageFile) {
    ASSERT_TRUE(testing::CopyBuiltMessages(dir_ + "/bin/KALTUNE.MSG"));
  }

  pt::ChildOptions options;
  options.command = {program};
  options.workDir = dir_ + "/work";
  options.environment = {"TERM=xterm-256color"};
  options.terminal = c.streams != Streams::files;
  if (c.streams != Streams::terminal) options.stdoutPath = dir_ + "/stdout.txt";
  if (c.streams == Streams::files) options.stderrPath = dir_ + "/stderr.txt";
  std::string error;
  ASSERT_TRUE(pt::StartChild(options, &child_, &error)) << error;
  int status = -1;
  ASSERT_TRUE(pt::WaitChild(&child_, 10000, &status)) << "still running; terminal shows:\n" << child_.output;
  EXPECT_EQ(status, c.exitCode);

  // On a terminal, standard error is the terminal too.
  std::string out = c.streams == Streams::terminal ? child_.output : ReadText(dir_ + "/stdout.txt");
  std::string err = c.streams == Streams::files ? ReadText(dir_ + "/stderr.txt")
                    : c.streams == Streams::terminalButOutput ? child_.output : "";
  EXPECT_EQ(out, c.stdoutText);
  if (*c.stderrHas) {
    EXPECT_NE(err.find(c.stderrHas), std::string::npos) << err;
  } else {
    EXPECT_EQ(err, "");
  }
  EXPECT_FALSE(fs::exists(dir_ + "/work/KALTUNE.CFG")) << "nothing is written before the terminal is taken";
}

INSTANTIATE_TEST_SUITE_P(Cases, StartStreamsTest, ::testing::ValuesIn(kStartCases),
                         [](const ::testing::TestParamInfo<StartCase>& info) { return info.param.name; });

// Its message file or configuration a FIFO, a socket or a device: the
// program must neither hang in an open nor in a read. Without a usable
// message file it says so; with an unusable configuration it starts all
// the same, and a SIGTERM ends it. Each wait has a limit.
enum class Node { fifo, socket, devNull };

struct FileCase {
  const char* name;
  const char* file;  // in bin/ for the message file, in work/ for the configuration
  Node node;
  bool starts;       // reaches the main screen (else: the fatal text)
};

const FileCase kFileCases[] = {
    {"MessageFileFifo", "bin/KALTUNE.MSG", Node::fifo, false},
    {"MessageFileSocket", "bin/KALTUNE.MSG", Node::socket, false},
    {"MessageFileDevNull", "bin/KALTUNE.MSG", Node::devNull, false},
    {"ConfigurationFifo", "work/KALTUNE.CFG", Node::fifo, true},
    {"ConfigurationSocket", "work/KALTUNE.CFG", Node::socket, true},
};

class StartFilesTest : public ProgramDirTest, public ::testing::WithParamInterface<FileCase> {
 protected:
  void TearDown() override {
    if (sock_ >= 0) close(sock_);
    ProgramDirTest::TearDown();
  }
  void MakeNode(const std::string& path, Node node) {
    switch (node) {
      case Node::fifo: ASSERT_EQ(mkfifo(path.c_str(), 0644), 0); break;
      case Node::devNull: fs::create_symlink("/dev/null", path); break;
      case Node::socket: {
        sock_ = socket(AF_UNIX, SOCK_STREAM, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        ASSERT_LT(path.size(), sizeof address.sun_path);
        strcpy(address.sun_path, path.c_str());
        ASSERT_EQ(bind(sock_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
        break;
      }
    }
  }
  int sock_ = -1;
};

TEST_P(StartFilesTest, NeverBlocksOnAFileThatIsNoFile) {
  const FileCase& c = GetParam();
  std::string program = dir_ + "/bin/kaltune";
  fs::copy_file(BinDir() + "/kaltune", program);
  if (c.starts) {
    ASSERT_TRUE(testing::CopyBuiltMessages(dir_ + "/bin/KALTUNE.MSG"));
  }
  MakeNode(dir_ + "/" + c.file, c.node);

  pt::ChildOptions options;
  options.command = {program};
  options.workDir = dir_ + "/work";
  options.environment = {"TERM=xterm-256color"};
  options.terminal = true;
  std::string error;
  ASSERT_TRUE(pt::StartChild(options, &child_, &error)) << error;
  int status = -1;
  if (c.starts) {
    EXPECT_TRUE(pt::ReadChildUntil(&child_, "V2.08", 10000)) << "no main screen:\n" << child_.output;
    pt::SignalChild(child_, SIGTERM);
    ASSERT_TRUE(pt::WaitChild(&child_, 5000, &status)) << "SIGTERM did not end it";
  } else {
    ASSERT_TRUE(pt::WaitChild(&child_, 10000, &status)) << "still running:\n" << child_.output;
    EXPECT_EQ(status, 0);
    EXPECT_EQ(child_.output, kMessageFileMissing);
  }
  struct stat st;
  ASSERT_EQ(lstat((dir_ + "/" + c.file).c_str(), &st), 0);
  EXPECT_FALSE(S_ISREG(st.st_mode)) << "the node was replaced by a file";
}

INSTANTIATE_TEST_SUITE_P(Cases, StartFilesTest, ::testing::ValuesIn(kFileCases),
                         [](const ::testing::TestParamInfo<FileCase>& info) { return info.param.name; });

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitizerBuild = true;
#elif defined(__has_feature)
constexpr bool kSanitizerBuild = __has_feature(address_sanitizer);
#else
constexpr bool kSanitizerBuild = false;
#endif

// In a sanitizer build the sanitizers' own messages go to their log, never
// onto the terminal the program draws on. Task switches no longer make the
// sanitizer warn, so the message here is its exit statistics, asked for
// through ASAN_OPTIONS and written when the program leaves (Alt-X).
TEST_F(ProgramDirTest, SanitizerMessagesGoToTheirLogNotTheScreen) {
  if (!kSanitizerBuild) GTEST_SKIP() << "not a sanitizer build";
  std::string program = dir_ + "/bin/kaltune";
  fs::copy_file(BinDir() + "/kaltune", program);
  ASSERT_TRUE(testing::CopyBuiltMessages(dir_ + "/bin/KALTUNE.MSG"));
  pt::ChildOptions options;
  options.command = {program};
  options.workDir = dir_ + "/work";
  options.environment = {"TERM=xterm-256color", "PC_SANITIZER_LOG=" + dir_ + "/sanitizer",
                         "ASAN_OPTIONS=detect_leaks=1:abort_on_error=1:atexit=1:print_stats=1"};
  options.terminal = true;
  std::string error;
  ASSERT_TRUE(pt::StartChild(options, &child_, &error)) << error;
  const pid_t pid = child_.pid;
  ASSERT_TRUE(pt::ReadChildUntil(&child_, "V2.08", 10000)) << child_.output;
  pt::ReadChildUntil(&child_, "", 500);  // the background task has run by now
  ASSERT_EQ(write(child_.terminal, "\x1bx", 2), 2);  // Alt-X
  int status = -1;
  ASSERT_TRUE(pt::WaitChild(&child_, 5000, &status)) << child_.output;
  EXPECT_EQ(status, 0);
  EXPECT_EQ(child_.output.find("Sanitizer"), std::string::npos) << child_.output;
  EXPECT_EQ(child_.output.find("Stats:"), std::string::npos);
  std::string log = ReadText(dir_ + "/sanitizer." + std::to_string(pid));
  EXPECT_NE(log.find("AddressSanitizer exit stats"), std::string::npos) << "the log holds: " << log;
}

}  // namespace
}  // namespace kaltune
