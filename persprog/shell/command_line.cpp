#include "persprog/shell/command_line.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>
#include <vector>

#include "pc/batch_job.h"
#include "pc/dos_files.h"
#include "pc/batch_job.h"
#include "pc/machine.h"
#include "pc/serial_ports.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"
#include "persprog/link/transfer.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/personality/listing.h"
#include "persprog/personality/options_editor.h"
#include "persprog/shell/action_menu.h"
#include "persprog/shell/backup.h"
#include "persprog/shell/channel_file.h"
#include "persprog/personality/channel_plan_csv.h"
#include "persprog/shell/model_check.h"
#include "persprog/shell/setup_file.h"
#include "radioprog_version.h"

namespace persprog {

namespace {

enum ExitStatus : int { kSucceeded = pc::kJobDone, kFailed = pc::kJobFailed, kUsageError = pc::kJobUsage };

// A Windows user names ports, not device paths, and reads the manual
// beside the program.
#ifdef _WIN32
constexpr const char* kUsage =
    "usage: persprog [--port COMn]         the interactive programmer\n"
    "       persprog --read FILE.CHN [--port COMn] [--model NUMBER]\n"
    "       persprog --write FILE.CHN [--serial N] [--port COMn]\n"
    "       persprog --show FILE.CHN\n"
    "       persprog --diff A.CHN B.CHN\n"
    "       persprog --export-csv FILE.CHN [OUT.csv]\n"
    "       persprog --import-csv IN.csv FILE.CHN [--model NUMBER] [--renumber] [--quiet]\n"
    "       persprog --list-ports [--port COMn]\n"
    "       persprog --help | --version\n"
    "Reads, edits and writes a radio's personality through a programming box\n"
    "on COM1 or COM2 (set COM1=COM3 makes COM1 the port COM3; --port COM3\n"
    "serves whichever port is chosen; --list-ports lists them). With a job\n"
    "one job runs without the screen; its progress goes to standard error.\n"
    "Exit status 0 done (--diff: equal), 1 failed (--diff: different), 2 usage.\n"
    "Images read from a radio are also kept in BACKUP\\ (PERSPROG_BACKUP).\n"
    "See persprog.txt.\n";
#else
constexpr const char* kUsage =
    "usage: persprog [--port DEVICE]       the interactive programmer\n"
    "       persprog --read FILE.CHN [--port COM1|COM2|DEVICE] [--model NUMBER]\n"
    "       persprog --write FILE.CHN [--serial N] [--port COM1|COM2|DEVICE]\n"
    "       persprog --show FILE.CHN\n"
    "       persprog --diff A.CHN B.CHN\n"
    "       persprog --export-csv FILE.CHN [OUT.csv]\n"
    "       persprog --import-csv IN.csv FILE.CHN [--model NUMBER] [--renumber] [--quiet]\n"
    "       persprog --list-ports [--port DEVICE]\n"
    "       persprog --help | --version\n"
    "Reads, edits and writes a radio's personality through a programming box\n"
    "on COM1 or COM2 (set COM1=DEVICE, COM2=DEVICE; --port DEVICE, such as\n"
    "/dev/ttyUSB0, serves whichever port is chosen). With a job one job\n"
    "runs without the screen; its progress goes to standard error. Exit\n"
    "status 0 done (--diff: equal), 1 failed (--diff: different), 2 usage.\n"
    "Images read from a radio are also kept in BACKUP/ (PERSPROG_BACKUP).\n"
    "See persprog(1).\n";
#endif

// What --port names for the interactive program, which picks COM1 or COM2
// in its setup menu.
#ifdef _WIN32
constexpr const char* kInteractivePort = "another COM port, such as COM3";
#else
constexpr const char* kInteractivePort = "a device path";
#endif

enum class Command { none, read, write, show, diff, exportCsv, importCsv, listPorts, help, version };

// The jobs and the files each takes; the options with a value and alone.
const pc::JobSyntax kSyntax = {
    "persprog",
    kUsage,
    {
        {"--read", int(Command::read), 1, 0},
        {"--write", int(Command::write), 1, 0},
        {"--show", int(Command::show), 1, 0},
        {"--diff", int(Command::diff), 2, 0},
        {"--export-csv", int(Command::exportCsv), 1, 1},
        {"--import-csv", int(Command::importCsv), 2, 0},
        {"--list-ports", int(Command::listPorts), 0, 0},
        {"--help", int(Command::help), 0, 0},
        {"--version", int(Command::version), 0, 0},
    },
    {"--port", "--model", "--serial"},
    {"--renumber", "--quiet"},
    true,  // an option given again replaces the earlier one, as it always has
};

struct Request {
  Command command = Command::none;
  std::vector<std::string> files;
  bool portGiven = false;
  std::string port;    // as given; not given: TRV.INI's port on its device
  pc::PortArgument portChoice;
  std::string model;   // empty: TRV.INI's
  std::string serial;  // empty: none
  bool renumber = false;
  bool quiet = false;
};

// The whole job's state, so a test can run jobs one after another.
static struct {
  Request request;
  std::string writing;  // the file a write is sending, for a signal's notice
} cli;

void Say(const std::string& text) { pc::JobSay("persprog", text); }

int UsageError(const std::string& text) { return pc::JobUsageError("persprog", kUsage, text); }

// Signs, blanks and empty text are refused, so a text that passes is one stoll can parse.
bool AllDigits(std::string_view text) {
  if (text.empty()) return false;
  for (char c : text)
    if (c < '0' || c > '9') return false;
  return true;
}

// 0 when the arguments make one request; else the usage error's status.
int ParseArguments(int argc, char** argv, Request* request) {
  pc::JobRequest job;
  if (int status = pc::ParseJobArguments(kSyntax, std::vector<std::string>(argv + 1, argv + argc), &job)) return status;
  request->command = static_cast<Command>(job.command);
  request->files = job.files;
  request->portGiven = job.Has("--port");
  request->port = job.Value("--port");
  request->model = job.Value("--model");
  request->serial = job.Value("--serial");
  request->renumber = job.Has("--renumber");
  request->quiet = job.Has("--quiet");
  if (request->portGiven) {
    std::string problem;
    if (!pc::ParsePortArgument(request->port, &request->portChoice, &problem)) return UsageError(problem);
  }
  // The plan over its own channel file would lose the channels.
  if (request->command == Command::exportCsv && request->files.size() == 2 &&
      pc::SameJobFile(request->files[0], request->files[1]))
    return UsageError(request->files[1] + " is " + request->files[0] + " itself: the output would replace the data");
  bool radioJob = request->command == Command::read || request->command == Command::write;
  bool portUse = radioJob || request->command == Command::listPorts || request->command == Command::none;
  if (request->portGiven && !portUse) return UsageError("--port belongs to --read, --write and --list-ports");
  if (request->command == Command::none && !request->portGiven) return UsageError("no job given");
  // The interactive program chooses COM1 or COM2 in its setup menu.
  if (request->command == Command::none && request->portChoice.port != 0)
    return UsageError(std::string("without a job, --port takes ") + kInteractivePort + "; choose " + request->port +
                      " in the setup menu");
  if (!request->model.empty() && request->command != Command::read && request->command != Command::importCsv)
    return UsageError("--model belongs to --read and --import-csv");
  if ((request->renumber || request->quiet) && request->command != Command::importCsv)
    return UsageError(std::string(request->renumber ? "--renumber" : "--quiet") + " belongs to --import-csv");
  if (!request->serial.empty()) {
    if (request->command != Command::write) return UsageError("--serial belongs to --write");
    if (!AllDigits(request->serial) || request->serial.size() > 10 || std::stoll(request->serial) > 2147483647LL)
      return UsageError("--serial takes a number of up to 10 digits, at most 2147483647");
  }
  return kSucceeded;
}

// The settings a job runs on: TRV.INI's (or the defaults), then the
// command line's port and model. False after saying why.
bool TakeSettings(const Request& request) {
  if (!ReadSetupRecord(&setupRecord)) setupRecord = DefaultSetupRecord();
  UnpackSetup();
  extendedOptions = OptionLevelExtended();
  if (request.portChoice.port != 0) portIndex = static_cast<int16_t>(request.portChoice.port - 1);
  comDigit = static_cast<char>('1' + portIndex);
  if (!request.model.empty()) {
    NormalisedModel model = NormaliseModel(request.model);
    const ModelRow* row = FindModel(model.compared);
    if (row == nullptr) {
      UsageError("\"" + request.model + "\" is not a model number");
      return false;
    }
    ApplyModel(*row);
    modelNumber = model.shown;
  }
  PackSetup();
  return true;
}

std::string PortName() {
  return "COM" + std::to_string(portIndex + 1) + " (" + pc::PortDevicePath(portIndex + 1) + ")";
}

// Command-line files are host paths, saved and read exactly as spelled.
bool SaveFile(const std::string& path, const void* data, size_t size) {
  int error = pc::SaveJobFile(path, data, size);
  if (error != 0) Say("cannot save " + path + ": " + pc::JobFileErrorText(error));
  return error == 0;
}

bool SaveRecord(const std::string& path, const ChannelFileRecord& record) {
  return SaveFile(path, record.bytes.data(), record.bytes.size());
}

// Up to maxBytes of a file; *size its whole size (a larger file reads as
// nothing, for the caller to tell). False after saying why.
bool ReadFile(const std::string& path, size_t maxBytes, std::vector<uint8_t>* bytes, uint64_t* size) {
  int error = pc::ReadJobFile(path, bytes, maxBytes, size);
  if (error == EFBIG) return true;
  if (error != 0) Say("cannot read " + path + ": " + pc::JobFileErrorText(error));
  return error == 0;
}

// Loads a channel file as the job's "Read File" does: its settings but
// this machine's port, its image unpacked. False after saying why.
bool LoadPersonality(const std::string& path, const Request& request) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  if (!ReadFile(path, kChannelFileRecordSize, &bytes, &size)) return false;
  if (size != kChannelFileRecordSize || bytes.size() != kChannelFileRecordSize) {
    Say(path + " is not a channel file: " + std::to_string(size) + " bytes, a channel file has " +
        std::to_string(kChannelFileRecordSize));
    return false;
  }
  ChannelFileRecord record;
  memcpy(record.bytes.data(), bytes.data(), kChannelFileRecordSize);
  SetupRecord head = ChannelFileHead(record);
  if (CheckSetupRecord(head, kPortCount)) {
    Say(path + " is not a channel file: its settings are corrupted");
    return false;
  }
  if (!TakeSettings(request)) return false;
  int16_t port = portIndex;
  setupRecord = head;
  UnpackSetup();
  portIndex = port;
  comDigit = static_cast<char>('1' + portIndex);
  modelNumber = GetPString(head.bytes.data(), kSetupModelNumber, kSetupModelNumberMax);
  fileInfo = ChannelFileInfo(record);
  ResetImage();
  SetFrequencyPlan();
  memcpy(RawImage.data(), record.bytes.data() + kCfImage, kCfImageSize);
  channelChanged.fill(true);
  UnpackImage();
  return true;
}

int ReadJob(const Request& request) {
  const std::string& path = request.files[0];
  if (!TakeSettings(request)) return kUsageError;
  // The model fixes the radio's band and spacing, so a read without one
  // would save an image nobody can edit for it.
  if (FindModel(NormaliseModel(modelNumber).compared) == nullptr)
    return UsageError("no radio model: TRV.INI names none (\"" + modelNumber +
                      "\"); give --model NUMBER from the back of the radio");
  ResetImage();
  SetFrequencyPlan();
  fileInfo = kNoFileInformation;
  Say("reading the radio (model " + modelNumber + ") through the box on " + PortName());
  PreparePort();
  ReadImage();
  if (abortFlag) {
    Say("read failed: " + linkFailureText);
    return kFailed;
  }
  // The backup holds the image as the box delivered it, before an erased
  // option block is filled in, as the interactive read keeps it.
  BackupOutcome backup = SaveBackup();
  if (!backup.off) {
    if (backup.ioResult == 0) Say("backup kept as " + backup.path);
    else Say("backup not saved: " + backup.path + ": " + pc::IoResultText(backup.ioResult));
  }
  UnpackImage();
  uint16_t wrong = ChecksumMismatches();
  if (!SaveRecord(path, RecordOfWorkingImage(ReadFromRadioInfo()))) return kFailed;
  Say("saved " + path);
  // A box that floods, or a line that garbles, delivers 128 bytes that are
  // no personality: the files keep what came, but the read did not succeed.
  if (wrong != 0) {
    std::string channels;
    for (int c = 1; c <= kChannelCount; ++c)
      if (wrong >> (c - 1) & 1) channels += (channels.empty() ? "" : ", ") + std::to_string(c);
    Say("read failed: the checksum does not match on channel(s) " + channels + "; " + path +
        " and the backup keep the image as read; check the box and the radio, then read again");
    return kFailed;
  }
  return kSucceeded;
}

// "1", "1 to 5", "1 to 5, 8, 10 to 12" for a set of channels.
std::string ChannelList(uint16_t channels) {
  std::string list;
  for (int c = 1; c <= kChannelCount; ++c) {
    if (!(channels >> (c - 1) & 1)) continue;
    int last = c;
    while (last < kChannelCount && (channels >> last & 1)) ++last;
    list += (list.empty() ? "" : ", ") + std::to_string(c) + (last > c ? " to " + std::to_string(last) : "");
    c = last;
  }
  return list;
}

// What the radio holds when a signal ends a write: the channels the box
// acknowledged hold the file's, the one on the line may hold neither, the
// rest what they held before.
void SayWriteCutShort(int sig) {
  const WriteProgress& p = writeProgress;
  std::string text = "interrupted by " + pc::JobSignalName(sig) + " during the write of " + cli.writing + ": ";
  if (!p.started) {
    Say(text + "nothing was sent, the radio is unchanged");
    return;
  }
  uint16_t inFlight = p.inFlight > 0 ? static_cast<uint16_t>(1u << (p.inFlight - 1)) : 0;
  uint16_t untouched = static_cast<uint16_t>(p.channelsToSend & ~p.channelsDone & ~inFlight);
  std::vector<std::string> parts;
  parts.push_back(p.channelsDone ? "the radio now holds channel(s) " + ChannelList(p.channelsDone) + " of the file"
                                 : "no channel of the file was written");
  if (inFlight)
    parts.push_back("channel " + std::to_string(p.inFlight) + " was being written and may hold neither setting");
  if (untouched) parts.push_back("channel(s) " + ChannelList(untouched) + " still hold what the radio had");
  if (p.optionsToSend) {
    if (p.inFlight == kOptionBlockInFlight)
      parts.push_back("the option block was being written (" + std::to_string(p.optionWordsDone) +
                      " of 8 words) and may be mixed");
    else
      parts.push_back("the option block still holds what the radio had");
  }
  for (size_t i = 0; i < parts.size(); ++i) text += (i ? "; " : "") + parts[i];
  Say(text + ". Write the file again before the radio is used.");
}

int WriteJob(const Request& request) {
  const std::string& path = request.files[0];
  if (!LoadPersonality(path, request)) return kFailed;
  // As a write from a file without edits: the band flag mended, the other
  // flags kept as the file has them (the question left with Esc), the
  // option bytes as the options editor leaves them through Program.
  FixBandFlag();
  SettleOptionsUnedited();
  PackImage();
  if (!request.serial.empty()) Say("radio serial number " + request.serial);
  Say("writing " + path + " (model " + modelNumber + ") through the box on " + PortName());
  linkFailed = false;
  cli.writing = path;
  pc::SetEndSignalNotice(SayWriteCutShort);
  PreparePort();
  WriteImage();
  pc::SetEndSignalNotice(nullptr);
  if (linkFailed) {
    Say("write failed: " + linkFailureText);
    return kFailed;
  }
  Say("written: 16 channels and the option block");
  return kSucceeded;
}

// The listing of the loaded personality as lines of text.
struct PlainListing {
  std::vector<std::string> head;        // model, radio, file information
  std::vector<std::string> channels;    // one a channel, 1..16
  std::vector<std::string> optionLines;
};

// Pads but never cuts, so an overlong text pushes the columns after it to the right.
std::string Padded(std::string text, size_t width) {
  if (text.size() < width) text.resize(width, ' ');
  return text;
}

std::string ChannelLine(int c) {
  ChannelListing l = ListingOfChannel(c);
  std::string line = Padded("C " + std::to_string(c), 6) + Padded(ListingMarks(c), 5);
  // Both frequencies must be empty for this text; a channel with just one of them gets a full line
  // with "-" for the other.
  if (l.rxFreq.empty() && l.txFreq.empty()) return line + "not programmed";
  line += "RX " + Padded(l.rxFreq.empty() ? "-" : l.rxFreq, 12) + Padded(l.rxTone.empty() ? "-" : l.rxTone, 7);
  line += "TX " + Padded(l.txFreq.empty() ? "-" : l.txFreq, 12) + (l.txTone.empty() ? "-" : l.txTone);
  while (!line.empty() && line.back() == ' ') line.pop_back();
  return line;
}

PlainListing ListingOfLoaded() {
  PlainListing listing;
  listing.head.push_back("Model: " + modelNumber);
  // Without the menu's list number ("2: "), which the screen hides too.
  std::string radio = ListingRadioLine();
  if (radio.size() > 3 && radio[1] == ':' && radio[2] == ' ') radio.erase(0, 3);
  listing.head.push_back("Radio: " + radio);
  listing.head.push_back(std::string("EEPROM: ") + eepromType);
  listing.head.push_back("File information: " + fileInfo);
  for (int c = 1; c <= kChannelCount; ++c) listing.channels.push_back(ChannelLine(c));
  for (const OptionLine& line : ListingOptionLines()) listing.optionLines.push_back(line.text);
  return listing;
}

int ShowJob(const Request& request) {
  if (!LoadPersonality(request.files[0], request)) return kFailed;
  PlainListing listing = ListingOfLoaded();
  for (const std::string& line : listing.head) printf("%s\n", line.c_str());
  printf("\nChannel Scan RX frequency  tone   TX frequency  tone\n");
  for (const std::string& line : listing.channels) printf("%s\n", line.c_str());
  printf("\nOptions:\n");
  for (const std::string& line : listing.optionLines) printf("  %s\n", line.c_str());
  return kSucceeded;
}

// Lines that differ, one list against the other, by place.
int DiffLines(const char* what, const std::vector<std::string>& a, const std::vector<std::string>& b) {
  int differences = 0;
  // Runs to the end of the longer list and shows (none) for lines the shorter one lacks. Lines are
  // paired by place, so one extra line near the top can make those below it differ as well.
  for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
    std::string left = i < a.size() ? a[i] : "(none)";
    std::string right = i < b.size() ? b[i] : "(none)";
    if (left == right) continue;
    ++differences;
    printf("%s\n  < %s\n  > %s\n", what, left.c_str(), right.c_str());
  }
  return differences;
}

