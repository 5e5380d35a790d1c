// DOS files on the host: case-blind names, I/O result codes, records,
// directory search, and saves that survive kills, full disks and
// write-protection without harming the old file.
#include "pc/dos_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <utime.h>
#ifdef _WIN32
#include <windows.h>
#else
#include <signal.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/mount.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <sys/wait.h>
#endif

#include <gtest/gtest.h>

#include "pc/machine.h"

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

namespace fs = std::filesystem;

namespace {

std::vector<uint8_t> Bytes(std::string_view text) { return std::vector<uint8_t>(text.begin(), text.end()); }

// Test bytes that show where they came from. i * 7 repeats after 256 bytes, so i >> 9 adds one for
// each 512-byte block: with seed 1, byte 0 is 1 and byte 512 is 2. Two patterns with different
// seeds differ at each position, so a file mixed from both equals neither.
std::vector<uint8_t> Pattern(size_t size, uint8_t seed) {
  std::vector<uint8_t> bytes(size);
  for (size_t i = 0; i < size; ++i) bytes[i] = uint8_t(seed + i * 7 + (i >> 9));
  return bytes;
}

void PutFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  fs::path p(path);
  if (p.has_parent_path()) fs::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
}

// A file that cannot be opened gives an empty vector, so a comparison with non-empty bytes also
// proves that the file is there.
std::vector<uint8_t> GetFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Every file below dir (relative, '/'-separated), hidden ones included.
std::set<std::string> FilesBelow(const std::string& dir = ".") {
  // Only non-directories are listed, so an empty directory leaves no trace in the result.
  std::set<std::string> names;
  for (const auto& entry : fs::recursive_directory_iterator(dir)) {
    if (!entry.is_directory()) names.insert(fs::relative(entry.path(), dir).generic_string());
  }
  return names;
}

int CountTemporaries(const std::string& dir = ".") {
  int count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::string name = entry.path().filename().string();
    if (name.starts_with('.') && name.ends_with(".tmp")) ++count;
  }
  return count;
}

// The cases that need a child process, a FIFO, a socket, a mount, a
// resource limit or POSIX permissions are Linux's own (#ifndef _WIN32).
#ifndef _WIN32
// Runs body in a forked child; the child's result codes come back through
// shared memory. Returns the child's exit code, or -signal when killed.
constexpr int kMaxChildCodes = 8;
template <typename Body>
int RunChild(Body body, int* codes) {
  void* shared = mmap(nullptr, sizeof(int) * kMaxChildCodes, PROT_READ | PROT_WRITE, MAP_SHARED | MAP_ANONYMOUS, -1, 0);
  if (shared == MAP_FAILED) return -1000;
  int* out = static_cast<int*>(shared);
  std::fill(out, out + kMaxChildCodes, -1);
  pid_t pid = fork();
  if (pid == 0) _exit(body(out));
  int status = 0;
  waitpid(pid, &status, 0);
  std::copy(out, out + kMaxChildCodes, codes);
  munmap(shared, sizeof(int) * kMaxChildCodes);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -WTERMSIG(status);
}
#endif

// Each test runs in a fresh directory of its own, made the current one.
class DosFileFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    oldDir_ = fs::current_path().string();
    std::string name = (fs::temp_directory_path() / "dosfile-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    chmod(name.c_str(), 0755);  // a child without privileges must get in
    ASSERT_EQ(chdir(name.c_str()), 0);
    dir_ = fs::current_path().generic_string();  // as the programs see it: '/' between names
    pc::IOResult();
  }
  void TearDown() override {
    pc::IOResult();
    ASSERT_EQ(chdir(oldDir_.c_str()), 0);
#ifndef _WIN32
    for (auto it = mounts_.rbegin(); it != mounts_.rend(); ++it) umount2(it->c_str(), MNT_DETACH);
#endif
    std::error_code ignored;
    fs::remove_all(dir_, ignored);
  }
  // Empties the test directory (for tables of cases).
  void Clear() {
    for (const auto& entry : fs::directory_iterator(".")) fs::remove_all(entry.path());
  }
#ifndef _WIN32
  // A small tmpfs at path; false when this host does not allow mounting.
  bool MountTmpfs(const std::string& path, const char* options) {
    fs::create_directories(path);
    std::string absolute = dir_ + "/" + path;
    if (mount("tmpfs", absolute.c_str(), "tmpfs", 0, options) != 0) return false;
    mounts_.push_back(absolute);
    return true;
  }
  bool RemountReadOnly(const std::string& path) {
    std::string absolute = dir_ + "/" + path;
    return mount(nullptr, absolute.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
  }
#endif

  std::string oldDir_, dir_;
  // Absolute mount points in the order they were mounted; TearDown walks them backwards.
  std::vector<std::string> mounts_;
};

// The empty subclasses only give the tests separate suite names; setup and clean-up are the shared
// fixture's.
class DosFileNames : public DosFileFixture {};
class DosFileRecords : public DosFileFixture {};
class DosFileState : public DosFileFixture {};
class DosFileSearch : public DosFileFixture {};
class DosFilePaths : public DosFileFixture {};
class DosFileSave : public DosFileFixture {};

// An open or erase that the file layer refuses, and the result it gives.
enum RefusalOp { reset, rewrite, erase };
struct RefusalCase {
  RefusalOp op;
  const char* name;
  int code;
};

int TryRefusal(const RefusalCase& c, pc::DosFile* file) {
  pc::Assign(*file, c.name);
  switch (c.op) {
    case reset: pc::Reset(*file, 1); break;
    case rewrite: pc::Rewrite(*file, 1); break;
    case erase: pc::Erase(*file); break;
  }
  return pc::IOResult();
}

// ---------------------------------------------------------------------------

