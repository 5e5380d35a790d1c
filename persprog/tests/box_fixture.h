// What the tests that run the real persprog against boxsim share: where
// the built programs are, a radio's EEPROM as a workshop finds it, and the
// box started beside the test on a pseudo-terminal linked in its folder.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "pc/testing/child_process.h"

namespace persprog_test {

// A program of the build (BIN_DIR, else the current folder).
std::string BinPath(const char* name);

// 16 programmed channels from 150.1 MHz up (radio type '1', 25 kHz), no
// tones, each checksum right, an option block that is not erased. Sets
// the frequency plan for that radio.
std::vector<uint8_t> ProgrammedImage();

// boxsim on link, keeping its EEPROMs in eeprom; its output is appended
// to log, so every start of a test is in one file.
struct BoxSim {
  std::string link, eeprom, log;
  pc::testing::Child child;

  // link, eeprom and log as COM1, eeprom.bin and boxsim.log in dir.
  void PlaceIn(const std::string& dir);

  // False with the reason (and the log) when the link did not appear.
  bool Start(const std::vector<std::string>& extra, std::string* error);
  void Stop();
};

}  // namespace persprog_test
