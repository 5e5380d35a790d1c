// The message loader on tiny message files built byte by byte, and on
// damaged copies of the real KALTUNE.MSG.
#include "kaltune/messages/messages.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iterator>
#include <random>
#include <string>
#include <vector>

#include "pc/testing/headless_harness.h"

namespace {

constexpr size_t kRecord = 128;

// A message file image: header words, index entries and texts placed at
// chosen offsets, so a test can write exactly the damage it wants.
struct MsgImage {
  std::vector<uint8_t> bytes;

  MsgImage(unsigned indexRecords, unsigned endRecord, size_t records) : bytes(records * kRecord, 0) {
    Word(0, indexRecords);
    Word(2, endRecord);
  }
  void Word(size_t at, unsigned v) {
    bytes[at] = uint8_t(v);
    bytes[at + 1] = uint8_t(v >> 8);
  }
  void Entry(int n, uint8_t kind, uint32_t offset) {
    size_t at = size_t(n) * 4;
    bytes[at] = kind;
    bytes[at + 1] = uint8_t(offset);
    bytes[at + 2] = uint8_t(offset >> 8);
    bytes[at + 3] = uint8_t(offset >> 16);
  }
  // A short text at offset: skipped byte, length, characters.
  void Short(int n, uint32_t offset, const std::string& text) {
    Entry(n, 0, offset);
    bytes[offset] = 0xEE;
    bytes[offset + 1] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + offset + 2);
  }
  // A long text at offset: big-endian length, characters.
  void Long(int n, uint32_t offset, const std::string& text) {
    Entry(n, 1, offset);
    bytes[offset] = uint8_t(text.size() >> 8);
    bytes[offset + 1] = uint8_t(text.size());
    std::copy(text.begin(), text.end(), bytes.begin() + offset + 2);
  }
};

class MessagesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    pc::testing::HeadlessOptions options;
    options.args = {"KALTUNE"};
    pc::testing::StartHeadless(options);
    char pattern[] = "/tmp/kt-msg-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    dir_ = pattern;
    char cwd[4096];
    ASSERT_NE(getcwd(cwd, sizeof cwd), nullptr);
    previous_ = cwd;
    ASSERT_EQ(chdir(dir_.c_str()), 0);
  }
  void TearDown() override {
    CloseMessages();
    SetMessageCacheHeap(0);
    EXPECT_EQ(chdir(previous_.c_str()), 0);
    std::string cmd = "rm -rf '" + dir_ + "'";
    EXPECT_EQ(system(cmd.c_str()), 0);
    pc::testing::StopHeadless();
  }
  void Write(const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(dir_ + "/" + name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
  }
  int Load(const std::vector<uint8_t>& bytes, int count = kMessageIndexSize) {
    Write("KALTUNE.MSG", bytes);
    count_ = count;
    return LoadMessages("KALTUNE.MSG", &count_);
  }
  std::string Long(int n) {
    LoadLongText(n);
    std::string text(LongText());
    FreeLongText();
    return text;
  }

  std::string dir_, previous_;
  int count_ = 0;
};

// Forty entries (0 to 39) then zeros: 1 to 39 have texts, the count
// returned is 39 and everything from 40 on is empty.
TEST_F(MessagesTest, IndexEndsAtFirstAllZeroEntry) {
  MsgImage file(2, 8, 8);
  for (int n = 1; n < 40; ++n) file.Short(n, uint32_t(256 + (n - 1) * 12), "text " + std::to_string(n));
  ASSERT_EQ(Load(file.bytes), kMessagesLoaded);
  EXPECT_EQ(count_, 39);
  EXPECT_EQ(MessageText(1), "text 1");
  EXPECT_EQ(MessageText(39), "text 39");
  EXPECT_EQ(MessageText(40), "");
  EXPECT_EQ(MessageText(41), "");
  EXPECT_EQ(MessageText(0), "");
}

// A gap in the middle hides every number after it, even those with texts.
TEST_F(MessagesTest, ZeroEntryHidesLaterTexts) {
  MsgImage file(1, 4, 4);
  file.Short(1, 128, "one");
  file.Short(3, 140, "three");
  ASSERT_EQ(Load(file.bytes), kMessagesLoaded);
  EXPECT_EQ(count_, 1);
  EXPECT_EQ(MessageText(1), "one");
  EXPECT_EQ(MessageText(3), "");
}

// More than 32 index records: 1024 entries are read, and the text region
// still begins at record indexRecords.
TEST_F(MessagesTest, AtMost32IndexRecordsAreRead) {
  MsgImage file(40, 42, 42);
  for (int n = 1; n < kMessageIndexSize; ++n) file.Entry(n, 2, 0);  // no text, not zero
  file.Short(1, 40 * 128, "first");
  file.Short(1023, 40 * 128 + 20, "last");
  // Records 32 to 39 are neither index nor texts: reading them as index
  // would overrun the 1024 entries.
  std::fill(file.bytes.begin() + 32 * 128, file.bytes.begin() + 40 * 128, 0x41);
  file.Short(5, 40 * 128 + 40, "five");
  ASSERT_EQ(Load(file.bytes), kMessagesLoaded);
  EXPECT_EQ(count_, kMessageIndexSize);
  EXPECT_EQ(MessageText(1), "first");
  EXPECT_EQ(MessageText(5), "five");
  EXPECT_EQ(MessageText(1023), "last");
}