TEST_F(DosFileNames, SaveReplacesTheFileThatExistsWhateverItsCase) {
  // An existing file keeps its host spelling whatever case the caller uses, and existing
  // directories are matched the same way. Only a name that is new is written in capitals:
  // sub\new.chn with a directory Sub becomes Sub/NEW.CHN. A drive prefix is dropped, and both
  // kinds of slash as well as . and .. are understood.
  struct Case {
    std::vector<std::string> existing;  // a trailing '/' makes a directory
    std::string name;                   // '@' stands for the test directory
    std::string saved;                  // the host file that must hold the bytes
  } cases[] = {
      {{}, "abc.chn", "ABC.CHN"},
      {{"abc.chn"}, "ABC.CHN", "abc.chn"},
      {{"Abc.Chn"}, "abc.chn", "Abc.Chn"},
      {{"ABC.CHN", "other.chn"}, "abc.chn", "ABC.CHN"},
      {{"sub/x.chn"}, "SUB\\X.CHN", "sub/x.chn"},
      {{"Sub/"}, "sub\\new.chn", "Sub/NEW.CHN"},
      {{"x.dat"}, "C:X.DAT", "x.dat"},
      {{"sub/deep/k.cfg"}, ".\\SUB\\.\\Deep\\..\\DEEP\\K.CFG", "sub/deep/k.cfg"},
      {{"Data/trv.ini"}, "@/DATA/TRV.INI", "Data/trv.ini"},
  };
  for (const Case& c : cases) {
    Clear();
    std::set<std::string> expected;
    for (const std::string& e : c.existing) {
      if (e.ends_with('/')) {
        fs::create_directories(e);
      } else {
        PutFile(e, Bytes("old"));
        expected.insert(e);
      }
    }
    // When the saved name is already in the set this adds nothing, so a second file that differs
    // only in case, or a temporary left behind, makes the comparison fail.
    expected.insert(c.saved);
    std::string name = c.name;
    if (name.starts_with('@')) name = dir_ + name.substr(1);

    EXPECT_EQ(pc::SaveWholeFile(name, Bytes("new")), pc::kIoOk) << name;
    EXPECT_EQ(FilesBelow(), expected) << name;
    EXPECT_EQ(GetFile(c.saved), Bytes("new")) << name;
    std::vector<uint8_t> back;
    // Reads through the caller's spelling, not the host's, so loading must find the same file that
    // saving chose.
    EXPECT_EQ(pc::ReadWholeFile(name, &back, 100), pc::kIoOk) << name;
    EXPECT_EQ(back, Bytes("new")) << name;
  }
}

TEST_F(DosFileNames, FailuresGiveTheirResultCodes) {
  PutFile("file.txt", Bytes("x"));
  fs::create_directories("sub");
  const RefusalCase cases[] = {
      {reset, "missing.chn", pc::kIoFileNotFound},
      {erase, "missing.chn", pc::kIoFileNotFound},
      {reset, "nodir\\x.chn", pc::kIoPathNotFound},
      {rewrite, "nodir\\x.chn", pc::kIoPathNotFound},
      {erase, "nodir\\x.chn", pc::kIoPathNotFound},
      {rewrite, "file.txt\\x.chn", pc::kIoPathNotFound},
      {rewrite, "*.CHN", pc::kIoPathNotFound},
      {rewrite, "A?.CHN", pc::kIoPathNotFound},
      {reset, "*.TXT", pc::kIoFileNotFound},
      {rewrite, "", pc::kIoPathNotFound},
      {reset, "sub", pc::kIoAccessDenied},
      {rewrite, "SUB", pc::kIoAccessDenied},
      {erase, "sub", pc::kIoAccessDenied},
  };
  for (const RefusalCase& c : cases) {
    pc::DosFile file;
    EXPECT_EQ(TryRefusal(c, &file), c.code) << c.op << " " << c.name;
    EXPECT_EQ(file.mode, pc::FileMode::closed) << c.name;
  }
  EXPECT_EQ(FilesBelow(), std::set<std::string>{"file.txt"});
}

