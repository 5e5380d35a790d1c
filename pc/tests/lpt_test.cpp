#include "pc/lpt.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "pc/ports.h"

namespace {

namespace fs = std::filesystem;

const char* const kVariables[3] = {"LPT1", "LPT2", "LPT3"};
const uint16_t kBases[3] = {pc::kLpt1Base, pc::kLpt2Base, pc::kLpt3Base};

// A file that can't be opened reads as empty, so a case that prints nothing passes whether or not
// its file was created.
std::string ReadFile(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

std::string AllByteValues() {
  std::string bytes;
  // The counter is an int because an 8-bit one would wrap from 255 to 0 and never reach the limit.
  for (int i = 0; i < 256; ++i) bytes += static_cast<char>(i);
  return bytes;
}

class PrinterTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp writes the final name into this array, so it can't be a string constant.
    char name[] = "/tmp/lpt_test_XXXXXX";
    ASSERT_NE(mkdtemp(name), nullptr);
    dir = name;
    for (const char* v : kVariables) unsetenv(v);
    pc::ResetPrinters();
  }
  void TearDown() override {
    // Resetting first closes the sinks, so nothing is still writing to the folder when it is
    // removed.
    pc::ResetPrinters();
    for (const char* v : kVariables) unsetenv(v);
    fs::remove_all(dir);
  }
  // Names the sink of LPT n+1 and makes the ports read it.
  void Attach(int n, const std::string& sink) {
    setenv(kVariables[n], sink.c_str(), 1);
    pc::ResetPrinters();
  }
  fs::path dir;
};

// --- registers and the strobe ---

class LptTest : public PrinterTest {};

// Offsets from a port's base address. Offset 1, the status, is left out because these tests only
// read it.
enum Step : uint16_t { kData = 0, kControl = 2 };
struct Write {
  Step reg;
  uint8_t value;
};
struct StrobeCase {
  const char* name;
  std::vector<Write> writes;
  std::string printed;
};

TEST_F(LptTest, StrobePrintsTheLatchOncePerPulse) {
  // Printing happens when bit 0 of the control register goes from 0 to 1. In the held case 0x0D is
  // written twice with no 0 between, so 'B' reaches the latch but is not printed.
  const StrobeCase cases[] = {
      {"ECh then EDh, as a spooler pulses",
       {{kData, 'A'}, {kControl, 0xEC}, {kControl, 0xED}, {kData, 'B'}, {kControl, 0xEC}, {kControl, 0xED}},
       "AB"},
      {"bit 0 set then cleared",
       {{kData, 'A'}, {kControl, 0x0D}, {kControl, 0x0C}, {kData, 'B'}, {kControl, 0x0D}, {kControl, 0x0C}},
       "AB"},
      {"held strobe is one pulse", {{kData, 'A'}, {kControl, 0x0D}, {kData, 'B'}, {kControl, 0x0D}}, "A"},
      {"data alone prints nothing", {{kData, 'A'}, {kData, 'B'}, {kControl, 0x0C}}, ""},
      {"same latch, two pulses", {{kData, 'X'}, {kControl, 0xED}, {kControl, 0xEC}, {kControl, 0xED}}, "XX"},
  };
  for (int port = 0; port < 3; ++port) {
    for (const StrobeCase& c : cases) {
      SCOPED_TRACE(std::string(kVariables[port]) + ": " + c.name);
      // Sinks are appended to, so each port and case gets a file of its own; a shared one would
      // still hold the output of earlier cases.
      fs::path file = dir / (std::string(kVariables[port]) + c.name);
      Attach(port, file.string());
      for (const Write& w : c.writes) pc::OutPort(kBases[port] + w.reg, w.value);
      EXPECT_EQ(ReadFile(file), c.printed);
      unsetenv(kVariables[port]);
    }
  }
}

TEST_F(LptTest, EveryByteValuePassesAndOnlyToItsOwnPort) {
  for (int n = 0; n < 3; ++n) setenv(kVariables[n], (dir / kVariables[n]).c_str(), 1);
  pc::ResetPrinters();
  for (int port = 0; port < 3; ++port) {
    // Each port prints its own tag first, so a mix-up of ports shows.
    std::string bytes = std::string(1, static_cast<char>('1' + port)) + AllByteValues();
    for (char c : bytes) {
      pc::OutPort(kBases[port], static_cast<uint8_t>(c));
      // 0xEC clears bit 0 so that 0xED can raise it again. Without it the strobe would stay held
      // after the first byte and the rest would not print.
      pc::OutPort(kBases[port] + 2, 0xEC);
      pc::OutPort(kBases[port] + 2, 0xED);
    }
  }
  for (int port = 0; port < 3; ++port)
    EXPECT_EQ(ReadFile(dir / kVariables[port]), std::string(1, static_cast<char>('1' + port)) + AllByteValues())
        << kVariables[port];
}