// The EEPROM bytes a write of the loaded file would leave in the radio,
// one line a byte: "byte 6A = 57".
std::vector<std::string> EepromLines() {
  // Packing first makes the lines show what the working data packs into, which need not equal the
  // bytes as loaded. The loop ends at kEepromSize, so the spare rest of the image is not compared.
  PackImage();
  std::vector<std::string> lines;
  for (int i = 0; i < kEepromSize; ++i) {
    char text[16];
    snprintf(text, sizeof text, "byte %02X = %02X", unsigned(i), unsigned(RawImage[i]));
    lines.push_back(text);
  }
  return lines;
}

int DiffJob(const Request& request) {
  // Both loads fill the same globals, so everything needed from the first file is taken before the
  // second is loaded. A file that cannot be loaded gives the same status 1 as a difference; the
  // messages tell them apart.
  if (!LoadPersonality(request.files[0], request)) return kFailed;
  PlainListing a = ListingOfLoaded();
  std::vector<std::string> eepromA = EepromLines();
  if (!LoadPersonality(request.files[1], request)) return kFailed;
  PlainListing b = ListingOfLoaded();
  std::vector<std::string> eepromB = EepromLines();
  // The head includes the file information, so two files that differ in nothing but that text
  // still count as different.
  int differences = DiffLines("settings:", a.head, b.head);
  for (int c = 0; c < kChannelCount; ++c)
    differences += DiffLines(("channel " + std::to_string(c + 1) + ":").c_str(), {a.channels[c]}, {b.channels[c]});
  differences += DiffLines("options:", a.optionLines, b.optionLines);
  // Bytes the listing does not show (checksums, bytes the radio keeps
  // for itself) still go to the radio: files that differ there differ.
  differences += DiffLines("EEPROM:", eepromA, eepromB);
  if (differences == 0) Say(request.files[0] + " and " + request.files[1] + " hold the same personality");
  return differences == 0 ? kSucceeded : kFailed;
}