#ifndef _WIN32
// A FIFO, a socket or a device is no DOS file: opening or replacing one is
// refused with 5 and never waits (each case runs in a child that an alarm
// ends, so a read blocked for good fails the case instead of hanging), and
// the node stays as it was.
TEST_F(DosFileNames, FilesThatAreNotFilesAreRefusedWithoutBlocking) {
  ASSERT_EQ(mkfifo("PIPE.DAT", 0644), 0);
  fs::create_symlink("PIPE.DAT", "TOPIPE.CFG");
  fs::create_symlink("/dev/null", "NULL.MSG");
  int sock = socket(AF_UNIX, SOCK_STREAM, 0);
  ASSERT_GE(sock, 0);
  sockaddr_un address{};
  address.sun_family = AF_UNIX;
  strcpy(address.sun_path, "SOCK.INI");
  ASSERT_EQ(bind(sock, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  enum Op { reset, readWhole, rewrite, saveWhole };
  const char* const kOps[] = {"Reset", "ReadWholeFile", "Rewrite", "SaveWholeFile"};
  struct Case {
    Op op;
    const char* name;
  } cases[] = {
      {reset, "pipe.dat"}, {readWhole, "PIPE.DAT"}, {rewrite, "PIPE.DAT"}, {saveWhole, "pipe.dat"},
      {reset, "topipe.cfg"}, {readWhole, "TOPIPE.CFG"}, {rewrite, "TOPIPE.CFG"}, {saveWhole, "topipe.cfg"},
      {reset, "null.msg"}, {readWhole, "NULL.MSG"},
      {reset, "SOCK.INI"}, {readWhole, "sock.ini"}, {rewrite, "sock.ini"}, {saveWhole, "SOCK.INI"},
  };
  for (const Case& c : cases) {
    int codes[kMaxChildCodes];
    int exit = RunChild(
        [&c](int* out) {
          alarm(5);
          pc::DosFile file;
          pc::Assign(file, c.name);
          std::vector<uint8_t> bytes;
          switch (c.op) {
            case reset: {
              pc::Reset(file, 1);
              out[0] = pc::IOResult();
              uint8_t byte = 0;
              pc::BlockRead(file, &byte, 1);
              pc::IOResult();
              pc::Close(file);
              break;
            }
            case readWhole: out[0] = pc::ReadWholeFile(c.name, &bytes, 100); break;
            case rewrite:
              pc::Rewrite(file, 1);
              out[0] = pc::IOResult();
              pc::Close(file);
              break;
            case saveWhole: out[0] = pc::SaveWholeFile(c.name, Bytes("new")); break;
          }
          return 0;
        },
        codes);
    EXPECT_EQ(exit, 0) << kOps[c.op] << " " << c.name << (exit == -SIGALRM ? ": blocked" : "");
    EXPECT_EQ(codes[0], pc::kIoAccessDenied) << kOps[c.op] << " " << c.name;
  }
  close(sock);
  EXPECT_TRUE(fs::is_fifo("PIPE.DAT"));
  EXPECT_TRUE(fs::is_symlink("TOPIPE.CFG"));
  EXPECT_TRUE(fs::is_socket("SOCK.INI"));
  EXPECT_EQ(CountTemporaries(), 0);
}
#endif

// Renaming a new file over LINK.DAT would replace the link and leave the target old, so a save has
// to work on the file at the link's end.
TEST_F(DosFileNames, SavingOverALinkUpdatesTheFileItNames) {
  PutFile("real/target.dat", Bytes("old"));
  fs::create_symlink("real/target.dat", "LINK.DAT");
  EXPECT_EQ(pc::SaveWholeFile("link.dat", Bytes("new")), pc::kIoOk);
  EXPECT_TRUE(fs::is_symlink("LINK.DAT"));
  EXPECT_EQ(GetFile("real/target.dat"), Bytes("new"));
}

TEST_F(DosFileNames, EraseMatchesCaseBlind) {
  PutFile("abc.chn", Bytes("x"));
  PutFile("keep.chn", Bytes("y"));
  pc::DosFile file;
  pc::Assign(file, "ABC.CHN");
  pc::Erase(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(FilesBelow(), std::set<std::string>{"keep.chn"});
}

// ---------------------------------------------------------------------------

TEST_F(DosFileRecords, ReadSeekAndCountInRecords) {
  // 42 bytes in records of 4: FileSize counts 42 / 4 = 10 and leaves out the last two bytes.
  PutFile("REC.DAT", Pattern(10 * 4 + 2, 1));  // ten records and a stub
  pc::DosFile file;
  pc::Assign(file, "rec.dat");
  pc::Reset(file, 4);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(file.mode, pc::FileMode::inOut);
  EXPECT_EQ(pc::FileSize(file), 10);

  uint8_t buffer[16] = {};
  pc::BlockRead(file, buffer, 3);
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(pc::FilePos(file), 3);
  const std::vector<uint8_t> image = Pattern(42, 1);
  EXPECT_EQ(std::vector<uint8_t>(buffer, buffer + 12), std::vector<uint8_t>(image.begin(), image.begin() + 12));

  // With a count pointer a short read is no error and the count tells how much came; without one
  // the same read gives a read error. From record 8, a request for three finds records 8 and 9
  // plus the two-byte stub, so done is 2.
  struct Case {
    long seek;
    unsigned count;
    bool withDone;
    int code;
    unsigned done;
  } cases[] = {
      {8, 2, true, pc::kIoOk, 2},
      {8, 3, true, pc::kIoOk, 2},  // the stub is no whole record
      {8, 3, false, pc::kIoReadError, 0},
      {10, 1, true, pc::kIoOk, 0},
      {10, 1, false, pc::kIoReadError, 0},
      {20, 1, false, pc::kIoReadError, 0},  // seeking past the end is allowed, reading there is not
  };
  for (const Case& c : cases) {
    pc::Seek(file, c.seek);
    ASSERT_EQ(pc::IOResult(), pc::kIoOk);
    // A value no case expects, so a BlockRead that forgets to store the count is noticed even
    // where the count is 0.
    unsigned done = 99;
    pc::BlockRead(file, buffer, c.count, c.withDone ? &done : nullptr);
    EXPECT_EQ(pc::IOResult(), c.code) << c.seek << "+" << c.count;
    if (c.withDone) {
      EXPECT_EQ(done, c.done) << c.seek << "+" << c.count;
    }
  }
  pc::Seek(file, -1);
  EXPECT_EQ(pc::IOResult(), pc::kIoReadError);

  // Reset opens read-write: a record is replaced in place.
  const uint8_t record[4] = {0xAA, 0xBB, 0xCC, 0xDD};
  pc::Seek(file, 2);
  pc::BlockWrite(file, record, 1);
  pc::Close(file);
  // One check covers the seek, the write and the close, because the first failure stays pending
  // and the steps after it do not replace it.
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  std::vector<uint8_t> expected = image;
  // Record 2 of 4 bytes starts at byte 8.
  std::copy(record, record + 4, expected.begin() + 8);
  EXPECT_EQ(GetFile("REC.DAT"), expected);
}

TEST_F(DosFileRecords, RewriteStartsEmptyAndAllowsReadingBack) {
  PutFile("TRV.INI", Pattern(95, 3));
  pc::DosFile file;
  pc::Assign(file, "TRV.INI");
  // From here to Close the new contents live in a temporary beside the old file. Size, writes and
  // reads through this handle concern the temporary only, hence the size of 0 although TRV.INI
  // still holds 95 bytes.
  pc::Rewrite(file, 95);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(pc::FileSize(file), 0);
  std::vector<uint8_t> record = Pattern(95, 9);
  pc::BlockWrite(file, record.data(), 1);
  pc::Seek(file, 0);
  std::vector<uint8_t> back(95);
  pc::BlockRead(file, back.data(), 1);
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(back, record);
  EXPECT_EQ(GetFile("TRV.INI"), Pattern(95, 3));  // nothing replaced before Close
  pc::Close(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(GetFile("TRV.INI"), record);
  EXPECT_EQ(CountTemporaries(), 0);
}

// The limit cuts the result without an error: of 200000 bytes the first 8192 are returned with
// kIoOk. A caller who must know whether there was more has to ask for more than it expects.
TEST_F(DosFileRecords, ReadWholeFileStopsAtTheLimit) {
  const std::vector<uint8_t> big = Pattern(200000, 5);
  PutFile("BIG.DAT", big);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(pc::ReadWholeFile("big.dat", &bytes, 8192), pc::kIoOk);
  EXPECT_EQ(bytes, std::vector<uint8_t>(big.begin(), big.begin() + 8192));
  EXPECT_EQ(pc::ReadWholeFile("big.dat", &bytes, 1 << 20), pc::kIoOk);
  EXPECT_EQ(bytes, big);
  EXPECT_EQ(pc::ReadWholeFile("none.dat", &bytes, 10), pc::kIoFileNotFound);
  // The vector still held the 200000 bytes of the call before; a failed read has to empty it.
  EXPECT_TRUE(bytes.empty());
}

// ---------------------------------------------------------------------------

int OpenDescriptors() {
  int count = 0;
#ifdef _WIN32
  // The C run-time's descriptors (under wine /proc is the Linux machine's).
  for (int fd = 0; fd < 2048; ++fd) {
    struct stat st;
    if (fstat(fd, &st) == 0) ++count;
  }
#else
  for (const auto& entry : fs::directory_iterator("/proc/self/fd")) {
    (void)entry;
    ++count;
  }
#endif
  return count;
}

// Walks a file variable through its states. Without Assign, operations give "not assigned"; after
// Assign but before Reset they give "not open". The result is read after each step, since a
// pending code would hide the next one.
TEST_F(DosFileState, UnassignedAndClosedFilesAreRefused) {
  pc::DosFile never;
  uint8_t buffer[4];
  pc::Reset(never);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotAssigned);
  pc::BlockRead(never, buffer, 1);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotAssigned);
  pc::Close(never);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotAssigned);

  PutFile("A.DAT", Bytes("abcd"));
  pc::DosFile file;
  pc::Assign(file, "A.DAT");
  pc::BlockRead(file, buffer, 1);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotOpen);
  pc::BlockWrite(file, buffer, 1);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotOpen);
  pc::Seek(file, 0);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotOpen);
  // A function that returns a value gives 0 on failure, so the caller can tell it from a real
  // position 0 only by the code.
  EXPECT_EQ(pc::FilePos(file), 0);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotOpen);
  pc::Close(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotOpen);
  // A record size of 0 is refused and the file stays closed, so the Reset with size 1 that follows
  // starts afresh.
  pc::Reset(file, 0);
  EXPECT_EQ(pc::IOResult(), pc::kIoInvalidHandle);

  pc::Reset(file, 1);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  pc::Erase(file);  // DOS must not delete an open file
  EXPECT_EQ(pc::IOResult(), pc::kIoAccessDenied);
  pc::Close(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(GetFile("A.DAT"), Bytes("abcd"));
}