TEST_F(LptTest, RegistersReadBack) {
  pc::OutPort(pc::kLpt2Base, 0x5A);
  pc::OutPort(pc::kLpt2Base + 2, 0xEC);
  EXPECT_EQ(pc::InPort(pc::kLpt2Base), 0x5A);
  EXPECT_EQ(pc::InPort(pc::kLpt2Base + 2), 0xEC);
  EXPECT_EQ(pc::InPort(pc::kLpt1Base + 2), 0x0C) << "other ports keep their power-up control";
  // A reset also returns the registers to their power-up values, 0x00 for data and 0x0C for
  // control.
  pc::ResetPrinters();
  EXPECT_EQ(pc::InPort(pc::kLpt2Base), 0x00);
  EXPECT_EQ(pc::InPort(pc::kLpt2Base + 2), 0x0C);
}

// --- status with and without a working sink ---

struct StatusCase {
  const char* name;
  std::string sink;  // "" unset; "@" replaced by the test folder
  bool printFirst;   // try one byte before asking
  uint8_t status;
  uint8_t bios;
};

TEST_F(LptTest, StatusShowsWhetherThePrinterCanPrint) {
  // /dev/full can be opened but refuses each write, so that row has to print a byte before the
  // error can show. The missing folder and the empty command are reported without printing.
  const StatusCase cases[] = {
      {"no sink", "", false, 0x40, 0x08},
      {"new file, before printing", "@/new.prn", false, 0xD8, 0x90},
      {"new file, after printing", "@/new2.prn", true, 0xD8, 0x90},
      {"pipe not started yet", "|cat > /dev/null", false, 0xD8, 0x90},
      {"folder that does not exist", "@/missing/out.prn", false, 0x60, 0x28},
      {"a folder, not a file", "@", false, 0x60, 0x28},
      {"full disk", "/dev/full", true, 0x60, 0x28},
      {"empty command", "|", false, 0x60, 0x28},
  };
  for (const StatusCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sink = c.sink;
    // "@/new.prn" becomes a path inside the test folder, and "@" alone becomes the folder itself.
    if (!sink.empty() && sink[0] == '@') sink = dir.string() + sink.substr(1);
    if (sink.empty())
      unsetenv("LPT1");
    else
      setenv("LPT1", sink.c_str(), 1);
    pc::ResetPrinters();
    if (c.printFirst) pc::BiosPrintChar(0, 'x');
    EXPECT_EQ(pc::InPort(pc::kLpt1Base + 1), c.status);
    EXPECT_EQ(pc::BiosPrinterStatus(0), c.bios);
  }
  EXPECT_FALSE(fs::exists(dir / "new.prn")) << "asking the status must not create the file";
}

TEST_F(PrinterTest, WithoutSinkTakesNothing) {
  // 0x09 is the status without a sink, 0x08, plus the time-out bit 0x01. A printer number past the
  // last port gets the same answer.
  EXPECT_EQ(pc::BiosPrintChar(0, 'x'), 0x09);
  EXPECT_EQ(pc::BiosPrintChar(7, 'x'), 0x09) << "no such printer";
  EXPECT_EQ(pc::BiosPrinterStatus(3), 0x08);
  const uint8_t text[] = {'a', 'b'};
  EXPECT_EQ(pc::DosPrinterWrite(text, sizeof text), 0u);
}

TEST_F(PrinterTest, FullDiskReportsErrorAndTimeOut) {
  Attach(0, "/dev/full");
  // The error status 0x28 with the time-out bit 0x01 added.
  EXPECT_EQ(pc::BiosPrintChar(0, 'x'), 0x29);
  const uint8_t text[] = {'a', 'b'};
  EXPECT_EQ(pc::DosPrinterWrite(text, sizeof text), 0u);
  EXPECT_EQ(pc::InPort(pc::kLpt1Base + 1), 0x60);
}

// --- why a printer cannot print ---

struct ProblemCase {
  const char* name;
  std::string sink;        // "" unset; "@" replaced by the test folder
  bool printFirst;         // one byte through the DOS device, then a moment
  pc::PrinterError before; // PrinterStateOf, opening nothing
  pc::PrinterError opened; // OpenPrinter
  const char* words;       // in the host's reason, "" for none
};

