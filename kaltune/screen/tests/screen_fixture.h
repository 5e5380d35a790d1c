// Test support for the screen kit: a tiny message file written byte by byte
// in a fresh temporary directory, and the start-up of the units under test.
#pragma once

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace kaltune::testing {

struct MessageTexts {
  std::map<int, std::string> shortTexts;
  std::map<int, std::string> longTexts;
};

// Writes a message file at path: index in records 0..15 (numbers up to 511,
// unused numbers marked as "no text" so the index does not end early),
// short texts from record 16 on, each long text at the start of a record.
void WriteMessageFile(const std::string& path, const MessageTexts& texts);

// The texts the screen kit's tests use: window titles 11 and 12, help lines
// 80, 81, 86, 90, message 140, and long texts 200 to 202.
MessageTexts ScreenKitTexts();

// A fresh temporary directory as the current one, removed by Leave.
struct TempDir {
  std::string path;
  std::string previous;
  void Enter();
  void Leave();
};

// After the machine started: tasks, windows, the message file (written
// into the current directory), the help line, the keyboard and the notice
// window, as the program brings them up.
void StartScreenKit(const MessageTexts& texts);

// A test of the screen kit on the headless machine: a temporary directory,
// the units started with ScreenKitTexts and help line 80/81 shown.
class ScreenKitTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;
  TempDir dir;
};

// The text without its trailing blanks.
std::string Trim(std::string s);

}  // namespace kaltune::testing