// The count asked for limits the entries: only the index records it needs
// are read and numbers at or above it are empty.
TEST_F(MessagesTest, CountLimitsTheEntriesTaken) {
  MsgImage file(2, 4, 4);
  for (int n = 1; n < 64; ++n) file.Entry(n, 2, 0);
  file.Short(3, 256, "three");
  file.Short(40, 270, "forty");
  ASSERT_EQ(Load(file.bytes, 10), kMessagesLoaded);
  EXPECT_EQ(count_, 10);
  EXPECT_EQ(MessageText(3), "three");
  EXPECT_EQ(MessageText(40), "");
}

TEST_F(MessagesTest, KindsDecideShortLongOrNothing) {
  MsgImage file(1, 3, 6);
  file.Short(1, 128, "short one");
  file.Long(2, 3 * 128 + 5, "a long help text");
  file.Entry(3, 7, 140);  // another kind: no text
  file.Long(4, 4 * 128, "");
  file.Short(5, 150, "");
  ASSERT_EQ(Load(file.bytes), kMessagesLoaded);
  EXPECT_EQ(MessageText(1), "short one");
  EXPECT_EQ(MessageText(2), "") << "a long text is not a short text";
  EXPECT_EQ(MessageText(3), "");
  EXPECT_EQ(Long(2), "a long help text");
  EXPECT_EQ(Long(1), "") << "a short text loads as length 0";
  EXPECT_EQ(Long(3), "");
  // Length word 0: an empty block, the help window stays blank.
  LoadLongText(4);
  EXPECT_EQ(LongText().size(), 0u);
  FreeLongText();
  EXPECT_EQ(MessageText(5), "");
  EXPECT_EQ(LongText().size(), 0u);
}

// A long text may run up to the end of the 8 records that start with the
// record holding it, not further.
TEST_F(MessagesTest, LongTextStaysInsideItsEightRecords) {
  MsgImage file(1, 2, 20);
  std::string fits(1024 - 10 - 2, 'f');
  std::string over(1024 - 10 - 1, 'o');
  file.Long(1, 2 * 128 + 10, fits);
  file.Long(2, 10 * 128 + 10, over);
  ASSERT_EQ(Load(file.bytes), kMessagesLoaded);
  EXPECT_EQ(Long(1), fits);
  EXPECT_EQ(Long(2), "");
}