// The first failure sticks: until IOResult is called, later operations do nothing and keep its
// code. Reading it returns the code once and clears it, so the second call gives kIoOk.
TEST_F(DosFileState, PendingResultSkipsOperationsUntilRead) {
  pc::DosFile missing, target;
  pc::Assign(missing, "MISSING.DAT");
  pc::Assign(target, "NEW.DAT");
  pc::Reset(missing);
  pc::Rewrite(target, 1);  // skipped: the 2 is still pending
  EXPECT_EQ(target.mode, pc::FileMode::closed);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotFound);
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  // The skipped Rewrite must not have created NEW.DAT or a temporary for it.
  EXPECT_TRUE(FilesBelow().empty());
}

// The exception to the skipping rule: Close still releases the descriptor and the temporary while
// a code is pending, but it does not put the half-written contents in place. The pending code,
// here from another file, stays for the caller to read.
TEST_F(DosFileState, CloseWithPendingErrorDiscardsTheRewrite) {
  PutFile("KEEP.DAT", Bytes("old"));
  int before = OpenDescriptors();
  pc::DosFile file, missing;
  pc::Assign(file, "keep.dat");
  pc::Rewrite(file, 1);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  pc::BlockWrite(file, "half", 4);
  pc::Assign(missing, "MISSING.DAT");
  pc::Reset(missing);
  pc::Close(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoFileNotFound);
  EXPECT_EQ(file.mode, pc::FileMode::closed);
  EXPECT_EQ(GetFile("KEEP.DAT"), Bytes("old"));
  EXPECT_EQ(FilesBelow(), std::set<std::string>{"KEEP.DAT"});
  EXPECT_EQ(OpenDescriptors(), before);
}

// ---------------------------------------------------------------------------

std::set<std::string> Search(const std::string& mask, uint8_t attr, int* code) {
  std::set<std::string> names;
  pc::SearchRec rec;
  *code = pc::FindFirst(mask, attr, &rec);
  int result = *code;
  while (result == pc::kIoOk) {
    names.insert(rec.name);
    result = pc::FindNext(&rec);
  }
  // When FindFirst itself fails its code is kept, so a missing directory can be told from a search
  // that simply ran to its end.
  if (*code == pc::kIoOk) *code = result;  // the end of a search that found something
  return names;
}

TEST_F(DosFileSearch, MasksMatchLikeDosCaseBlind) {
  for (const char* name : {"abc.chn", "DEF.CHN", "ghi.dat", "README", "a.b.chn", ".hidden.chn", "SUBDIR/inner.dat"}) {
    PutFile(name, Bytes("x"));
  }
  fs::create_directories("dirs.chn");
  using Names = std::set<std::string>;
  // Name and extension are split at the last dot and matched separately. So * alone finds only
  // README, which has no extension, while *.* finds it too. The attribute adds directories or
  // hidden files to the ordinary ones instead of selecting only those, and names with a leading
  // dot count as hidden. A directory that exists but holds no match gives "no more files", a
  // missing one "path not found".
  struct Case {
    const char* mask;
    uint8_t attr;
    Names found;
    int code;  // after the last name
  } cases[] = {
      {"*.CHN", 0, {"abc.chn", "DEF.CHN", "a.b.chn"}, pc::kDosNoMoreFiles},
      {"*.chn", 0, {"abc.chn", "DEF.CHN", "a.b.chn"}, pc::kDosNoMoreFiles},
      {"*.*", 0, {"abc.chn", "DEF.CHN", "ghi.dat", "README", "a.b.chn"}, pc::kDosNoMoreFiles},
      {"*", 0, {"README"}, pc::kDosNoMoreFiles},
      {"readme", 0, {"README"}, pc::kDosNoMoreFiles},
      {"?BC.CHN", 0, {"abc.chn"}, pc::kDosNoMoreFiles},
      {"ABC?.CH?", 0, {"abc.chn"}, pc::kDosNoMoreFiles},  // '?' also matches the padding
      {"D*X.CHN", 0, {"DEF.CHN"}, pc::kDosNoMoreFiles},   // DOS ignores what follows '*'
      {"A.B.*", 0, {"a.b.chn"}, pc::kDosNoMoreFiles},
      {"*.CHN", pc::kAttrDirectory, {"abc.chn", "DEF.CHN", "a.b.chn", "dirs.chn"}, pc::kDosNoMoreFiles},
      {"*.*", pc::kAttrDirectory, {"abc.chn", "DEF.CHN", "ghi.dat", "README", "a.b.chn", "dirs.chn", "SUBDIR"},
       pc::kDosNoMoreFiles},
      {"*.CHN", pc::kAttrHidden, {"abc.chn", "DEF.CHN", "a.b.chn", ".hidden.chn"}, pc::kDosNoMoreFiles},
      {"subdir\\*.*", 0, {"inner.dat"}, pc::kDosNoMoreFiles},
      {"C:SUBDIR/*.DAT", 0, {"inner.dat"}, pc::kDosNoMoreFiles},
      {"*.XYZ", 0, {}, pc::kDosNoMoreFiles},
      {"", 0, {}, pc::kDosNoMoreFiles},
      {"nodir\\*.*", 0, {}, pc::kIoPathNotFound},
      {"README\\*.*", 0, {}, pc::kIoPathNotFound},
  };
  for (const Case& c : cases) {
    int code = 0;
    EXPECT_EQ(Search(c.mask, c.attr, &code), c.found) << c.mask << " attr " << int(c.attr);
    EXPECT_EQ(code, c.code) << c.mask;
  }
}