TEST_F(PrinterTest, StateSaysWhichPrinterAndWhyItCannotPrint) {
  using E = pc::PrinterError;
  const ProblemCase cases[] = {
      {"not set", "", false, E::notSet, E::notSet, ""},
      {"set empty", "-", false, E::notSet, E::notSet, ""},
      {"a new file", "@/out.prn", false, E::none, E::none, ""},
      {"a folder that does not exist", "@/missing/out.prn", false, E::cannotOpen, E::cannotOpen,
       "No such file or directory"},
      {"a folder, not a file", "@", false, E::cannotOpen, E::cannotOpen, "Is a directory"},
      {"no command after the bar", "|  ", false, E::cannotOpen, E::cannotOpen, "no command"},
      {"a command that reads", "|cat > /dev/null", false, E::none, E::none, ""},
      {"a command that is not there", "|no-such-command-here", true, E::stopped, E::none,
       "the command was not found (exit status 127)"},
      {"a full disk", "/dev/full", true, E::stopped, E::none, "No space left on device"},
  };
  for (const ProblemCase& c : cases) {
    SCOPED_TRACE(c.name);
    std::string sink = c.sink == "-" ? "" : c.sink;
    if (!sink.empty() && sink[0] == '@') sink = dir.string() + sink.substr(1);
    if (c.sink.empty()) {
      unsetenv("LPT2");
    } else {
      setenv("LPT2", sink.c_str(), 1);
    }
    pc::ResetPrinters();
    if (c.printFirst) {
      // The printer takes a byte, then fails: the command ends at once,
      // the disk refuses the write.
      uint8_t byte = 'x';
      for (int i = 0; i < 200 && pc::PrinterStateOf(1).reason == E::none; ++i) {
        pc::OutPort(pc::kLpt2Base, byte);
        pc::OutPort(pc::kLpt2Base + 2, 0xEC);
        pc::OutPort(pc::kLpt2Base + 2, 0xED);
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
      }
    }
    pc::PrinterState state = pc::PrinterStateOf(1);
    EXPECT_EQ(state.name, "LPT2");
    EXPECT_EQ(state.sink, sink);
    EXPECT_EQ(state.reason, c.before);
    if (c.before == E::stopped) {
      EXPECT_NE(state.osReason.find(c.words), std::string::npos) << state.osReason;
    }
    // Opening gives a failed printer a new start; one that cannot open
    // says why it could not.
    state = pc::OpenPrinter(1);
    // A command that is not there may have ended again already.
    bool endedAgain = !c.sink.empty() && c.sink[0] == '|' && c.before == E::stopped && state.reason == E::stopped;
    if (!endedAgain) {
      EXPECT_EQ(state.reason, c.opened);
    }
    if (c.opened == E::cannotOpen) {
      EXPECT_NE(state.osReason.find(c.words), std::string::npos) << state.osReason;
    } else if (state.reason == E::none) {
      EXPECT_EQ(state.osReason, "");
    }
  }
  EXPECT_FALSE(fs::exists(dir / "missing"));
  EXPECT_EQ(pc::PrinterAtPort(pc::kLpt1Base), 0);
  EXPECT_EQ(pc::PrinterAtPort(pc::kLpt2Base), 1);
  EXPECT_EQ(pc::PrinterAtPort(pc::kLpt3Base), 2);
  EXPECT_EQ(pc::PrinterAtPort(0), -1);
}

TEST_F(PrinterTest, OpeningCreatesTheFileBeforeTheFirstByte) {
  Attach(2, (dir / "early.prn").string());
  EXPECT_EQ(pc::OpenPrinter(2).reason, pc::PrinterError::none);
  EXPECT_TRUE(fs::exists(dir / "early.prn"));
  EXPECT_EQ(ReadFile(dir / "early.prn"), "");
}

// Closing the printers (the program ends) does not wait for a command that
// goes on after its input has ended; a quick one still finishes first.
TEST_F(PrinterTest, ClosingDoesNotWaitForACommandThatGoesOn) {
  fs::path out = dir / "quick.prn";
  setenv("LPT1", ("|cat > " + out.string()).c_str(), 1);
  setenv("LPT2", "|cat > /dev/null; sleep 5", 1);
  pc::ResetPrinters();
  pc::BiosPrintChar(0, 'q');
  pc::BiosPrintChar(1, 's');
  auto start = std::chrono::steady_clock::now();
  pc::ResetPrinters();
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  EXPECT_LT(seconds, 2.0) << "the 5 s command was waited for";
  EXPECT_EQ(ReadFile(out), "q");
}

