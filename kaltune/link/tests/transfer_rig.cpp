/*
 * Builds the surroundings a device transfer needs on a headless machine, and runs devsim as a
 * child process at the other end of the line. BeginTransferRig sets the program's global state,
 * which the transfers work on directly, and EndTransferRig closes the serial driver before the
 * machine stops. A Devsim ties its process to one temporary directory: the link goes into COM1,
 * the memory file carries bytes in and out, and the log is searched for frames.
 */
#include "kaltune/link/tests/transfer_rig.h"

#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kaltune/config/config.h"
#include "kaltune/data/band_table.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/link/device_link.h"
#include "kaltune/link/serial_driver.h"
#include "kaltune/link/transfers.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"
#include "pc/clock.h"
#include "pc/testing/headless_harness.h"

namespace kaltune::testing {

namespace fs = std::filesystem;

static std::string BinDir() {
  const char* dir = getenv("BIN_DIR");
  return dir ? dir : ".";
}

// Cells come in pairs with the character first, hence the factor 2. The loops leave out two rows
// and columns at the top and left, one row at the bottom and two columns at the right: a window 50
// wide and 13 high gives 10 rows of 46 characters.
std::string NoticeText() {
  std::string text;
  const Window* w = noticeWindow;
  for (int row = 2; row < w->height - 1; ++row) {
    for (int col = 2; col < w->width - 2; ++col) text += static_cast<char>(w->cells[(row * w->width + col) * 2]);
    text += '\n';
  }
  return text;
}

bool BeginTransferRig() {
  std::string messages = BinDir() + "/KALTUNE.MSG";
  if (!fs::exists(messages)) return false;
  pc::testing::StartHeadless();
  // The device sees the program's pauses (a resynchronisation is an idle
  // gap on a pseudo-terminal), so they must take real time.
  pc::UseRealClock();
  InitWindows();
  InitHelpLine(videoSegment);
  int count = kMessageIndexSize;
  // The machine is already running here, so it has to be stopped before returning false; the test
  // fixture calls EndTransferRig only after a true.
  if (LoadMessages(messages, &count) != kMessagesLoaded) {
    pc::testing::StopHeadless();
    return false;
  }
  InitKeyboard();
  escPressed = false;
  CloseNotice();
  CreateWindow(12, 8, 50, 13, &noticeWindow, MessageText(kNoticeTitleMessage));
  config = ConfigState{};
  mode300 = false;
  imageState = ImageState{};
  imageState.layout = ImageLayout{28, 18, 14};
  bandTable = BandTable{};
  LoadBandTable();
  ResetBandState();
  NewImage();
  InitSerial();
  deviceLink = DeviceLinkState{};
  transfer = TransferState{};
  return true;
}

void EndTransferRig() {
  CloseSerial();
  CloseMessages();
  pc::testing::StopHeadless();
}

// A directory made earlier is kept, so memory set before Start is still there when devsim runs.
bool Devsim::Prepare() {
  if (dir.empty()) {
    char templ[] = "/tmp/kaltune-devsim-XXXXXX";
    if (!mkdtemp(templ)) return false;
    dir = templ;
  }
  link = dir + "/COM1";
  memory = dir + "/radio.bin";
  return true;
}

bool Devsim::Start(const std::vector<std::string>& args) {
  Stop();
  if (!Prepare()) return false;
  pc::testing::ChildOptions options;
  options.command = {BinDir() + "/devsim", "--link", link, "--memory", memory};
  options.command.insert(options.command.end(), args.begin(), args.end());
  options.logPath = dir + "/devsim.log";
  // A link left by an earlier run must not pass for the new one, as its existence decides the
  // result below.
  unlink(link.c_str());
  std::string error;
  pc::testing::StartLogged(options, link, 5000, &child, &error);
  setenv("COM1", link.c_str(), 1);
  return fs::exists(link);
}

void Devsim::Stop() { pc::testing::StopChild(&child); }

// The child goes first, since its log and memory file are in the directory being removed.
Devsim::~Devsim() {
  Stop();
  if (!dir.empty()) fs::remove_all(dir);
}

std::string Devsim::Log() const {
  std::ifstream in(dir + "/devsim.log");
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Counts a line once however often the piece occurs in it. Pieces match as plain text: "address 1
// " needs its final space to keep out address 10.
int Devsim::FramesWith(const std::string& piece) const {
  std::string log = Log();
  int n = 0;
  size_t at = 0;
  while ((at = log.find("frame ", at)) != std::string::npos) {
    size_t end = log.find('\n', at);
    if (log.substr(at, end - at).find(piece) != std::string::npos) ++n;
    at = end == std::string::npos ? log.size() : end;
  }
  return n;
}

std::vector<uint8_t> Devsim::Memory() const {
  std::ifstream in(memory, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces the whole file, so an empty vector leaves it with no bytes. Prepare must have run to
// set the path.
void Devsim::SetMemory(const std::vector<uint8_t>& bytes) const {
  std::ofstream out(memory, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

}  // namespace kaltune::testing