TEST_F(DosFileSearch, ReportsAttributesSizeAndPackedTime) {
  PutFile("RO.DAT", Bytes("12345"));
  chmod("RO.DAT", 0444);
  fs::create_directories("DIR");
  struct tm t = {};
  t.tm_year = 2001 - 1900;
  t.tm_mon = 1;
  t.tm_mday = 3;
  t.tm_hour = 4;
  t.tm_min = 5;
  t.tm_sec = 7;
  t.tm_isdst = -1;
  utimbuf times{mktime(&t), mktime(&t)};
  ASSERT_EQ(utime("RO.DAT", &times), 0);

  pc::SearchRec rec;
  ASSERT_EQ(pc::FindFirst("ro.dat", 0, &rec), pc::kIoOk);
  EXPECT_EQ(rec.name, "RO.DAT");
  EXPECT_EQ(rec.attr, pc::kAttrReadOnly | pc::kAttrArchive);
  EXPECT_EQ(rec.size, 5);
  const uint32_t date = (21u << 9) | (2u << 5) | 3u;  // 3 Feb 2001
  const uint32_t clock = (4u << 11) | (5u << 5) | 3u;  // 04:05:06, two-second units
  EXPECT_EQ(rec.time, date << 16 | clock);
  EXPECT_EQ(pc::FindNext(&rec), pc::kDosNoMoreFiles);
  EXPECT_EQ(pc::FindNext(&rec), pc::kDosNoMoreFiles);

  ASSERT_EQ(pc::FindFirst("dir", pc::kAttrDirectory, &rec), pc::kIoOk);
  EXPECT_EQ(rec.attr, pc::kAttrDirectory);
}

// ---------------------------------------------------------------------------

TEST_F(DosFilePaths, ExpandGivesAbsoluteHostPaths) {
  fs::create_directories("Sub");
  struct Case {
    const char* path;
    std::string expanded;  // '@' stands for the test directory
  } cases[] = {
      {"x.dat", "@/x.dat"},
#ifdef _WIN32
      // The file system is case-blind itself: the spelling given stays.
      {"sub\\..\\SUB\\.\\y.dat", "@/SUB/y.dat"},
      {"SUB\\", "@/SUB/"},
#else
      {"sub\\..\\SUB\\.\\y.dat", "@/Sub/y.dat"},
      {"SUB\\", "@/Sub/"},
#endif
      {"", "@"},
      {"/a//b/../c/", "/a/c/"},
      {"/../..", "/"},
#ifdef _WIN32
      {"C:\\", "C:/"},  // the drive stays a drive
      {"d:\\X\\..\\y.dat", "d:/y.dat"},
      {"\\a\\b", "/a/b"},  // the root of the current drive
#else
      {"C:\\", "/"},  // no drives: the letter goes
#endif
  };
  for (const Case& c : cases) {
    std::string expected = c.expanded;
    if (expected.starts_with('@')) expected = dir_ + expected.substr(1);
    EXPECT_EQ(pc::FExpand(c.path), expected) << c.path;
  }
}

TEST_F(DosFilePaths, ProgramDirectoryHoldsTheRunningProgram) {
  std::string dir = pc::ProgramDirectory();
  ASSERT_TRUE(dir.ends_with('/'));
#ifdef _WIN32
  EXPECT_TRUE(fs::exists(dir + "pc_tests.exe")) << dir;
#else
  EXPECT_TRUE(fs::equivalent(dir + program_invocation_short_name, "/proc/self/exe")) << dir;
#endif
}

#ifndef _WIN32  // Windows does not remove a directory a process stands in

TEST_F(DosFilePaths, VanishedCurrentDirectoryIsAMissingDisk) {
  fs::create_directories("stick");
  ASSERT_EQ(chdir("stick"), 0);
  ASSERT_EQ(rmdir((dir_ + "/stick").c_str()), 0);
  int code = 0;
  Search("*.CHN", 0, &code);
  EXPECT_EQ(code, pc::kIoDriveNotReady);
  EXPECT_EQ(pc::SaveWholeFile("X.CHN", Bytes("x")), pc::kIoDriveNotReady);
  std::vector<uint8_t> bytes;
  EXPECT_EQ(pc::ReadWholeFile("X.CHN", &bytes, 10), pc::kIoDriveNotReady);
}
#endif

// ---------------------------------------------------------------------------

constexpr size_t kOldSize = 8 * 1024;

#ifndef _WIN32
TEST_F(DosFileSave, KillInTheMiddleLeavesTheOldFileAndOneStrayTemporary) {
  const std::vector<uint8_t> old = Pattern(kOldSize, 11);
  PutFile("DATA.DAT", old);
  // The pipe fixes the moment of the kill: the parent waits for the byte, which the child sends
  // only after 16 times 64 records of 1024 bytes, so the kill lands between Rewrite and Close.
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  pid_t pid = fork();
  if (pid == 0) {
    pc::DosFile file;
    pc::Assign(file, "data.dat");
    pc::Rewrite(file, 1024);
    std::vector<uint8_t> chunk = Pattern(64 * 1024, 22);
    for (int i = 0; i < 16; ++i) pc::BlockWrite(file, chunk.data(), 64);
    if (write(ready[1], "!", 1) != 1) _exit(1);  // a megabyte written, not closed
    // Keeps the save open until the kill arrives; ending normally would be a different case.
    pause();
    _exit(0);
  }
  char c;
  ASSERT_EQ(read(ready[0], &c, 1), 1);
  // SIGKILL cannot be caught, so no clean-up code of the child gets to run.
  kill(pid, SIGKILL);
  int status = 0;
  waitpid(pid, &status, 0);
  close(ready[0]);
  close(ready[1]);
  ASSERT_TRUE(WIFSIGNALED(status));

  EXPECT_EQ(GetFile("DATA.DAT"), old);
  EXPECT_EQ(CountTemporaries(), 1);
  EXPECT_EQ(FilesBelow().size(), 2u);
  int code = 0;
  // The stray has a leading dot and so counts as hidden; a search with attribute 0 does not show
  // it to the program.
  EXPECT_EQ(Search("*.*", 0, &code), std::set<std::string>{"DATA.DAT"});

  // The next save does not trip over the stray and, its writer being
  // gone, clears it away.
  const std::vector<uint8_t> next = Pattern(kOldSize, 33);
  EXPECT_EQ(pc::SaveWholeFile("DATA.DAT", next), pc::kIoOk);
  EXPECT_EQ(GetFile("DATA.DAT"), next);
  EXPECT_EQ(CountTemporaries(), 0);
}

