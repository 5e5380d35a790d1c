// The message compiler: source notation, file layout, and the dump back.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "msg_file.h"
#include "msg_source.h"
#include "pc/testing/child_process.h"

namespace {

using msgc::MessageSet;

// A parse error is reported with its text, but the test goes on with the messages read so far.
MessageSet Parse(const std::string& source) {
  MessageSet messages;
  std::string error;
  EXPECT_TRUE(msgc::ParseSource(source, &messages, &error)) << error;
  return messages;
}

std::string ParseError(const std::string& source) {
  MessageSet messages;
  std::string error;
  EXPECT_FALSE(msgc::ParseSource(source, &messages, &error)) << source;
  return error;
}

TEST(MsgcSource, NotationGivesTheBytes) {
  struct Case {
    const char* source;
    // std::string and not const char*, because some texts hold NUL bytes and give their length.
    std::string text;
  };
  const Case cases[] = {
      {"5 short \"plain\"", "plain"},
      {"5 short \"a{NL}b{CR}{LF}\"", "a\r\nb\r\n"},
      {"5 short \"{ESC}{CLEAR}{HI}x{ALT}\"", "\x1b\x1b*\x10x\x11"},
      {"5 short \"{AT 3,2}\"", "\x1b=#\""},
      {"5 short \"{COLOR 5}{FG 2}{BG 7}\"", "\x1bG5\x1bH2\x1bI7"},
      {"5 short \"{{}{Q}{x00}{xB3}\"", std::string("{}\"\0\xB3", 5)},
      {"5 short \"{BS*3}{DELCHAR*2}\"", "\b\b\b\x1bW\x1bW"},
      {"5 short \"{x00*3}{x41*2}\"", std::string("\0\0\0AA", 5)},
      {"5 short \"ab{PADTO 4}c\"", std::string("ab\0\0c", 5)},
      {"5 short \"one \"\n  \"two\"", "one two"},
      {"5 list 4 \"ab\" \"abcd\"\n  \"x\"", "ab  abcdx   "},
      {"5 long\n  first line\n  second  line\n\n# after", "first line second  line"},
      {"5 long\n  \"exact \"\n  \"pieces\"", "exact pieces"},
      {"5 short \"\"", ""},
  };
  for (const Case& c : cases) {
    MessageSet m = Parse(c.source);
    // Must come before m[5], which would create an empty message and let the case with the empty
    // text pass.
    ASSERT_EQ(m.count(5), 1u) << c.source;
    EXPECT_EQ(m[5].text, c.text) << c.source;
  }
  // No blank line follows here, so this also covers a long text closed by the end of the source.
  EXPECT_TRUE(Parse("5 long\n  x")[5].isLong);
}

TEST(MsgcSource, ErrorsNameTheLine) {
  struct Case {
    const char* source;
    const char* says;
  };
  const Case cases[] = {
      {"# c\n5 list 3 \"abcd\"", "line 2: message 5: item \"abcd\" is wider than 3"},
      {"5 short \"{NOPE}\"", "unknown code {NOPE}"},
      {"5 short \"open", "not closed"},
      {"5 short \"x\"\n5 short \"y\"", "given twice"},
      {"0 short \"x\"", "message number"},
      {"1024 short \"x\"", "message number"},
      {"5 medium \"x\"", "short, long or list"},
      {"  \"x\"", "outside an entry"},
      {"5 short \"abc{PADTO 2}\"", "PADTO"},
      {"5 short \"caf\xc3\xa9\"", "plain ASCII"},
      {"5 list \"x\"", "item width"},
  };
  for (const Case& c : cases) {
    std::string error = ParseError(c.source);
    EXPECT_NE(error.find(c.says), std::string::npos) << c.source << " gave: " << error;
  }
}

// Puts the four bytes together lowest first: the kind lands in bits 0 to 7 and the text's offset
// above it, read with >> 8. The top byte is widened before its shift, since 0x80 or more shifted
// by 24 would not fit an int.
uint32_t EntryOf(const std::vector<uint8_t>& f, int n) {
  return f[n * 4] | (f[n * 4 + 1] << 8) | (f[n * 4 + 2] << 16) | (uint32_t(f[n * 4 + 3]) << 24);
}

TEST(MsgcFile, LayoutFollowsTheIndexedRecords) {
  MessageSet m;
  m[1] = {false, "one"};
  m[40] = {false, std::string(255, 's')};
  m[41] = {true, "help"};
  m[42] = {true, std::string(1000, 'h')};
  std::vector<uint8_t> f;
  std::string error;
  ASSERT_TRUE(msgc::BuildMessageFile(m, &f, &error)) << error;
  ASSERT_EQ(f.size() % 128, 0u);
  unsigned indexRecords = f[0] | (f[1] << 8), endRecord = f[2] | (f[3] << 8);
  // 43 entries of 4 bytes take 172 bytes, more than one record of 128 and less than two.
  EXPECT_EQ(indexRecords, 2u) << "entries 0 to 42";
  // Numbers without a text below the highest are present but empty.
  EXPECT_EQ(EntryOf(f, 2) & 0xFF, msgc::kKindNone);
  // An all-zero entry would end the index here and hide messages 40 to 42.
  EXPECT_NE(EntryOf(f, 2), 0u);
  EXPECT_EQ(EntryOf(f, 43), 0u) << "the index ends after the highest number";
  // Short texts inside the region, long texts after it, each long text
  // inside its 8 records.
  for (int n : {1, 40}) {
    uint32_t off = EntryOf(f, n) >> 8;
    EXPECT_GE(off, indexRecords * 128);
    EXPECT_LE(off + 2 + f[off + 1], endRecord * 128);
  }
  for (int n : {41, 42}) {
    uint32_t off = EntryOf(f, n) >> 8;
    EXPECT_EQ(EntryOf(f, n) & 0xFF, msgc::kKindLong);
    EXPECT_GE(off, endRecord * 128);
    size_t length = (f[off] << 8) | f[off + 1];
    // For the 1000 characters of message 42 this means starting at byte 22 of a record or earlier,
    // as 22 + 2 + 1000 is 1024.
    EXPECT_LE(off % 128 + 2 + length, 1024u);
  }
  std::vector<std::string> problems;
  MessageSet back = msgc::ReadMessageFile(f, &problems);
  EXPECT_TRUE(problems.empty());
  EXPECT_EQ(back.size(), 4u);
  EXPECT_EQ(back[42].text, m[42].text);
  EXPECT_TRUE(back[41].isLong);

  MessageSet tooLong;
  // One more than each kind can hold: 255 for a length byte, and 1022 for a long text, whose
  // length word shares the 1024 bytes.
  tooLong[3] = {false, std::string(256, 'x')};
  EXPECT_FALSE(msgc::BuildMessageFile(tooLong, &f, &error));
  tooLong[3] = {true, std::string(1023, 'x')};
  EXPECT_FALSE(msgc::BuildMessageFile(tooLong, &f, &error));
}

TEST(MsgcFile, DumpReportsDamageInsteadOfReadingOutside) {
  MessageSet m;
  m[1] = {false, "one"};
  m[2] = {true, "two"};
  std::vector<uint8_t> f;
  std::string error;
  ASSERT_TRUE(msgc::BuildMessageFile(m, &f, &error));
  std::vector<uint8_t> bad = f;
  // Message 1's entry is bytes 4 to 7 and byte 4 is the kind, so setting bytes 5 and 6 raises the
  // offset to at least 65535 and leaves the kind as it was.
  bad[4 + 1] = 0xFF;  // message 1 points far past the file
  bad[4 + 2] = 0xFF;
  // Byte 11 is the top offset byte of entry 2 and alone puts the offset at 0x7F0000 or more.
  bad[8 + 3] = 0x7F;  // message 2 too
  std::vector<std::string> problems;
  EXPECT_TRUE(msgc::ReadMessageFile(bad, &problems).empty());
  EXPECT_EQ(problems.size(), 2u);
  problems.clear();
  // 100 bytes are less than the one record that even the smallest index takes, so the file ends
  // inside its index record.
  EXPECT_TRUE(msgc::ReadMessageFile(std::vector<uint8_t>(f.begin(), f.begin() + 100), &problems).empty());
  EXPECT_FALSE(problems.empty());
}

// The real source survives compile, dump and compile again byte for byte.
TEST(MsgcFile, RealSourceRoundTrips) {
  std::ifstream in(KALTUNE_MSG_SOURCE);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  ASSERT_FALSE(source.empty());
  MessageSet first = Parse(source);
  std::vector<uint8_t> a, b;
  std::string error;
  ASSERT_TRUE(msgc::BuildMessageFile(first, &a, &error)) << error;
  std::vector<std::string> problems;
  // The dump may differ from the source in its wording, as lists come out as short texts, so the
  // comparison is between the two file images.
  std::string dumped = msgc::FormatSource(msgc::ReadMessageFile(a, &problems));
  EXPECT_TRUE(problems.empty());
  ASSERT_TRUE(msgc::BuildMessageFile(Parse(dumped), &b, &error)) << error;
  EXPECT_EQ(a, b);
}

std::string MsgcPath() {
  const char* bin = getenv("BIN_DIR");
  return std::string(bin ? bin : ".") + "/msgc";
}

std::vector<uint8_t> FileBytes(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Builds that run at once compile into the same output: each saves through
// a temporary of its own, so every one succeeds, the output is the whole
// file, and no temporary is left. A save that cannot be made leaves none
// either.
TEST(MsgcOutput, SavesAtOnceNeverCollide) {
  // A writable array, since mkdtemp puts the final name in place of the X's.
  char dir[] = "/tmp/msgc-out-XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string out = std::string(dir) + "/KALTUNE.MSG";
  std::ifstream in(KALTUNE_MSG_SOURCE);
  std::string source((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<uint8_t> expected;
  std::string error;
  ASSERT_TRUE(msgc::BuildMessageFile(Parse(source), &expected, &error)) << error;

  constexpr int kBuilds = 8, kRounds = 4;
  for (int round = 0; round < kRounds; ++round) {
    pc::testing::Child builds[kBuilds];
    // All eight are started before the first is waited for, so that they can overlap. Each has its
    // own stderr file, which keeps the message of a failed build apart.
    for (int i = 0; i < kBuilds; ++i) {
      pc::testing::ChildOptions options;
      options.command = {MsgcPath(), KALTUNE_MSG_SOURCE, out};
      options.stderrPath = std::string(dir) + "/stderr" + std::to_string(i);
      ASSERT_TRUE(pc::testing::StartChild(options, &builds[i], &error)) << error;
    }
    for (int i = 0; i < kBuilds; ++i) {
      int status = -1;
      EXPECT_TRUE(pc::testing::WaitChild(&builds[i], 20000, &status));
      std::vector<uint8_t> said = FileBytes(std::string(dir) + "/stderr" + std::to_string(i));
      EXPECT_EQ(status, 0) << "build " << i << ": " << std::string(said.begin(), said.end());
      pc::testing::KillChild(&builds[i]);
    }
    // From the second round on the output already exists, so replacing a file is covered as well.
    EXPECT_EQ(FileBytes(out), expected) << "round " << round;
  }

  pc::testing::Child failing;
  pc::testing::ChildOptions options;
  options.command = {MsgcPath(), KALTUNE_MSG_SOURCE, std::string(dir) + "/missing/KALTUNE.MSG"};
  options.stderrPath = std::string(dir) + "/stderr";
  ASSERT_TRUE(pc::testing::StartChild(options, &failing, &error)) << error;
  int status = -1;
  EXPECT_TRUE(pc::testing::WaitChild(&failing, 20000, &status));
  // Compile returns 1 when the output cannot be written; a 2 would mean wrong arguments.
  EXPECT_EQ(status, 1);

  std::vector<std::string> left;
  // The stderr files are the test's own; any other name beside the output counts as a leftover
  // temporary.
  for (const auto& entry : std::filesystem::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name != "KALTUNE.MSG" && !name.starts_with("stderr")) left.push_back(name);
  }
  // left.front() is evaluated only when the check fails, so it is not called on an empty vector.
  EXPECT_TRUE(left.empty()) << left.front();
  std::filesystem::remove_all(dir);
}

}  // namespace
