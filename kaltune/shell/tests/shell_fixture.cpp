/*
 * Builds the surroundings a start of the program needs: a temporary directory tree, a message
 * file, and options naming a program inside that tree. Enter must come first, because it sets the
 * paths the tests write to and changes the current directory of the whole process. Leave undoes
 * both. A message file is assembled in memory, index first and texts after it, and goes to disk in
 * one write.
 */
#include "kaltune/shell/tests/shell_fixture.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "kaltune/messages/messages.h"

namespace kaltune::testing {

// Bytes from 128 up count as printable, which is why the comparison is unsigned. Control
// characters before any text are skipped and the first one after it ends the line: "\r\nSetup
// \r\nMore" gives "Setup".
std::string FirstLine(int message) {
  std::string out;
  for (char c : MessageText(message)) {
    if (static_cast<unsigned char>(c) < 32) {
      if (out.empty()) continue;
      break;
    }
    out += c;
  }
  while (!out.empty() && out.back() == ' ') out.pop_back();
  return out;
}

namespace {

constexpr int kRecord = 128;
constexpr int kIndexRecords = 32;
constexpr int kNumbers = kIndexRecords * kRecord / 4;  // 1024
constexpr uint8_t kKindShort = 0, kKindNone = 2;

// The offset fills the upper 24 bits and the kind the lowest 8, stored low byte first. Offset 4096
// with kind 0 becomes the bytes 00 00 10 00.
void PutEntry(std::vector<uint8_t>* file, int n, uint32_t offset, uint8_t kind) {
  uint32_t entry = offset << 8 | kind;
  for (int i = 0; i < 4; ++i) (*file)[static_cast<size_t>(n * 4 + i)] = static_cast<uint8_t>(entry >> (8 * i));
}

}  // namespace

// Keys must lie in 1 to 1023, as entry 0 is the file's header, and a text may have at most 255
// bytes because its length is a single byte.
void WriteShortMessages(const std::string& path, const std::map<int, std::string>& texts) {
  std::vector<uint8_t> file(kIndexRecords * kRecord, 0);
  for (int n = 1; n < kNumbers; ++n) PutEntry(&file, n, 0, kKindNone);
  for (const auto& [n, text] : texts) {
    PutEntry(&file, n, static_cast<uint32_t>(file.size()), kKindShort);
    file.push_back(0);  // the byte the reader skips
    file.push_back(static_cast<uint8_t>(text.size()));
    file.insert(file.end(), text.begin(), text.end());
  }
  while (file.size() % kRecord != 0) file.push_back(0);
  // Padding comes first so that this division is exact. One three-letter text makes 4096 + 5 =
  // 4101 bytes, padded to 4224, which is 33 records.
  int records = static_cast<int>(file.size()) / kRecord;
  file[0] = kIndexRecords;
  file[1] = 0;
  file[2] = static_cast<uint8_t>(records);
  file[3] = static_cast<uint8_t>(records >> 8);
  WriteBytes(path, file);
}

bool CopyBuiltMessages(const std::string& path) {
  const char* bin = getenv("BIN_DIR");
  if (bin == nullptr) return false;
  std::error_code error;
  std::filesystem::copy_file(std::string(bin) + "/KALTUNE.MSG", path,
                             std::filesystem::copy_options::overwrite_existing, error);
  return !error;
}

// A file that cannot be opened gives an empty vector, the same as an empty file.
std::vector<uint8_t> ReadBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << path;
}

bool FileExists(const std::string& path) { return std::filesystem::exists(path); }

// mkdtemp writes the chosen name into the pattern, so it must be a writable array. If it fails,
// root stays empty and Leave does nothing.
void ProgramTree::Enter() {
  char pattern[] = "/tmp/kaltune-shell-XXXXXX";
  char* made = mkdtemp(pattern);
  ASSERT_NE(made, nullptr);
  root = made;
  bin = root + "/bin/";
  work = root + "/work/";
  std::filesystem::create_directories(bin);
  std::filesystem::create_directories(work);
  previous = std::filesystem::current_path().string();
  std::filesystem::current_path(work);
}

// The current directory is restored before the tree is deleted. Owner rights on root are put back
// first so that a test which restricted them can still be cleaned up.
void ProgramTree::Leave() {
  if (root.empty()) return;
  std::filesystem::current_path(previous);
  std::error_code ignored;
  std::filesystem::permissions(root, std::filesystem::perms::owner_all, ignored);
  std::filesystem::remove_all(root, ignored);
  root.clear();
}

pc::testing::HeadlessOptions ProgramTree::Options(const std::string& programName,
                                                  const std::vector<std::string>& arguments) const {
  pc::testing::HeadlessOptions options;
  options.args.push_back(bin + programName);
  options.args.insert(options.args.end(), arguments.begin(), arguments.end());
  return options;
}

}  // namespace kaltune::testing