// A process number that was in use a moment ago and is free now.
pid_t EndedProcess() {
  pid_t pid = fork();
  if (pid == 0) _exit(0);
  int status = 0;
  // Needed before the number is free: until it is waited for, an ended child still holds its
  // process number and looks as if it existed.
  waitpid(pid, &status, 0);
  return pid;
}

// The clean-up at start takes exactly the temporaries of the files named
// whose writer is gone: nobody holds the temporary's lock, and its process
// has ended or it has not changed for a minute. Nothing else is touched.
TEST_F(DosFileSave, StaleTemporariesOfTheNamedFilesGoAtStart) {
  const std::string dead = std::to_string(EndedProcess());
  const std::string alive = std::to_string(getpid());
  fs::create_directories("SUB");
  struct Entry {
    std::string name;
    enum Kind { file, oldFile, lockedFile, directory, link, fifo } kind;
    bool removed;
  } entries[] = {
      {".DATA.DAT." + dead + "-1.tmp", Entry::file, true},
      {".data.dat." + dead + "-2.tmp", Entry::file, true},         // names match case-blind
      {".DATA.DAT." + alive + "-3.tmp", Entry::file, false},       // its writer may be running
      {".DATA.DAT." + alive + "-4.tmp", Entry::oldFile, true},     // a minute unchanged
      {".DATA.DAT." + dead + "-5.tmp", Entry::lockedFile, false},  // a writer holds it
      {".OTHER.CHN." + dead + "-1.tmp", Entry::file, false},       // not a file named
      {".DATA.DAT." + dead + "-x.tmp", Entry::file, false},        // not our form of name
      {".DATA.DAT.tmp", Entry::file, false},
      {"DATA.DAT." + dead + "-1.tmp", Entry::file, false},
      {".DATA.DAT." + dead + "-1.bak", Entry::file, false},
      {".DIR.DAT." + dead + "-1.tmp", Entry::directory, false},
      {".LINK.DAT." + dead + "-1.tmp", Entry::link, false},
      {".FIFO.DAT." + dead + "-1.tmp", Entry::fifo, false},
      {"SUB/.DEEP.DAT." + dead + "-1.tmp", Entry::file, true},
      {"SUB/.DEEP.CFG." + dead + "-1.tmp", Entry::file, false},
  };
  PutFile("DATA.DAT", Bytes("data"));
  PutFile("TARGET", Bytes("linked"));
  std::vector<int> locks;
  for (const Entry& e : entries) {
    switch (e.kind) {
      case Entry::directory: fs::create_directories(e.name); break;
      case Entry::link: fs::create_symlink("TARGET", e.name); break;
      case Entry::fifo: ASSERT_EQ(mkfifo(e.name.c_str(), 0644), 0); break;
      default: PutFile(e.name, Bytes("part")); break;
    }
    if (e.kind == Entry::oldFile) {
      struct timeval longAgo[2] = {{time(nullptr) - 120, 0}, {time(nullptr) - 120, 0}};
      utimes(e.name.c_str(), longAgo);
    }
    if (e.kind == Entry::lockedFile) {
      int fd = open(e.name.c_str(), O_RDONLY);
      ASSERT_EQ(flock(fd, LOCK_EX), 0);
      locks.push_back(fd);
    }
  }
  EXPECT_EQ(pc::RemoveStaleTemporaries("*.DAT"), 3);
  EXPECT_EQ(pc::RemoveStaleTemporaries("sub\\*.dat"), 1);
  EXPECT_EQ(pc::RemoveStaleTemporaries("NOWHERE\\*.DAT"), 0);
  for (const Entry& e : entries) EXPECT_EQ(!fs::exists(fs::symlink_status(e.name)), e.removed) << e.name;
  EXPECT_EQ(GetFile("DATA.DAT"), Bytes("data"));
  EXPECT_EQ(GetFile("TARGET"), Bytes("linked"));
  for (int fd : locks) close(fd);
}
#endif

// A save still open when the machine stops (a signal ended the program)
// leaves the old file and no temporary; so does every failed save.
TEST_F(DosFileSave, ASaveCutShortLeavesNoTemporary) {
  PutFile("TRV.INI", Bytes("old"));
  std::string error;
  char program[] = "program";
  char* argv[] = {program, nullptr};
  pc::SetStandardDisplay(pc::DisplayKind::headless, false);
  ASSERT_TRUE(pc::StartMachine(1, argv, pc::MachineOptions{}, &error)) << error;
  pc::DosFile file;
  pc::Assign(file, "TRV.INI");
  pc::Rewrite(file, 1);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  pc::BlockWrite(file, "new", 3);
  EXPECT_EQ(CountTemporaries(), 1);
  pc::StopMachine();
  EXPECT_EQ(CountTemporaries(), 0);
  EXPECT_EQ(GetFile("TRV.INI"), Bytes("old"));
}

#ifndef _WIN32
// Kills at spread-out moments of whole saves: each one must leave exactly
// the old bytes or exactly the new ones.
TEST_F(DosFileSave, KillAtAnyMomentLeavesOldOrNewNeverAMix) {
  constexpr int kRounds = 16;
  std::vector<uint8_t> current = Pattern(512 * 1024, 1);
  PutFile("DATA.DAT", current);
  int oldKept = 0, newComplete = 0;
  for (int round = 0; round < kRounds; ++round) {
    std::vector<uint8_t> next = Pattern(512 * 1024, uint8_t(round + 2));
    pid_t pid = fork();
    if (pid == 0) _exit(pc::SaveWholeFile("DATA.DAT", next));
    usleep(useconds_t(round * 250));
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    std::vector<uint8_t> now = GetFile("DATA.DAT");
    if (now == current) {
      ++oldKept;
    } else {
      ASSERT_EQ(now, next) << "round " << round << ": neither the old nor the new file";
      ++newComplete;
      current = next;
    }
    // Each save first clears what the killed one before it left.
    EXPECT_LE(CountTemporaries(), 1) << "round " << round;
  }
  EXPECT_EQ(oldKept + newComplete, kRounds);
  // And a program's start clears the last one.
  pc::RemoveStaleTemporaries("DATA.DAT");
  EXPECT_EQ(CountTemporaries(), 0);
  RecordProperty("old_kept", oldKept);
  RecordProperty("new_complete", newComplete);
  std::printf("kills: %d left the old file, %d the complete new one\n", oldKept, newComplete);
}

