/*
 * Decides from the arguments whether the interactive program starts or one job runs without a
 * screen, and runs that job. RunCommandLine parses and checks the request, brings up the machine,
 * the serial driver and the startup data, hands over to RunJob, and takes everything down again in
 * one place. The jobs work on the same global image, transfer and configuration state as the
 * function keys, so the order of storing, packing, loading and saving matters as it does there. A
 * job tells its outcome through its exit status, and the reason for a failure through Say.
 */
#include "kaltune/shell/command_line.h"

#include <cerrno>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/data/channel_plan_csv.h"
#include "kaltune/data/clock_record.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/image_listing.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/link/device_registers.h"
#include "kaltune/link/serial_driver.h"
#include "kaltune/link/transfers.h"
#include "kaltune/messages/messages.h"
#include "kaltune/print/print_spooler.h"
#include "kaltune/print/report.h"
#include "kaltune/shell/command_keys.h"
#include "kaltune/shell/data_files.h"
#include "kaltune/shell/read_backup.h"
#include "kaltune/shell/startup.h"
#include "pc/batch_job.h"
#include "pc/dos_files.h"
#include "pc/machine.h"
#include "pc/serial_ports.h"
#include "pc/uart8250.h"
#include "radioprog_version.h"

namespace kaltune {

namespace {

// Handed to the job helpers as the program's name, for messages, progress and the final status.
constexpr const char* kProgram = "kaltune";

// A Windows user names ports, not device paths, and reads the manual
// beside the program.
#ifdef _WIN32
constexpr const char* kUsage =
    "usage: kaltune [300]                         the interactive program\n"
    "       kaltune [300] --read FILE.DAT [--port P]\n"
    "       kaltune [300] --write FILE.DAT [--port P]\n"
    "       kaltune --show FILE.DAT\n"
    "       kaltune --diff A.DAT B.DAT\n"
    "       kaltune --report FILE.DAT [OUT] [--plain]\n"
    "       kaltune --export-csv FILE.DAT [OUT.csv]\n"
    "       kaltune --import-csv IN.csv FILE.DAT [--renumber]\n"
    "       kaltune [300] --port P                 the interactive program on port P\n"
    "       kaltune --list-ports [--port P] | --help | --version\n"
    "Edits a radio data image and reads and writes it through a programming\n"
    "device; P is COM1, COM2 or another COM port such as COM3 (set COM1=COM3\n"
    "makes COM1 that port; --list-ports lists them). 300, the first argument,\n"
    "is for devices that need the 300 mode (\"300\" on the status bar): the band\n"
    "of an image read from the device is then told by that mode's rule, and a\n"
    "write refuses what would read back in another band (136-174 MHz channels\n"
    "at 148.8 MHz and above). With a job the program runs it without the\n"
    "screen; its progress goes to standard error. Exit status 0 done (--diff:\n"
    "equal), 1 failed (--diff: different), 2 usage.\n"
    "Images read from a device are also kept in BACKUP\\ (KALTUNE_BACKUP).\n"
    "See kaltune.txt.\n";
#else
constexpr const char* kUsage =
    "usage: kaltune [300]                         the interactive program\n"
    "       kaltune [300] --read FILE.DAT [--port P]\n"
    "       kaltune [300] --write FILE.DAT [--port P]\n"
    "       kaltune --show FILE.DAT\n"
    "       kaltune --diff A.DAT B.DAT\n"
    "       kaltune --report FILE.DAT [OUT] [--plain]\n"
    "       kaltune --export-csv FILE.DAT [OUT.csv]\n"
    "       kaltune --import-csv IN.csv FILE.DAT [--renumber]\n"
    "       kaltune [300] --port P                 the interactive program on port P\n"
    "       kaltune --list-ports [--port P] | --help | --version\n"
    "Edits a radio data image and reads and writes it through a programming\n"
    "device; P is COM1, COM2 or a serial device (COM1=DEVICE, COM2=DEVICE set\n"
    "the ports). 300, the first argument, is for devices that need the 300 mode\n"
    "(\"300\" on the status bar): the band of an image read from the device is\n"
    "then told by that mode's rule, and a write refuses what would read back in\n"
    "another band (136-174 MHz channels at 148.8 MHz and above). With a job the\n"
    "program runs it without the screen; its progress goes to standard error. Exit\n"
    "status 0 done (--diff: equal), 1 failed (--diff: different), 2 usage.\n"
    "Images read from a device are also kept in BACKUP/ (KALTUNE_BACKUP).\n"
    "See kaltune(1).\n";
#endif

// kNone stands for a request that has options but no job, such as a lone --port; it starts the
// interactive program.
enum Command : int { kNone = 0, kRead, kWrite, kShow, kDiff, kReport, kExportCsv, kImportCsv, kListPorts, kHelp, kVersion };

// The two numbers after each command are its required and its optional file arguments, as in the
// usage text: --report takes 1 and 1, FILE.DAT and OUT. RunJob indexes the file list on the
// strength of these counts, so a change here needs one there. The last two lists are the option
// that takes a value and the plain switches.
const pc::JobSyntax kSyntax = {
    kProgram,
    kUsage,
    {
        {"--read", kRead, 1, 0},
        {"--write", kWrite, 1, 0},
        {"--show", kShow, 1, 0},
        {"--diff", kDiff, 2, 0},
        {"--report", kReport, 1, 1},
        {"--export-csv", kExportCsv, 1, 1},
        {"--import-csv", kImportCsv, 2, 0},
        {"--list-ports", kListPorts, 0, 0},
        {"--help", kHelp, 0, 0},
        {"--version", kVersion, 0, 0},
    },
    {"--port"},
    {"--plain", "--renumber"},
};

// A data file is at most the image; one byte more tells a longer file.
constexpr size_t kLargestDataFile = kImageBytes + 1;
// Far more than 255 channels take; a larger plan is refused whole.
constexpr size_t kLargestCsv = 1 << 20;

// The whole job's state, so a test can run jobs one after another.
static struct {
  pc::JobRequest request;
  // Filled by CheckRequest and kept after RunCommandLine returns, because ApplyInteractivePort
  // reads it later. A port of 0 means that none was chosen.
  pc::PortArgument port;  // --port, for a job or the interactive program
  // Empty during a read, which is how SayTransferCutShort tells the two directions apart.
  std::string writing;    // the file a write is sending, for a signal's notice
} cli;

void Say(const std::string& text) { pc::JobSay(kProgram, text); }

std::string Message(int n) { return PlainText(MessageText(n)); }

int UsageError(const std::string& reason) { return pc::JobUsageError(kSyntax, reason); }

// 0 when the request is whole; else the usage error's status.
int CheckRequest(const pc::JobRequest& request) {
  // --list-ports with --port shows where the ports go for such a run.
  bool portUse = request.command == kRead || request.command == kWrite || request.command == kListPorts;
  // A request without a job may carry --port, since that chooses the port of the interactive
  // program.
  if (request.Has("--port") && !portUse && request.command != kNone)
    return pc::JobOptionMisplaced(kSyntax, "--port", "--read, --write, --list-ports and the interactive program");
  if (request.Has("--plain") && request.command != kReport) return pc::JobOptionMisplaced(kSyntax, "--plain", "--report");
  if (request.Has("--renumber") && request.command != kImportCsv)
    return pc::JobOptionMisplaced(kSyntax, "--renumber", "--import-csv");
  // The output over its own data file would lose the data.
  if ((request.command == kReport || request.command == kExportCsv) && request.files.size() == 2 &&
      pc::SameJobFile(request.files[0], request.files[1]))
    return UsageError(request.files[1] + " is " + request.files[0] + " itself: the output would replace the data");
  if (request.Has("--port")) {
    std::string error;
    // Parsing also stores the result in cli.port, so a request that passes this check has its port
    // ready for use.
    if (!pc::ParsePortArgument(request.Value("--port"), &cli.port, &error)) return UsageError(error);
  }
  return 0;
}

// The port of a transfer as the configuration or --port chose it, and the
// device it opens.
int PortNumber() { return (ConfigByte(kCfgComPort) & 1) + 1; }
std::string PortName() {
  return "COM" + std::to_string(PortNumber()) + " (" + pc::PortDevicePath(PortNumber()) + ")";
}

void TakePortChoice() {
  // The configuration counts ports from 0: port 2 is stored as 1, and PortNumber turns that back
  // into 2. Without a choice the configured port stays as it is.
  if (cli.port.port != 0) SetConfigByte(kCfgComPort, static_cast<uint8_t>(cli.port.port - 1));
  pc::ApplyPortArgument(cli.port);
}

// Turns a refused load into its message text; a result not listed here gives an empty one.
std::string DataFileProblem(int result) {
  switch (result) {
    case kDataFileTooShort: return Message(124);
    case kDataFileTooLong: return Message(125);
    default: return "";
  }
}

// Loads a data file as F3 does: the current channel stored and packed
// first, the file, then the band and the frequencies decoded and channel 0
// current. False after saying why.
bool LoadForJob(const std::string& path, bool* damagedFile = nullptr) {
  std::vector<uint8_t> bytes;
  // The limit is one byte above the image size, so a file just too long still gets through to
  // LoadDataBytes and is refused there. A larger one comes back as EFBIG; both are told with
  // message 125.
  if (int error = pc::ReadJobFile(path, &bytes, kLargestDataFile)) {
    Say("cannot read " + path + ": " + (error == EFBIG ? Message(125) : pc::JobFileErrorText(error)));
    return false;
  }
  if (StoreChannel(imageState.currentChannel) != StoreResult::ok || PackFrequencies(kCodingFile) != kPackOk) {
    Say("internal: the empty image could not be stored");
    return false;
  }
  bool damaged = false;
  if (int result = LoadDataBytes(bytes, &damaged)) {
    Say("cannot load " + path + ": " + DataFileProblem(result));
    return false;
  }
  // A damaged file is still loaded and only warned about. A caller that must not go on with one
  // passes damagedFile, as WriteJob does.
  if (damaged) Say(path + ": " + Message(126));
  if (damagedFile) *damagedFile = damaged;
  BandAfterLoad();
  return true;
}

// The image as F2 saves it: the current channel stored, the frequencies
// packed in the files' coding, L + 2 bytes. False after saying why.
bool SaveForJob(const std::string& path) {
  // Each step builds on the one before: the working copies go into the image, the frequencies are
  // packed there, and only then are the bytes taken. Both refusals return before the file is
  // opened for saving, so an existing file keeps its contents.
  if (StoreChannel(imageState.currentChannel) != StoreResult::ok) {
    Say("cannot save " + path + ": " + Message(112));
    return false;
  }
  if (PackFrequencies(kCodingFile) != kPackOk) {
    Say("cannot save " + path + ": " + Message(128));
    return false;
  }
  std::vector<uint8_t> bytes = DataFileBytes();
  if (int error = pc::SaveJobFile(path, bytes.data(), bytes.size())) {
    Say("cannot save " + path + ": " + pc::JobFileErrorText(error));
    return false;
  }
  return true;
}

// Why a transfer did not go through: the port that could not be used, the
// frame and the link error, or the result's own text.
std::string TransferProblem() {
  // The unusable port has its own text. Every other result is an offset from the message
  // kMsgPressSpaceOrEsc, so the result codes and the message numbers must keep the same order.
  if (transfer.result == kTransferPortUnusable) return PlainText(PortProblemText(PortNumber(), transfer.port));
  std::string text = Message(kMsgPressSpaceOrEsc + transfer.result);
  if (transfer.result == kTransferLinkFailed) text = PortName() + ": " + TransferFailureText() + ". " + text;
  return text;
}

void ProgressStep(int percent) { pc::JobProgress(percent); }

// What the device holds when a signal ends a transfer: a write has put the
// blocks the device took, the one on the line may hold neither, the rest
// what they held before; a read changes nothing and saves nothing.
void SayTransferCutShort(int sig) {
  std::string text = "interrupted by " + pc::JobSignalName(sig);
  if (cli.writing.empty()) {
    Say(text + " during the read: nothing was saved, the device is unchanged");
    return;
  }
  text += " during the write of " + cli.writing + ": ";
  // WriteJob sets the count to -1, so a negative value means that the signal came before any block
  // was sent.
  int done = transfer.blocksWritten;
  if (done < 0) {
    Say(text + "nothing was written, the device memory is unchanged");
    return;
  }
  int blocks = BlockCount();
  auto range = [](int first, int last) {
    return first == last ? "block " + std::to_string(first) : "blocks " + std::to_string(first) + " to " + std::to_string(last);
  };
  // With 3 of 10 blocks taken, the text names blocks 0 to 2 as the file's, block 3 as uncertain
  // and blocks 4 to 9 as unchanged. When the last block is the uncertain one the third part is
  // left out, and with all blocks taken the second is too.
  std::vector<std::string> parts;
  parts.push_back(done > 0 ? "the device memory now holds " + range(0, done - 1) + " of the file (bytes 0 to " +
                                 std::to_string(done * kBlockBytes - 1) + ")"
                           : "no block of the file was written");
  if (done < blocks) parts.push_back(range(done, done) + " was being written and may hold neither");
  if (done + 1 < blocks) parts.push_back(range(done + 1, blocks - 1) + " still hold what the device had");
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  Say(text + ". Write the file again before the radio is used.");
}

// Identification as the notice window shows it.
void SayDevice() {
  std::string memory = std::to_string(transfer.memorySize) + " bytes";
  Say(Message(kMsgDeviceLabel) + " " + transfer.identText + ", " + Message(kMsgVersionLabel) + " " +
      transfer.versionText + ", " + memory);
}

int ReadJob(const std::string& path) {
  Say("reading the device on " + PortName());
  // Cleared first because the outcome is judged by this field alone, and a result from before must
  // not count.
  transfer.result = kTransferOk;
  pc::JobProgressStart(kProgram, "reading");
  // The notice is in place only while the device is in use; a signal during the backup or the save
  // must not be told as a broken transfer.
  pc::SetEndSignalNotice(SayTransferCutShort);
  // A failed identification skips the blocks.
  if (Identify()) ReadBlocks();
  pc::SetEndSignalNotice(nullptr);
  pc::JobProgressEnd();
  if (transfer.result > 0) {
    Say("read failed: " + TransferProblem());
    return pc::kJobFailed;
  }
  SayDevice();
  // Comes before the image is decoded and saved, so that a failure to save FILE.DAT does not cost
  // the data just read. A backup that fails is reported but does not fail the job.
  BackupOutcome backup = SaveReadBackup();
  if (!backup.off) {
    if (backup.ioResult == 0) Say("backup kept as " + backup.path);
    else Say("backup not saved: " + backup.path + ": " + pc::IoResultText(backup.ioResult));
  }
  // As F6 leaves the editor: channel 0 current.
  imageState.currentChannel = 0;
  // An image without channels has only its header to load; the working copies must match the new
  // image because SaveForJob stores them into it first.
  if (ChannelCount() >= 1) LoadChannel(0);
  else LoadWorkingHeader();
  if (!SaveForJob(path)) return pc::kJobFailed;
  Say(Message(kMsgImageRead) + " Saved " + path + ".");
  return pc::kJobDone;
}

int WriteJob(const std::string& path) {
  // Collects the warning that LoadForJob treats as harmless; for a write it ends the job before
  // the device is touched.
  bool damaged = false;
  if (!LoadForJob(path, &damaged)) return pc::kJobFailed;
  // F3 shows the warning and leaves F5 to the user who read it; a script
  // has nobody to read it, and the device's good data would be lost.
  if (damaged) {
    Say("write failed: nothing was written. To write the data all the same, load the file with F3 and save it "
        "with F2, which gives it its check word.");
    return pc::kJobFailed;
  }
  // As F5 does, the working copies are committed before the image is sent.
  if (StoreChannel(imageState.currentChannel) != StoreResult::ok) {
    Say("write failed: " + Message(112));
    return pc::kJobFailed;
  }
  Say("writing " + path + " to the device on " + PortName());
  transfer.result = kTransferOk;
  pc::JobProgressStart(kProgram, "writing");
  // The file name and the count of -1 are set before the notice is installed, so a signal at any
  // later moment finds a complete account of the write.
  cli.writing = path;
  transfer.blocksWritten = -1;
  pc::SetEndSignalNotice(SayTransferCutShort);
  Identify();
  WriteAfterIdentify();
  // The notice is removed before the name is cleared; the other way round, a signal in between
  // would be told as a read.
  pc::SetEndSignalNotice(nullptr);
  cli.writing.clear();
  pc::JobProgressEnd();
  if (transfer.result > 0) {
    Say("write failed: " + TransferProblem());
    return pc::kJobFailed;
  }
  SayDevice();
  Say(Message(kMsgImageWritten));
  return pc::kJobDone;
}

// Prints a heading whenever the section changes, with a blank line before each one but the first.
// Only the previous line's section is remembered, so a section's lines must stand together in the
// listing.
void PrintListing(const std::vector<ListingLine>& lines) {
  std::string section;
  for (const ListingLine& line : lines) {
    if (line.section != section) {
      printf("%s%s\n", section.empty() ? "" : "\n", line.section.c_str());
      section = line.section;
    }
    printf("%s\n", ListingText(line).c_str());
  }
}

int ShowJob(const std::string& path) {
  if (!LoadForJob(path)) return pc::kJobFailed;
  PrintListing(ImageListing());
  return pc::kJobDone;
}

// The lines of each section of a listing, sections in order.
struct Sections {
  // The two vectors run in step: lines[i] belongs to names[i], and SectionsOf adds to both at
  // once.
  std::vector<std::string> names;
  std::vector<std::vector<std::string>> lines;
};

Sections SectionsOf(const std::vector<ListingLine>& listing) {
  Sections s;
  for (const ListingLine& line : listing) {
    if (s.names.empty() || s.names.back() != line.section) {
      s.names.push_back(line.section);
      s.lines.emplace_back();
    }
    s.lines.back().push_back(ListingText(line));
  }
  return s;
}

// Returns null when the listing has no such section. The pointer leads into s and is good only
// while s lives unchanged.
const std::vector<std::string>* LinesOf(const Sections& s, const std::string& name) {
  for (size_t i = 0; i < s.names.size(); ++i)
    if (s.names[i] == name) return &s.lines[i];
  return nullptr;
}

// Lines that differ, one list against the other, by place.
int DiffLines(const std::string& what, const std::vector<std::string>& a, const std::vector<std::string>& b) {
  // Compares by position and does not look for moved lines. The lists x, y and x, z, y count two
  // differences: y against z, then nothing against y.
  int differences = 0;
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string left = i < a.size() ? a[i] : "  (none)";
    std::string right = i < b.size() ? b[i] : "  (none)";
    if (left == right) continue;
    // The heading waits for the first difference, so equal sections print nothing.
    if (differences++ == 0) printf("%s:\n", what.c_str());
    // The sign takes the place of the line's first character, so lines stay aligned with the
    // listing; this needs lines of at least one character.
    printf("  <%s\n  >%s\n", left.c_str() + 1, right.c_str() + 1);
  }
  return differences;
}

int DiffJob(const std::string& pathA, const std::string& pathB) {
  if (!LoadForJob(pathA)) return pc::kJobFailed;
  // The listing and the bytes are copied out because the second load replaces the one global
  // image.
  Sections a = SectionsOf(ImageListing());
  std::vector<uint8_t> bytesA(imageState.image.begin(), imageState.image.begin() + ImageLength() + 2);
  // LoadForJob begins by storing the working copies into the current channel, so that must be a
  // channel the image of A is sure to start with.
  imageState.currentChannel = 0;
  if (!LoadForJob(pathB)) return pc::kJobFailed;
  Sections b = SectionsOf(ImageListing());
  std::vector<uint8_t> bytesB(imageState.image.begin(), imageState.image.begin() + ImageLength() + 2);
  int differences = 0;
  // Sections of A come first in their own order, followed by those that only B has. A section
  // missing on one side is compared with an empty list, so each of its lines is shown against
  // (none).
  std::vector<std::string> order = a.names;
  for (const std::string& name : b.names)
    if (LinesOf(a, name) == nullptr) order.push_back(name);
  const std::vector<std::string> none;
  for (const std::string& name : order) {
    const std::vector<std::string>* left = LinesOf(a, name);
    const std::vector<std::string>* right = LinesOf(b, name);
    differences += DiffLines(name, left ? *left : none, right ? *right : none);
  }
  // The bytes no field shows (the base bytes, the check word) still go
  // to the radio: files that differ only there differ.
  if (differences == 0 && bytesA != bytesB) {
    std::vector<std::string> byteA, byteB;
    for (size_t i = 0; i < std::max(bytesA.size(), bytesB.size()); ++i) {
      // Past the end of the shorter file every byte counts as different and is shown against
      // (none).
      if (i < bytesA.size() && i < bytesB.size() && bytesA[i] == bytesB[i]) continue;
      char text[40];
      auto line = [&](const std::vector<uint8_t>& bytes) {
        if (i >= bytes.size()) return std::string("  (none)");
        snprintf(text, sizeof text, "  byte %04X = %02X", static_cast<unsigned>(i), bytes[i]);
        return std::string(text);
      };
      byteA.push_back(line(bytesA));
      byteB.push_back(line(bytesB));
    }
    // Each byte is passed as a list of its own, so every pair gets its heading and adds one to the
    // count.
    for (size_t i = 0; i < byteA.size(); ++i) differences += DiffLines("data file", {byteA[i]}, {byteB[i]});
  }
  if (differences == 0) Say(pathA + " and " + pathB + " hold the same radio data");
  // Differences give the failed status, so a script can tell the result from the exit status
  // alone.
  return differences == 0 ? pc::kJobDone : pc::kJobFailed;
}

bool WriteText(const std::string& path, const std::string& text) {
  // An empty path means standard output. A failed write there is not reported here; it stays in
  // the stream's error flag, which RunCommandLine clears before the job begins.
  if (path.empty()) {
    fwrite(text.data(), 1, text.size(), stdout);
    return true;
  }
  int error = pc::SaveJobFile(path, text.data(), text.size());
  if (error != 0) Say("cannot write " + path + ": " + pc::JobFileErrorText(error));
  return error == 0;
}

int ReportJob(const std::string& path, const std::string& out, bool plain) {
  if (!LoadForJob(path)) return pc::kJobFailed;
  // Blanks the four header lines in the running configuration, which the report is then printed
  // with.
  if (plain) {
    for (int header : {kCfgReportHeader1, kCfgReportHeader2, kCfgReportHeader3, kCfgReportHeader4})
      SetConfigString(header, kConfigTextChars, "");
  }
  // As F8: the current channel stored, the report, the channel reloaded.
  if (StoreChannel(imageState.currentChannel) != StoreResult::ok) {
    Say("cannot print " + path + ": " + Message(112));
    return pc::kJobFailed;
  }
  ReadClock();
  // The spooler is emptied first, the report printed into it, and the collected text taken out in
  // one piece; the order cannot be changed.
  InitPrintSpooler();
  PrintReport();
  if (!WriteText(out, TakeSpooledText())) return pc::kJobFailed;
  // Said only when the report went into a file.
  if (!out.empty()) Say("report of " + path + " written to " + out);
  return pc::kJobDone;
}

int ExportJob(const std::string& path, const std::string& out) {
  if (!LoadForJob(path)) return pc::kJobFailed;
  // The plan is built completely before any output, so the output file is not touched unless the
  // data file could be loaded.
  std::string csv = ChannelPlanCsv();
  if (!WriteText(out, csv)) return pc::kJobFailed;
  if (!out.empty()) Say("exported " + std::to_string(ChannelCount()) + " channels to " + out);
  return pc::kJobDone;
}

int ImportJob(const std::string& csvPath, const std::string& path, bool renumber) {
  std::vector<uint8_t> bytes;
  // The plan is read before the data file, so an unreadable plan ends the job with the image
  // untouched. The limit is 1048576 bytes.
  if (int error = pc::ReadJobFile(csvPath, &bytes, kLargestCsv)) {
    Say("cannot read " + csvPath + ": " +
        (error == EFBIG ? "larger than " + std::to_string(kLargestCsv) + " bytes: no channel plan; nothing imported"
                        : pc::JobFileErrorText(error)));
    return pc::kJobFailed;
  }
  std::vector<uint8_t> existing;
  // Used only to learn whether the file exists, hence the limit of 0. Every other result,
  // including a file that cannot be read, goes to LoadForJob, which reads it properly and gives
  // the reason.
  if (pc::ReadJobFile(path, &existing, 0) == ENOENT) {
    // A new image as F4 leaves it, stored and loaded as F3 would.
    StoreChannel(imageState.currentChannel);
    PackFrequencies(kCodingFile);
    BandAfterLoad();
  } else if (!LoadForJob(path)) {
    return pc::kJobFailed;
  }
  pc::CsvProblem problem;
  // A refused plan returns before SaveForJob, so the data file on disk stays as it was.
  if (!ImportChannelPlanCsv(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), &problem,
                            renumber)) {
    // Builds the place from what is known: row 12 and a column give "row 12, column NAME: ", a
    // column alone "column NAME: ", and neither gives nothing.
    std::string where = problem.row > 0 ? "row " + std::to_string(problem.row) : "";
    if (!problem.column.empty()) where += (where.empty() ? "column " : ", column ") + problem.column;
    if (!where.empty()) where += ": ";
    Say(csvPath + ": " + where + problem.reason + "; nothing imported");
    return pc::kJobFailed;
  }
  if (!SaveForJob(path)) return pc::kJobFailed;
  Say("imported " + std::to_string(ChannelCount()) + " channels from " + csvPath + " into " + path);
  return pc::kJobDone;
}

