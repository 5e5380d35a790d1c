/*
 * Builds a sample radio image through the program's own global state, and runs the kaltune and
 * devsim binaries inside a temporary folder. A test calls Make before anything else, since the
 * links, memory files, logs and relative names are all built from dir. StartDevsim and
 * KaltuneOptions take the same Link paths, which is how the two processes meet. Remove ends the
 * cycle by stopping the simulators and deleting the folder.
 */
#include "kaltune/tests/job_fixture.h"

#include <unistd.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>

#include "kaltune/data/band_table.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tones.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/data_files.h"
#include "pc/testing/headless_harness.h"
#include "pc/testing/temp_dir.h"

namespace kaltune::testing {

namespace fs = std::filesystem;
namespace pt = pc::testing;

std::string JobBinDir() {
  const char* dir = getenv("BIN_DIR");
  return dir ? dir : ".";
}

// Both vectors stay empty when the messages do not load, and each is filled only if its own
// packing succeeds, so a caller should check for empty before use.
WorkshopImage MakeWorkshopImage() {
  WorkshopImage made;
  pt::StartHeadless();
  int count = kMessageIndexSize;
  if (LoadMessages(JobBinDir() + "/KALTUNE.MSG", &count) == kMessagesLoaded) {
    imageState = ImageState{};
    imageState.layout = ImageLayout{28, 18, 14};
    bandTable = BandTable{};
    LoadBandTable();
    ResetBandState();
    NewImage();
    auto& image = imageState.image;
    // A pattern of differing bytes, 17 at index 2 up to 192 at index 27; the named header fields
    // are written over it afterwards.
    for (int i = 2; i < 28; ++i) image[static_cast<size_t>(i)] = static_cast<uint8_t>(i * 7 + 3);
    image[kHdrSetCount] = 2;  // step choice 00
    image[kHdrChannelCount] = 4;
    image[kHdrFlags19] = 0x12;
    // Packed as a DOS date: 5 + 96 = 101 holds the day and the month's low three bits, and the
    // next byte holds 1992 - 1980 = 12 above the month's top bit.
    image[kHdrDateStamp] = 5 + (3 << 5);  // 05-Mar-1992
    image[kHdrDateStamp + 1] = (12 << 1);
    for (int s = 0; s < 2; ++s)
      for (int i = 0; i < 18; ++i) image[static_cast<size_t>(SetOffset(s) + i)] = static_cast<uint8_t>(s * 40 + i * 11);
    const int32_t frequencies[4][2] = {
        {146025000, 146625000}, {156000000, 156000000}, {151987500, 0}, {0, 150100000}};
    const int tones[4][2] = {{63, 3}, {46, 46}, {3, 0}, {1, 23}};  // 67.0/off, 94.8 both, off/250.3, none/97.4
    for (int c = 0; c < 4; ++c) {
      uint8_t* r = &image[static_cast<size_t>(ChannelOffset(c))];
      // The sum reaches 256 at c = 3, i = 13, where the cast wraps it to 0.
      for (int i = 2; i < 14; ++i) r[i] = static_cast<uint8_t>(c * 29 + i * 13);
      r[2] = c == 0 ? 0xF1 : r[2];  // an own identity that is off, its other digits kept
      // Channels 0 and 2 point at set 0, channels 1 and 3 at set 1, while c itself fills the low
      // bits with 0 to 3.
      r[kChSetIndex] = static_cast<uint8_t>((c % 2) << kSetIndexShift | c);  // each scan list choice
      r[kChLabel] = c == 3 ? 0xF1 : static_cast<uint8_t>(0x10 * (c + 1) + c);  // " 1" starts with a blank
      SetToneIndexes(r, tones[c][0], tones[c][1]);
      imageState.frequencies[static_cast<size_t>(c)] = {{frequencies[c][0], frequencies[c][1]}};
    }
    SelectBand(1);
    LoadChannel(0);
    // The file bytes are taken here because the same image is packed again below with the device's
    // coding.
    if (StoreChannel(0) == StoreResult::ok && PackFrequencies(kCodingFile) == kPackOk) made.dataFile = DataFileBytes();
    // Global, so it is set before DeviceCoding() is called and cleared again on success and
    // failure alike.
    firmwareFlag = true;
    if (PackFrequencies(DeviceCoding()) == kPackOk) {
      ComputeCheckWord(true, true);
      made.memory.assign(image.begin(), image.begin() + ImageLength() + 2);
      made.memory.resize(2048, 0);
    }
    firmwareFlag = false;
  }
  CloseMessages();
  pt::StopHeadless();
  return made;
}

bool JobFolder::Make(const char* prefix) {
  std::string pattern = std::string("/tmp/") + prefix + "-XXXXXX";
  // mkdtemp overwrites the six X's in place, so it needs a writable, null-terminated buffer.
  std::vector<char> name(pattern.begin(), pattern.end());
  name.push_back(0);
  if (mkdtemp(name.data()) == nullptr) return false;
  dir = name.data();
  return true;
}

void JobFolder::Remove() {
  for (int port = 1; port <= 2; ++port) StopDevsim(port);
  // The guard keeps an empty dir away from remove_all, and clearing dir afterwards makes a second
  // call harmless.
  if (!dir.empty()) fs::remove_all(dir);
  dir.clear();
}

// Stops the simulators but leaves the folder on disk; only Remove deletes it.
JobFolder::~JobFolder() {
  for (int port = 1; port <= 2; ++port) StopDevsim(port);
}

bool JobFolder::StartDevsim(int port, const std::vector<std::string>& options) {
  pt::ChildOptions child;
  child.command = {JobBinDir() + "/devsim", "--link", Link(port), "--memory", Memory(port)};
  child.command.insert(child.command.end(), options.begin(), options.end());
  child.logPath = dir + "/devsim" + std::to_string(port) + ".log";
  // A simulator restarted on the same port adds to its earlier log.
  child.appendLog = true;
  std::string error;
  return pt::StartLogged(child, Link(port), 5000, &devsim_[port], &error);
}

void JobFolder::StopDevsim(int port) { pt::StopChild(&devsim_[port]); }

pt::ChildOptions JobFolder::KaltuneOptions(const std::vector<std::string>& args, const std::vector<std::string>& env) const {
  pt::ChildOptions options;
  options.command = {JobBinDir() + "/kaltune"};
  options.command.insert(options.command.end(), args.begin(), args.end());
  options.workDir = dir;
  options.environment = {"COM1=" + Link(1), "COM2=" + Link(2), "KALTUNE_BACKUP", "SERIAL_TRACE"};
  options.environment.insert(options.environment.end(), env.begin(), env.end());
  return options;
}

pt::ChildRun JobFolder::Kaltune(const std::vector<std::string>& args, const std::vector<std::string>& env) const {
  pt::ChildOptions options = KaltuneOptions(args, env);
  pt::ChildRun run;
  std::string error;
  // A failed run puts its reason in err, where a test can print it.
  if (!pt::RunChild(options, 60000, &run, &error)) run.err = error;
  return run;
}

std::vector<std::string> JobFolder::Backups(const std::string& folder) const {
  std::vector<std::string> names;
  std::string path = folder.starts_with("/") ? folder : dir + "/" + folder;
  // A missing folder gives an empty list, where directory_iterator would throw.
  if (!fs::exists(path)) return names;
  for (const auto& entry : fs::directory_iterator(path)) names.push_back(entry.path().filename().string());
  // Directory iteration has no defined order, so sorting makes comparisons repeatable.
  std::sort(names.begin(), names.end());
  return names;
}

std::vector<uint8_t> JobFolder::Read(const std::string& name) const {
  // A name starting with "/" is used as it stands; others are taken from dir.
  return pt::ReadFileBytes(name.starts_with("/") ? name : dir + "/" + name);
}

bool JobFolder::Write(const std::string& name, const std::vector<uint8_t>& bytes) const {
  return pt::WriteFileBytes(name.starts_with("/") ? name : dir + "/" + name, bytes);
}

}  // namespace kaltune::testing