TEST_F(DosFileSave, FileSizeLimitGivesDiskFullAndKeepsTheOldFile) {
  const std::vector<uint8_t> old = Pattern(kOldSize, 5);
  PutFile("DATA.DAT", old);
  int codes[kMaxChildCodes];
  int exit = RunChild(
      [](int* out) {
        // The limit applies to the whole process, hence the child. A write at the limit also
        // raises SIGXFSZ, which ends a process by default; an exit code of 0 shows that the saves
        // got through it and received an error instead.
        struct rlimit limit = {64 * 1024, 64 * 1024};
        if (setrlimit(RLIMIT_FSIZE, &limit) != 0) return 2;
        std::vector<uint8_t> big = Pattern(256 * 1024, 6);
        out[0] = pc::SaveWholeFile("DATA.DAT", big);

        // The setup-file pattern: the failed write's code is read, then
        // Close is still called; it must not commit the short file.
        pc::DosFile file;
        pc::Assign(file, "DATA.DAT");
        pc::Rewrite(file, 1024);
        pc::BlockWrite(file, big.data(), 256);
        // Reading the code clears it, so Close can no longer see it pending. The file itself has
        // to remember that a write failed.
        out[1] = pc::IOResult();
        pc::Close(file);
        out[2] = pc::IOResult();

        unsigned done = 0;
        pc::Rewrite(file, 1024);
        pc::BlockWrite(file, big.data(), 256, &done);
        out[3] = pc::IOResult();
        // 64 KiB of room divided by 1024-byte records is 64. The short count is no error to
        // BlockWrite, yet Close below still refuses to replace the old file.
        out[4] = int(done);
        pc::Close(file);
        out[5] = pc::IOResult();
        return 0;
      },
      codes);
  ASSERT_EQ(exit, 0) << "a negative value is the signal that ended the child";
  EXPECT_EQ(codes[0], pc::kIoDiskFull);
  EXPECT_EQ(codes[1], pc::kIoDiskFull);
  EXPECT_EQ(codes[2], pc::kIoDiskFull);
  EXPECT_EQ(codes[3], pc::kIoOk);  // with a count the caller judges
  EXPECT_EQ(codes[4], 64);         // the records that fitted below the limit
  EXPECT_EQ(codes[5], pc::kIoDiskFull);
  EXPECT_EQ(GetFile("DATA.DAT"), old);
  EXPECT_EQ(CountTemporaries(), 0);
}