bool WriteText(const std::string& path, const std::string& text) {
  if (path.empty()) {
    fwrite(text.data(), 1, text.size(), stdout);
    return true;
  }
  // Through a temporary renamed over the target, so a full disk never
  // leaves half a plan under the name.
  return SaveFile(path, text.data(), text.size());
}

int ExportJob(const Request& request) {
  if (!LoadPersonality(request.files[0], request)) return kFailed;
  std::string out = request.files.size() > 1 ? request.files[1] : "";
  std::string csv = ChannelPlanCsv();
  if (!WriteText(out, csv)) return kFailed;
  size_t lines = 0;
  for (char c : csv) lines += c == '\n';
  if (!out.empty() && out != pc::kStandardStream)
    Say("exported " + std::to_string(lines - 1) + " programmed channels to " + out);
  return kSucceeded;
}

// Far more than sixteen channels take; a larger file is refused whole,
// never cut short (the rows past the cut would be channels cleared).
constexpr size_t kLargestCsv = 1 << 20;

bool ReadText(const std::string& path, std::string* text) {
  std::vector<uint8_t> bytes;
  uint64_t size = 0;
  if (!ReadFile(path, kLargestCsv, &bytes, &size)) return false;
  if (size > kLargestCsv) {
    Say(path + " has " + std::to_string(size) + " bytes, more than the " + std::to_string(kLargestCsv) +
        " of any channel plan; nothing imported");
    return false;
  }
  text->assign(bytes.begin(), bytes.end());
  return true;
}

