/*
 * Builds a programmed 128-byte EEPROM image and runs boxsim as a child process for tests that need
 * a radio to talk to. PlaceIn must come before Start, which passes the paths on and waits for the
 * link to appear. ProgrammedImage leaves the radio settings and frequency plan set, and later
 * conversions in the same test can build on them.
 */
#include "persprog/tests/box_fixture.h"

#include <unistd.h>

#include <cstdlib>

#include "pc/testing/temp_dir.h"
#include "persprog/common/settings.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"

namespace persprog_test {

std::string BinPath(const char* name) {
  const char* bin = getenv("BIN_DIR");
  return std::string(bin ? bin : ".") + "/" + name;
}

std::vector<uint8_t> ProgrammedImage() {
  persprog::radioType = '1';
  persprog::spacingCode = '3';
  persprog::modelVariant = '1';
  persprog::SetFrequencyPlan();
  std::vector<uint8_t> image(128, 0);
  for (int c = 1; c <= 16; ++c) {
    persprog::ChannelRecord r;
    r.SetRxWord(persprog::FreqToSynthWord(persprog::RxSynthFrequency(150.0 + 0.1 * c), r.bytes[2]));
    r.SetTxWord(persprog::FreqToSynthWord(persprog::TxSynthFrequency(150.0 + 0.1 * c), r.bytes[5]));
    // Channel 1 fills bytes 0 to 5 and channel 16 bytes 90 to 95; the checksums follow at 0x60 to
    // 0x6F.
    for (int i = 0; i < 6; ++i) image[6 * (c - 1) + i] = r.bytes[i];
    image[0x5F + c] = persprog::ChannelChecksum(r);
  }
  image[0x76] = 3;
  image[0x77] = 0x30;
  return image;
}

void BoxSim::PlaceIn(const std::string& dir) {
  link = dir + "/COM1";
  eeprom = dir + "/eeprom.bin";
  log = dir + "/boxsim.log";
}

bool BoxSim::Start(const std::vector<std::string>& extra, std::string* error) {
  Stop();
  pc::testing::ChildOptions options;
  options.command = {BinPath("boxsim"), "--link", link, "--eeprom", eeprom};
  options.command.insert(options.command.end(), extra.begin(), extra.end());
  options.logPath = log;
  options.appendLog = true;
  // A link left by an earlier run would pass for the new one at once.
  unlink(link.c_str());
  if (pc::testing::StartLogged(options, link, 5000, &child, error)) return true;
  std::vector<uint8_t> shown = pc::testing::ReadFileBytes(log);
  *error += "\n" + std::string(shown.begin(), shown.end());
  return false;
}

void BoxSim::Stop() { pc::testing::StopChild(&child); }

}  // namespace persprog_test