TEST_F(DosFileSave, FullFileSystemGivesDiskFullAndKeepsTheOldFile) {
  if (!MountTmpfs("small", "size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
  const std::vector<uint8_t> old = Pattern(kOldSize, 7);
  PutFile("small/DATA.DAT", old);
  // The temporary shares the small file system with its target, as a rename requires. 200 KiB
  // cannot fit into 64 KiB, so the save fails while the old 8 KiB stay in place.
  EXPECT_EQ(pc::SaveWholeFile("SMALL\\data.dat", Pattern(200 * 1024, 8)), pc::kIoDiskFull);
  EXPECT_EQ(GetFile("small/DATA.DAT"), old);
  EXPECT_EQ(CountTemporaries("small"), 0);
  // The space came back: a save that fits still works.
  EXPECT_EQ(pc::SaveWholeFile("SMALL\\data.dat", Pattern(16 * 1024, 9)), pc::kIoOk);
  // During this save the old 8 KiB and the new 16 KiB exist side by side, which works only if the
  // failed attempt freed its space.
  EXPECT_EQ(GetFile("small/DATA.DAT"), Pattern(16 * 1024, 9));
}

TEST_F(DosFileSave, ReadOnlyFileSystemIsWriteProtected) {
  if (!MountTmpfs("floppy", "size=64k")) GTEST_SKIP() << "cannot mount a tmpfs here: " << strerror(errno);
  const std::vector<uint8_t> old = Pattern(kOldSize, 12);
  PutFile("floppy/DATA.DAT", old);
  if (!RemountReadOnly("floppy")) GTEST_SKIP() << "cannot remount read-only: " << strerror(errno);

  EXPECT_EQ(pc::SaveWholeFile("floppy/data.dat", Pattern(100, 1)), pc::kIoWriteProtected);
  EXPECT_EQ(pc::SaveWholeFile("floppy/NEW.DAT", Pattern(100, 1)), pc::kIoWriteProtected);
  pc::DosFile file;
  pc::Assign(file, "floppy/data.dat");
  pc::Erase(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoWriteProtected);
  // Reset tries read-write and falls back to reading only, shown by the mode input. Reading must
  // go on working from a protected disk.
  pc::Reset(file, 1);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(file.mode, pc::FileMode::input);
  uint8_t buffer[16];
  pc::BlockRead(file, buffer, 16);
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  pc::BlockWrite(file, buffer, 16);
  // The code follows the reason for the fallback: write-protected for a read-only file system,
  // access denied for a read-only file.
  EXPECT_EQ(pc::IOResult(), pc::kIoWriteProtected);
  pc::Close(file);
  // The refused write does not spoil Close, since its code was read and a file opened by Reset has
  // no replacement to commit.
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(GetFile("floppy/DATA.DAT"), old);
}

TEST_F(DosFileSave, DirectoryWeMayNotWriteIntoIsWriteProtected) {
  const std::vector<uint8_t> old = Pattern(kOldSize, 13);
  PutFile("locked/DATA.DAT", old);
  chmod("locked/DATA.DAT", 0666);  // the file itself may be written
  chmod("locked", 0555);
  constexpr int kCannotDrop = 99;
  int codes[kMaxChildCodes];
  int exit = RunChild(
      [](int* out) {
        if (geteuid() == 0 && (setgid(65534) != 0 || setuid(65534) != 0)) return kCannotDrop;
        out[0] = pc::SaveWholeFile("LOCKED/data.dat", Pattern(100, 1));
        out[1] = pc::SaveWholeFile("LOCKED/NEW.DAT", Pattern(100, 1));
        pc::DosFile file;
        pc::Assign(file, "locked/data.dat");
        pc::Erase(file);
        out[2] = pc::IOResult();
        return 0;
      },
      codes);
  if (exit == kCannotDrop) GTEST_SKIP() << "cannot drop privileges here";
  ASSERT_EQ(exit, 0);
  EXPECT_EQ(codes[0], pc::kIoWriteProtected);
  EXPECT_EQ(codes[1], pc::kIoWriteProtected);
  EXPECT_EQ(codes[2], pc::kIoWriteProtected);
  EXPECT_EQ(GetFile("locked/DATA.DAT"), old);
  EXPECT_EQ(FilesBelow("locked"), std::set<std::string>{"DATA.DAT"});
}
#endif

TEST_F(DosFileSave, ReadOnlyTargetIsAccessDenied) {
  const std::vector<uint8_t> old = Pattern(kOldSize, 14);
  PutFile("data.dat", old);
  chmod("data.dat", 0444);

  EXPECT_EQ(pc::SaveWholeFile("DATA.DAT", Pattern(100, 1)), pc::kIoAccessDenied);
  pc::DosFile file;
  pc::Assign(file, "DATA.DAT");
  pc::Rewrite(file, 1);  // refused at once, as DOS refuses the create
  EXPECT_EQ(pc::IOResult(), pc::kIoAccessDenied);
  EXPECT_EQ(file.mode, pc::FileMode::closed);
  pc::Erase(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoAccessDenied);
  pc::Reset(file, 1);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  EXPECT_EQ(file.mode, pc::FileMode::input);
  pc::BlockWrite(file, "x", 1);
  EXPECT_EQ(pc::IOResult(), pc::kIoAccessDenied);
  pc::Close(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoOk);

  // Made read-only while the save was being written: the rename is refused.
  chmod("data.dat", 0644);
  pc::Rewrite(file, 1);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  pc::BlockWrite(file, "new", 3);
  chmod("data.dat", 0444);
  pc::Close(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoAccessDenied);

  EXPECT_EQ(GetFile("data.dat"), old);
  EXPECT_EQ(FilesBelow(), std::set<std::string>{"data.dat"});
}

#ifndef _WIN32
TEST_F(DosFileSave, ReplacedFileKeepsItsPermissions) {
  PutFile("DATA.DAT", Bytes("old"));
  chmod("DATA.DAT", 0640);
  EXPECT_EQ(pc::SaveWholeFile("DATA.DAT", Bytes("new")), pc::kIoOk);
  struct stat st;
  ASSERT_EQ(stat("DATA.DAT", &st), 0);
  EXPECT_EQ(st.st_mode & 07777, 0640u);
}
#endif

#ifdef _WIN32
// A name may carry its drive, in either case, and '\\' or '/' between its
// parts. (One that starts at the root without a drive is the current
// drive's on Windows, but the Linux machine's under wine: not tried here.)
TEST_F(DosFileNames, DriveLettersAndBackslashesReachTheFile) {
  PutFile("sub/x.chn", Bytes("old"));
  std::string backslashed = dir_;
  std::replace(backslashed.begin(), backslashed.end(), '/', '\\');
  ASSERT_EQ(backslashed.substr(1, 2), ":\\") << dir_;
  std::string lowerDrive = backslashed;
  lowerDrive[0] = static_cast<char>(tolower(lowerDrive[0]));
  for (const std::string& name : {backslashed + "\\SUB\\X.CHN", lowerDrive + "\\sub\\x.chn",
                                  dir_ + "/SUB/X.CHN"}) {
    SCOPED_TRACE(name);
    EXPECT_EQ(pc::SaveWholeFile(name, Bytes(name)), pc::kIoOk);
    EXPECT_EQ(GetFile("sub/x.chn"), Bytes(name));
    std::vector<uint8_t> back;
    EXPECT_EQ(pc::ReadWholeFile(name, &back, 1000), pc::kIoOk);
    EXPECT_EQ(back, Bytes(name));
    EXPECT_EQ(FilesBelow(), std::set<std::string>{"sub/x.chn"});
  }
}

// What Windows refuses, as the DOS result codes the programs test.
TEST_F(DosFileNames, WindowsRefusalsGiveTheDosResultCodes) {
  PutFile("HELD.DAT", Bytes("held"));
  // Another program holds it open, sharing nothing (a copy in progress).
  HANDLE other = CreateFileW(L"HELD.DAT", GENERIC_READ, 0, nullptr, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  const RefusalCase cases[] = {
      {reset, "held.dat", pc::kIoAccessDenied},
      {erase, "HELD.DAT", pc::kIoAccessDenied},
      {reset, "Q:\\X.CHN", pc::kIoDriveNotReady},  // no such drive: as a drive without its disk
      {rewrite, "Q:\\X.CHN", pc::kIoDriveNotReady},
      {reset, "C:\\NOWHERE-AT-ALL\\X.CHN", pc::kIoPathNotFound},
      {rewrite, "A<B.CHN", pc::kIoPathNotFound},      // no file can have the name
  };
  for (const RefusalCase& c : cases) {
    pc::DosFile file;
    EXPECT_EQ(TryRefusal(c, &file), c.code) << c.op << " " << c.name;
    pc::Close(file);
    pc::IOResult();
  }
  CloseHandle(other);
  EXPECT_EQ(GetFile("HELD.DAT"), Bytes("held"));
  EXPECT_EQ(FilesBelow(), std::set<std::string>{"HELD.DAT"});
}

// Another program that has the file open without letting it be deleted
// (an editor, a copy in progress) keeps it from being replaced: the save
// is access denied, the old file stays whole and no temporary is left.
TEST_F(DosFileSave, AFileOpenElsewhereIsNotReplacedUnderIt) {
  const std::vector<uint8_t> old = Pattern(kOldSize, 15);
  PutFile("DATA.DAT", old);
  HANDLE other = CreateFileW(L"DATA.DAT", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, OPEN_EXISTING,
                             FILE_ATTRIBUTE_NORMAL, nullptr);
  ASSERT_NE(other, INVALID_HANDLE_VALUE);
  EXPECT_EQ(pc::SaveWholeFile("data.dat", Pattern(100, 1)), pc::kIoAccessDenied);
  pc::DosFile file;
  pc::Assign(file, "DATA.DAT");
  pc::Rewrite(file, 1);
  ASSERT_EQ(pc::IOResult(), pc::kIoOk);
  pc::BlockWrite(file, "new", 3);
  pc::Close(file);
  EXPECT_EQ(pc::IOResult(), pc::kIoAccessDenied);
  CloseHandle(other);
  EXPECT_EQ(GetFile("DATA.DAT"), old);
  EXPECT_EQ(CountTemporaries(), 0);
  // Once it is closed there, the save goes through.
  EXPECT_EQ(pc::SaveWholeFile("data.dat", Pattern(100, 1)), pc::kIoOk);
  EXPECT_EQ(GetFile("DATA.DAT"), Pattern(100, 1));
}
#endif

}  // namespace