int ListPortsJob() {
  // Applies the argument without touching the configuration, because this job runs before the
  // startup data is loaded.
  pc::ApplyPortArgument(cli.port);
  for (const std::string& line : pc::SerialPortListing()) printf("%s\n", line.c_str());
  return pc::kJobDone;
}

int RunJob(const pc::JobRequest& request) {
  // The indexes hold because the file counts were checked against kSyntax. An output file that was
  // not given becomes an empty path, which WriteText takes as standard output.
  const std::vector<std::string>& f = request.files;
  switch (request.command) {
    case kRead: return ReadJob(f[0]);
    case kWrite: return WriteJob(f[0]);
    case kShow: return ShowJob(f[0]);
    case kDiff: return DiffJob(f[0], f[1]);
    case kReport: return ReportJob(f[0], f.size() > 1 ? f[1] : "", request.Has("--plain"));
    case kExportCsv: return ExportJob(f[0], f.size() > 1 ? f[1] : "");
    case kImportCsv: return ImportJob(f[0], f[1], request.Has("--renumber"));
    default: return pc::kJobUsage;
  }
}

}  // namespace

int RunCommandLine(int argc, char** argv) {
  // Both are reset so that nothing from an earlier call in the same process carries over.
  cli.request = pc::JobRequest{};
  cli.port = pc::PortArgument{};
  clearerr(stdout);  // a job judges only its own output
  std::vector<std::string> args;
  // The 300 switch is the first argument, as it always was.
  for (int i = (argc > 1 && std::string_view(argv[1]) == kMode300Switch) ? 2 : 1; i < argc; ++i) args.emplace_back(argv[i]);
  // One argument that begins with two dashes is enough to have the whole line parsed strictly.
  // Without one, a stray word is ignored: "kaltune 300 notes" starts the interactive program.
  bool options = false;
  for (const std::string& arg : args) options = options || std::string_view(arg).starts_with("--");
  if (!options) return kStartInteractive;  // further arguments are ignored, as ever
  if (int status = pc::ParseJobArguments(kSyntax, args, &cli.request)) return status;
  if (int status = CheckRequest(cli.request)) return status;
  // Help, version and the port list are answered here, before the machine is started, so they work
  // even when the message file is missing.
  switch (cli.request.command) {
    case kNone: return kStartInteractive;
    case kHelp: fputs(kUsage, stdout); return pc::FinishJob(kProgram, pc::kJobDone);
    case kVersion:
      printf("kaltune %s (radioprog %s)\n", kVersionText, RADIOPROG_VERSION);
      return pc::FinishJob(kProgram, pc::kJobDone);
    case kListPorts: return pc::FinishJob(kProgram, ListPortsJob());
    default: break;
  }
  std::string error;
  pc::MachineOptions machine;
  machine.display = pc::DisplayKind::headless;
  if (!pc::StartMachine(argc, argv, machine, &error)) {
    // Nothing else has been started yet, so this way out skips the closing steps below.
    Say(error);
    return pc::kJobFailed;
  }
  InitSerial();
  ResetBandState();
  std::string configPath;
  // Stays failed unless the job runs, which covers a failed startup.
  int status = pc::kJobFailed;
  if (!StartupForJob(&configPath)) {
    Say(std::string(kMessageFileMissing) + " (" + kMessageFileName + " beside the program or here)");
  } else {
    // Must come before the job, since PortNumber reads the choice back from the configuration.
    TakePortChoice();
    // The hook is set for the length of the job only and removed before the driver is closed.
    transferHooks.progress = ProgressStep;
    status = RunJob(cli.request);
    transferHooks.progress = nullptr;
  }
  // Reached after a failed startup as well as after a job, so each thing started above is closed
  // on both ways.
  CloseSerial();
  CloseMessages();
  pc::StopMachine();
  return pc::FinishJob(kProgram, status);
}

// The interactive counterpart of TakePortChoice. It relies on RunCommandLine having run first in
// the same process, since that is where --port is parsed; without the option it leaves the
// configured port alone.
void ApplyInteractivePort() {
  if (cli.port.port != 0) SetConfigByte(kCfgComPort, static_cast<uint8_t>(cli.port.port - 1));
  pc::ApplyPortArgument(cli.port);
}

}  // namespace kaltune