int ImportJob(const Request& request) {
  const std::string& csvPath = request.files[0];
  const std::string& path = request.files[1];
  std::string csv;
  if (!ReadText(csvPath, &csv)) return kFailed;
  std::vector<uint8_t> existing;
  int probe = pc::ReadJobFile(path, &existing, 0);  // any file there is too large for 0 bytes
  if (probe != 0 && probe != ENOENT && probe != EFBIG) {
    Say("cannot save " + path + ": " + pc::JobFileErrorText(probe));
    return kFailed;
  }
  bool fresh = probe == ENOENT;
  if (fresh) {
    if (request.model.empty()) {
      Say(path + " does not exist: give --model NUMBER for the radio of a new channel file");
      return kFailed;
    }
    if (!TakeSettings(request)) return kUsageError;
    ResetImage();
    SetFrequencyPlan();
    RawImage.fill(0xFF);
    channelChanged.fill(true);
    UnpackImage();
    fileInfo = "Imported from " + csvPath;
  } else {
    if (!request.model.empty()) {
      Say("--model is for a new channel file; " + path + " brings its own radio");
      return kUsageError;
    }
    if (!LoadPersonality(path, request)) return kFailed;
  }
  CsvProblem problem;
  PlanImportOptions how;
  how.renumber = request.renumber;
  std::vector<CsvProblem> dropped;
  if (!ImportChannelPlanCsv(csv, how, &problem, &dropped)) {
    std::string where = problem.column.empty() ? "" : ", column " + problem.column;
    Say(csvPath + ": row " + std::to_string(problem.row) + where + ": " + problem.reason + "; nothing imported");
    return kFailed;
  }
  if (!request.quiet) {
    for (const CsvProblem& d : dropped)
      Say(csvPath + ": row " + std::to_string(d.row) + ", column " + d.column + ": " + d.reason);
  }
  // The import has put every channel it stored or cleared into the image
  // itself; packing the working records would turn an erased channel's
  // bytes (FFh, zeros in the working copy) into zeros.
  if (!SaveRecord(path, RecordOfWorkingImage(fileInfo.substr(0, kFileInfoMax)))) return kFailed;
  Say("imported " + csvPath + " into " + path);
  return kSucceeded;
}

