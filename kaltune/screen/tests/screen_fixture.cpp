/*
 * Builds the surroundings that the screen kit's tests share. WriteMessageFile assembles a message
 * file in memory, index first and texts behind it, and writes it out in one go; StartScreenKit
 * then loads it and brings up the units that need it. ScreenKitTest does this in SetUp and takes
 * it down in reverse order in TearDown. The file name is relative, so TempDir must have made its
 * directory current before StartScreenKit runs.
 */
#include "kaltune/screen/tests/screen_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <vector>

#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/task_switcher.h"
#include "kaltune/screen/windows.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "pc/testing/headless_harness.h"

namespace kaltune::testing {

namespace {

constexpr int kRecord = 128;
constexpr int kIndexRecords = 16;
constexpr int kNumbers = kIndexRecords * kRecord / 4;  // 512
constexpr uint8_t kKindShort = 0, kKindLong = 1, kKindNone = 2;

// Packs the offset into the upper 24 bits and the kind into the low byte, stored low byte first.
// Offset 2048, the first after the index, with kind 0 becomes 00 00 08 00. n must be below 512;
// nothing here checks it.
void PutEntry(std::vector<uint8_t>* file, int n, uint32_t offset, uint8_t kind) {
  uint32_t entry = offset << 8 | kind;
  for (int i = 0; i < 4; ++i) (*file)[n * 4 + i] = static_cast<uint8_t>(entry >> (8 * i));
}

void PadToRecord(std::vector<uint8_t>* file) {
  while (file->size() % kRecord != 0) file->push_back(0);
}

}  // namespace

void WriteMessageFile(const std::string& path, const MessageTexts& texts) {
  std::vector<uint8_t> file(kIndexRecords * kRecord, 0);
  // Starts at 1 because entry 0 is the header, filled in at the end.
  for (int n = 1; n < kNumbers; ++n) PutEntry(&file, n, 0, kKindNone);
  for (const auto& [n, text] : texts.shortTexts) {
    // The entry points at the skipped byte, so it is made before the pushes below. The length is a
    // single byte, which limits a short text to 255 characters.
    PutEntry(&file, n, static_cast<uint32_t>(file.size()), kKindShort);
    file.push_back(0);  // skipped by the reader
    file.push_back(static_cast<uint8_t>(text.size()));
    file.insert(file.end(), text.begin(), text.end());
  }
  for (const auto& [n, text] : texts.longTexts) {
    PadToRecord(&file);
    PutEntry(&file, n, static_cast<uint32_t>(file.size()), kKindLong);
    // High byte first, unlike the index entries.
    file.push_back(static_cast<uint8_t>(text.size() >> 8));
    file.push_back(static_cast<uint8_t>(text.size()));
    file.insert(file.end(), text.begin(), text.end());
  }
  PadToRecord(&file);
  // Counted after the last padding, when the size is final and a whole number of records.
  int records = static_cast<int>(file.size()) / kRecord;
  file[0] = kIndexRecords;
  file[1] = 0;
  file[2] = static_cast<uint8_t>(records);
  file[3] = static_cast<uint8_t>(records >> 8);
  FILE* out = fopen(path.c_str(), "wb");
  ASSERT_NE(out, nullptr) << path;
  fwrite(file.data(), 1, file.size(), out);
  fclose(out);
}

MessageTexts ScreenKitTexts() {
  MessageTexts texts;
  texts.shortTexts = {
      {11, "Notice"},          {12, "Help"},
      {80, "Base help one"},   {81, "Base help two"},
      {86, "Press any key"},   {90, "Esc closes the help"},
      {140, "\r\n(key)"},
  };
  std::string words;
  for (int i = 0; i < 30; ++i) words += "word" + std::to_string(i) + " ";
  texts.longTexts = {
      {200, "First help row and " + words},
      {201, std::string(50, 'W') + " tail"},
      {202, ""},
  };
  return texts;
}

void TempDir::Enter() {
  char pattern[] = "/tmp/kaltune-screen-XXXXXX";
  char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  path = made;
  previous = std::filesystem::current_path().string();
  std::filesystem::current_path(path);
}

void TempDir::Leave() {
  // An empty path means that nothing was entered or that Leave already ran. The old directory
  // becomes current again before the removal, so the process is not left in a deleted one.
  if (path.empty()) return;
  std::filesystem::current_path(previous);
  std::filesystem::remove_all(path);
  path.clear();
}

void StartScreenKit(const MessageTexts& texts) {
  InitTasks();
  InitWindows();
  WriteMessageFile("KALTUNE.MSG", texts);
  int count = kMessageIndexSize;
  ASSERT_EQ(LoadMessages("KALTUNE.MSG", &count), kMessagesLoaded);
  InitHelpLine(videoSegment);
  InitKeyboard();
  // A global that an earlier test in this process may have left set.
  escPressed = false;
  CloseNotice();
  // Comes after LoadMessages, since the title is one of the messages.
  CreateWindow(12, 8, 50, 13, &noticeWindow, MessageText(kNoticeTitleMessage));
}

void ScreenKitTest::SetUp() {
  dir.Enter();
  pc::testing::StartHeadless();
  StartScreenKit(ScreenKitTexts());
  ReplaceHelp(80, 81);
}

void ScreenKitTest::TearDown() {
  CloseMessages();
  pc::testing::StopHeadless();
  dir.Leave();
}

std::string Trim(std::string s) {
  while (!s.empty() && s.back() == ' ') s.pop_back();
  return s;
}

}  // namespace kaltune::testing