// --- the BIOS and DOS paths ---

TEST_F(PrinterTest, BiosAndDosBytesArriveUnchanged) {
  fs::path lpt1 = dir / "lpt1.prn";
  fs::path lpt2 = dir / "lpt2.prn";
  {
    // The inner block closes this stream, so "old\n" is in the file before the printer appends to
    // it.
    std::ofstream existing(lpt1, std::ios::binary);
    existing << "old\n";
  }
  setenv("LPT1", lpt1.c_str(), 1);
  setenv("LPT2", lpt2.c_str(), 1);
  pc::ResetPrinters();

  for (char c : AllByteValues()) EXPECT_EQ(pc::BiosPrintChar(0, static_cast<uint8_t>(c)), pc::kPrinterReady);
  std::string raw = "\r\n\x1A\x1B@\x00\xFF|";
  raw += AllByteValues();
  EXPECT_EQ(pc::DosPrinterWrite(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()), raw.size());
  EXPECT_EQ(pc::BiosPrintChar(1, 'Q'), pc::kPrinterReady);

  // Flushed at once: readable without closing anything.
  EXPECT_EQ(ReadFile(lpt1), "old\n" + AllByteValues() + raw);
  EXPECT_EQ(ReadFile(lpt2), "Q");
}

// --- pipes ---

TEST_F(PrinterTest, PipeCarriesEveryPath) {
  fs::path out = dir / "piped.prn";
  Attach(0, "|cat > " + out.string());
  std::string expected;
  // The explicit length 5 keeps the zero byte and the 0xFF after it, which a plain C string would
  // cut off.
  for (char c : std::string("reg\x00\xFF", 5)) {
    pc::OutPort(pc::kLpt1Base, static_cast<uint8_t>(c));
    pc::OutPort(pc::kLpt1Base + 2, 0xEC);
    pc::OutPort(pc::kLpt1Base + 2, 0xED);
    expected += c;
  }
  pc::BiosPrintChar(0, 'B');
  expected += 'B';
  std::string raw = AllByteValues();
  EXPECT_EQ(pc::DosPrinterWrite(reinterpret_cast<const uint8_t*>(raw.data()), raw.size()), raw.size());
  expected += raw;
  pc::ResetPrinters();  // closes the pipe and waits for cat
  EXPECT_EQ(ReadFile(out), expected);
}