int ListPortsJob() {
  for (const std::string& line : pc::SerialPortListing()) printf("%s\n", line.c_str());
  return kSucceeded;
}

int RunRequest(const Request& request) {
  switch (request.command) {
    case Command::read: return ReadJob(request);
    case Command::write: return WriteJob(request);
    case Command::show: return ShowJob(request);
    case Command::diff: return DiffJob(request);
    case Command::exportCsv: return ExportJob(request);
    case Command::importCsv: return ImportJob(request);
    // Help and version are answered before this call and a request without a job is refused by the
    // parser, so the jobs above are what arrives here.
    default: return kUsageError;
  }
}

// A listing or plan that did not reach standard output (a full disk, a
// closed pipe) fails the job instead of ending it as done.
int FinishOutput(int status) { return pc::FinishJob("persprog", status); }

}  // namespace

int RunCommandLine(int argc, char** argv) {
  cli.request = Request{};
  clearerr(stdout);  // a job judges only its own output
  if (int status = ParseArguments(argc, argv, &cli.request)) return status;
  if (cli.request.command == Command::help) {
    fputs(kUsage, stdout);
    return FinishOutput(kSucceeded);
  }
  if (cli.request.command == Command::version) {
    printf("persprog %s (radioprog %s)\n", kVersionText, RADIOPROG_VERSION);
    return FinishOutput(kSucceeded);
  }
  pc::ApplyPortArgument(cli.request.portChoice);
  if (cli.request.command == Command::none) return kRunInteractive;
  if (cli.request.command == Command::listPorts) return FinishOutput(ListPortsJob());
  std::string error;
  pc::MachineOptions machine;
  machine.display = pc::DisplayKind::headless;
  if (!pc::StartMachine(argc, argv, machine, &error)) {
    Say(error);
    return kFailed;
  }
  ResetSettings();
  batchJob = true;
  int status = RunRequest(cli.request);
  batchJob = false;
  pc::StopMachine();
  return FinishOutput(status);
}

}  // namespace persprog