// Whatever the file claims, the loader reads only what the file and the
// cached region hold.
TEST_F(MessagesTest, DamagedEntriesGiveEmptyTexts) {
  struct Case {
    const char* what;
    void (*damage)(MsgImage&);
  };
  const Case cases[] = {
      {"short offset inside the index", [](MsgImage& f) { f.Entry(2, 0, 60); }},
      {"short offset past the region", [](MsgImage& f) { f.Entry(2, 0, 3 * 128); }},
      {"short offset past the file", [](MsgImage& f) { f.Entry(2, 0, 0xFFFFFF); }},
      {"short length past the region",
       [](MsgImage& f) { f.Short(2, 3 * 128 - 20, std::string(18, 'x')); f.bytes[3 * 128 - 19] = 200; }},
      {"short length byte is the region's last byte", [](MsgImage& f) { f.Entry(2, 0, 3 * 128 - 2); f.bytes[3 * 128 - 1] = 1; }},
      {"long offset past the file", [](MsgImage& f) { f.Entry(2, 1, 0xFFFFF0); }},
      {"long length past the file", [](MsgImage& f) { f.Long(2, 5 * 128, "abc"); f.bytes[5 * 128] = 0x01; }},
      {"long length word on the last byte", [](MsgImage& f) { f.Entry(2, 1, 6 * 128 - 1); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    MsgImage file(1, 3, 6);
    file.Short(1, 128, "good");
    file.Short(3, 200, "also good");
    file.Short(2, 160, "two");
    c.damage(file);
    ASSERT_EQ(Load(file.bytes), kMessagesLoaded);
    EXPECT_EQ(MessageText(1), "good");
    EXPECT_EQ(MessageText(3), "also good");
    EXPECT_EQ(MessageText(2), "");
    EXPECT_EQ(Long(2), "");
  }
}

TEST_F(MessagesTest, UnreadableFilesFailToLoad) {
  count_ = kMessageIndexSize;
  EXPECT_EQ(LoadMessages("NOSUCH.MSG", &count_), kMessageFileNotOpened);

  EXPECT_EQ(Load(std::vector<uint8_t>(100, 1)), kMessageFileReadFailed) << "shorter than one record";

  // The header promises more index records or region than the file has.
  MsgImage truncated(1, 9, 4);
  truncated.Short(1, 128, "x");
  EXPECT_EQ(Load(truncated.bytes), kMessageFileReadFailed);
  EXPECT_EQ(MessageText(1), "");

  MsgImage noIndex(8, 9, 4);
  EXPECT_EQ(Load(noIndex.bytes), kMessageFileReadFailed);

  // endRecord below indexRecords wraps round to a huge region.
  MsgImage wrapped(2, 1, 4);
  EXPECT_EQ(Load(wrapped.bytes), kMessageFileReadFailed);
}

// The cache grows a block of 8 records at a time while more than 8000
// bytes of heap would stay free; texts beyond it read as empty.
TEST_F(MessagesTest, CacheStopsAtTheHeapReserve) {
  MsgImage file(1, 1 + 24, 25);
  file.Short(1, 128 + 10, "first block");
  file.Short(2, 128 + 1024 + 10, "second block");
  file.Short(3, 128 + 2048 + 10, "third block");
  SetMessageCacheHeap(8000 + 1024);  // one block leaves exactly 8000
  ASSERT_EQ(Load(file.bytes), kMessagesLoaded);
  EXPECT_EQ(MessageText(1), "first block");
  EXPECT_EQ(MessageText(2), "");
  SetMessageCacheHeap(8000 + 1024 + 1);
  ASSERT_EQ(Load(file.bytes), kMessagesLoaded);
  EXPECT_EQ(MessageText(2), "second block");
  EXPECT_EQ(MessageText(3), "");
}

// An empty name means the file beside the program, named after it.
TEST_F(MessagesTest, EmptyNameFindsTheFileBesideTheProgram) {
  pc::testing::StopHeadless();
  pc::testing::HeadlessOptions options;
  options.args = {dir_ + "/KALTUNE.EXE"};
  pc::testing::StartHeadless(options);
  MsgImage file(1, 2, 2);
  file.Short(1, 128, "beside");
  Write("KALTUNE.MSG", file.bytes);
  count_ = kMessageIndexSize;
  ASSERT_EQ(LoadMessages("", &count_), kMessagesLoaded);
  EXPECT_EQ(MessageText(1), "beside");
}

// Only the program's own ".EXE" is replaced, never one inside a directory
// name: a program "old.exe.d/kaltune" must not read "old.MSG.d/kaltune".
TEST_F(MessagesTest, EmptyNameLeavesExeInADirectoryNameAlone) {
  ASSERT_EQ(mkdir((dir_ + "/old.exe.d").c_str(), 0755), 0);
  ASSERT_EQ(mkdir((dir_ + "/old.MSG.d").c_str(), 0755), 0);
  MsgImage file(1, 2, 2);
  file.Short(1, 128, "wrong file");
  Write("old.MSG.d/kaltune", file.bytes);
  pc::testing::StopHeadless();
  pc::testing::HeadlessOptions options;
  options.args = {dir_ + "/old.exe.d/kaltune"};
  pc::testing::StartHeadless(options);
  count_ = kMessageIndexSize;
  LoadMessages("", &count_);
  EXPECT_NE(MessageText(1), "wrong file");
}

std::vector<uint8_t> CompiledFile() {
  const char* bin = getenv("BIN_DIR");
  std::ifstream in(std::string(bin ? bin : ".") + "/KALTUNE.MSG", std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every look-up on damaged copies of the real file stays inside its
// buffers (the sanitizer build checks that), and a file cut short inside
// its text region is refused.
TEST_F(MessagesTest, DamagedCopiesOfTheRealFileNeverReadOutside) {
  std::vector<uint8_t> good = CompiledFile();
  ASSERT_GT(good.size(), 1024u);
  unsigned endRecord = good[2] | (good[3] << 8);

  auto everyLookUp = [&] {
    for (int n = 0; n < kMessageIndexSize; ++n) {
      std::string_view text = MessageText(n);
      ASSERT_LE(text.size(), 255u);
      LoadLongText(n);
      ASSERT_LE(LongText().size(), 1022u);
      FreeLongText();
    }
  };

  for (size_t size = 0; size < good.size(); size += size < 1024 ? 61 : 128) {
    SCOPED_TRACE("cut at " + std::to_string(size));
    std::vector<uint8_t> cut(good.begin(), good.begin() + long(size));
    int result = Load(cut);
    if (size < endRecord * kRecord) {
      EXPECT_NE(result, kMessagesLoaded);
    }
    everyLookUp();
  }

  std::mt19937 random(1992);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> bad = good;
    int flips = 1 + int(random() % 40);
    for (int i = 0; i < flips; ++i) {
      // Most damage lands in the header and index, where offsets live.
      size_t at = random() % 4 ? random() % (endRecord * kRecord) : random() % 8;
      bad[at] = uint8_t(random());
    }
    SCOPED_TRACE("round " + std::to_string(round));
    Load(bad);
    everyLookUp();
  }
}

}  // namespace