TEST_F(PrinterTest, CommandThatEndsIsAnErrorNotACrash) {
  // Whatever the program did about SIGPIPE, a closed pipe must not end it.
  struct sigaction old {};
  struct sigaction defaults {};
  // The default action of SIGPIPE ends the process, so the test only survives if the printer code
  // deals with the closed pipe itself.
  defaults.sa_handler = SIG_DFL;
  sigaction(SIGPIPE, &defaults, &old);

  Attach(0, "|true");
  pc::BiosPrintChar(0, 'x');  // starts the command, which reads nothing
  uint8_t status = 0;
  // The command may take a moment to end, and until then writes into the pipe can succeed. The
  // loop tries for about two seconds, 400 rounds of 5 ms.
  for (int i = 0; i < 400 && status != 0x28; ++i) {
    pc::BiosPrintChar(0, 'y');
    status = pc::BiosPrinterStatus(0);
    if (status != 0x28) std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  EXPECT_EQ(status, 0x28);
  EXPECT_EQ(pc::InPort(pc::kLpt1Base + 1), 0x60);
  EXPECT_EQ(pc::BiosPrintChar(0, 'z'), 0x29);
  sigaction(SIGPIPE, &old, nullptr);
}

// A FIFO stands for a printer that takes bytes only when it is ready: the
// test holds the reading end and decides when to take them.
TEST_F(PrinterTest, BusyWhileTheReaderLagsAndFailedWhenItLeaves) {
  fs::path fifo = dir / "printer.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  // Opened before Attach so that the FIFO has a reader when the port opens it. O_NONBLOCK lets
  // this open succeed without a writer and makes later reads return at once when the FIFO is
  // empty.
  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  Attach(0, fifo.string());

  // Strobe until the printer says busy; a byte strobed while ready is taken.
  size_t strobes = 0;
  // The limit, about four million strobes, ends the loop if the printer never becomes busy.
  while (pc::InPort(pc::kLpt1Base + 1) == 0xD8 && strobes < (1u << 22)) {
    pc::OutPort(pc::kLpt1Base, static_cast<uint8_t>(strobes));
    pc::OutPort(pc::kLpt1Base + 2, 0x0D);
    pc::OutPort(pc::kLpt1Base + 2, 0x0C);
    ++strobes;
  }
  // Busy is the ready value with bit 7 cleared: 0xD8 becomes 0x58, and in the BIOS status 0x90
  // becomes 0x10.
  EXPECT_EQ(pc::InPort(pc::kLpt1Base + 1), 0x58);
  EXPECT_EQ(pc::BiosPrinterStatus(0), 0x10);

  // The BIOS waits for the reader instead of losing the character.
  std::string received;
  // The delay lets the BIOS call start while the FIFO is still full; taking up to 8192 bytes then
  // makes room for its character.
  std::thread lateReader([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    std::vector<char> room(8192);
    ssize_t n = read(reader, room.data(), room.size());
    if (n > 0) received.append(room.data(), static_cast<size_t>(n));
  });
  uint8_t status = pc::BiosPrintChar(0, '!');
  // The join must come before received is used here, as the thread appends to it.
  lateReader.join();
  // Bit 7 is left out of the mask because the printer may be ready or busy again by now.
  EXPECT_EQ(status & 0x29, 0) << "no time-out, no error";

  // Everything that went in comes out in order, the BIOS byte last.
  char chunk[65536];
  ssize_t n;
  while ((n = read(reader, chunk, sizeof chunk)) > 0) received.append(chunk, static_cast<size_t>(n));
  EXPECT_EQ(pc::InPort(pc::kLpt1Base + 1), 0xD8);
  ASSERT_EQ(received.size(), strobes + 1);
  // The bytes sent were the strobe count cut to 8 bits, so strobe 256 sent 0 again and the
  // comparison wraps the same way.
  for (size_t i = 0; i < strobes; ++i) ASSERT_EQ(static_cast<uint8_t>(received[i]), static_cast<uint8_t>(i)) << i;
  EXPECT_EQ(received.back(), '!');

  close(reader);
  // A new pulse tries to print the latch with no reader left, which turns the status to error.
  pc::OutPort(pc::kLpt1Base + 2, 0x0D);
  EXPECT_EQ(pc::InPort(pc::kLpt1Base + 1), 0x60);
}

// A FIFO not opened yet may already be full (another writer filled it) or
// have no reader: its status says so before the first byte, so a program
// that strobes only when it reads ready loses none.
TEST_F(PrinterTest, AFifoIsAskedBeforeItsFirstByte) {
  fs::path fifo = dir / "printer.fifo";
  ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
  Attach(0, fifo.string());
  EXPECT_EQ(pc::InPort(pc::kLpt1Base + 1), 0x58) << "no reader yet: not ready, and no failure";

  int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK);
  ASSERT_GE(reader, 0);
  int filler = open(fifo.c_str(), O_WRONLY | O_NONBLOCK);
  ASSERT_GE(filler, 0);
  std::vector<char> block(4096, 'f');
  size_t filled = 0;
  for (ssize_t n; (n = write(filler, block.data(), block.size())) > 0;) filled += static_cast<size_t>(n);
  close(filler);
  EXPECT_EQ(pc::InPort(pc::kLpt1Base + 1), 0x58) << "full before the first byte";

  // As a spooler prints: a byte strobed only when the status reads ready,
  // the reader taking a little while it does not.
  std::string received;
  char chunk[4096];
  for (char byte : std::string("ABC")) {
    for (int i = 0; i < 1000 && pc::InPort(pc::kLpt1Base + 1) != 0xD8; ++i) {
      ssize_t n = read(reader, chunk, sizeof chunk);
      if (n > 0) received.append(chunk, static_cast<size_t>(n));
    }
    pc::OutPort(pc::kLpt1Base, static_cast<uint8_t>(byte));
    pc::OutPort(pc::kLpt1Base + 2, 0xEC);
    pc::OutPort(pc::kLpt1Base + 2, 0xED);
  }
  for (ssize_t n; (n = read(reader, chunk, sizeof chunk)) > 0;) received.append(chunk, static_cast<size_t>(n));
  close(reader);
  ASSERT_EQ(received.size(), filled + 3);
  EXPECT_EQ(received.substr(filled), "ABC");
}

}  // namespace
