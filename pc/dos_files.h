// DOS files as the programs' run-time library offers them: a file variable
// is assigned a name, then reset (opened) or rewritten (created), read and
// written in records of a fixed size, positioned by record, closed or
// erased. Each operation leaves a result code that IOResult returns (and
// clears); a failed operation leaves the file as it was.
//
// Names are DOS names, resolved against the current directory; matching is
// case-blind (a floppy copied onto Linux often shows lower-case names), an
// existing file is used under the name it has, and a new file is created
// under its upper-case name.
//
// Saving is atomic: Rewrite writes into a temporary file beside the target
// and Close renames it over the old file, so a crash, a kill or a full disk
// never leaves a half-written file. A save that fails, or that is still
// open when the machine stops, leaves no temporary behind. A read-only target is refused (access
// denied) as DOS refuses it. A write that failed or fell short marks the
// file: its Close then discards the temporary and reports the failure, even
// when the caller has read IOResult in between.
//
// As in the run-time library, a result stays pending until IOResult reads
// it, and file operations started while one is pending do nothing. Close is
// the exception: it still releases the file, and a rewrite is then
// discarded, never committed.
//
// A name may carry a directory part (host path, relative or absolute; '\'
// works as '/'), resolved case-blind component by component. A drive prefix
// ("C:") is ignored: the host has one tree. Names with * or ? name no file.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

// Run-time I/O result codes.
enum IoResult : int {
  kIoOk = 0,
  kIoFileNotFound = 2,
  kIoPathNotFound = 3,
  kIoTooManyFiles = 4,
  kIoAccessDenied = 5,
  kIoInvalidHandle = 6,
  kIoReadError = 100,      // also a read past the end (short record)
  kIoDiskFull = 101,
  kIoFileNotAssigned = 102,
  kIoFileNotOpen = 103,
  kIoNotOpenForInput = 104,
  kIoNotOpenForOutput = 105,
  kIoWriteProtected = 150, // read-only file system, or a directory we may not write into
  kIoDriveNotReady = 152,  // the current directory or the device has gone away
  kIoWriteFault = 160,     // the device failed a write (host EIO)
};

enum class FileMode : uint8_t { closed, input, output, inOut };

// Reset gives inOut, or input when the file had to be opened read-only;
// Rewrite gives inOut with tempPath set.
struct DosFile {
  std::string name;       // as assigned
  std::string hostPath;   // resolved path of the file being read or replaced
  std::string tempPath;   // while rewriting: the temporary file
  int fd = -1;
  unsigned recordSize = 128;
  FileMode mode = FileMode::closed;
  bool assigned = false;  // operations on a file never assigned give 102
  int writeError = 0;     // first failed or short write; Close reports it
};

// The result of the last operation, cleared by reading it.
int IOResult();

// A program starts with no result pending (StartMachine); files it left
// open stay as they are.
void ResetDosFiles();

void Assign(DosFile& file, std::string_view name);
// Opens an existing file for reading and writing (read only when the file
// or the file system is read-only; writes then give 5 or 150). Only a
// regular file opens: a directory, FIFO, socket or device gives 5, and
// never blocks. Rewrite refuses to replace one with 5 as well. recordSize 1
// for byte-wise access; 0 is refused with 6. An open file is closed first.
void Reset(DosFile& file, unsigned recordSize = 128);
// Starts a new file (replacing an existing one at Close).
void Rewrite(DosFile& file, unsigned recordSize = 128);
// Reads count records. With done null, reading fewer is error 100;
// otherwise *done gets the number of whole records read.
void BlockRead(DosFile& file, void* buffer, unsigned count, unsigned* done = nullptr);
// Writes count records. A full disk gives 101 with done null; otherwise
// *done gets the whole records written and the caller judges (DOS style).
// Either way the file is marked and its Close fails with 101.
void BlockWrite(DosFile& file, const void* buffer, unsigned count, unsigned* done = nullptr);
// Past the end is allowed (a read there gives 100); before the start is 100.
void Seek(DosFile& file, long record);
long FilePos(DosFile& file);
long FileSize(DosFile& file);  // in records
// Closes; a rewritten file replaces the old one here. Failure leaves the
// old file untouched and removes the temporary one.
void Close(DosFile& file);
// Deletes the assigned file (which must be closed: an open one gives 5). A
// read-only file is refused with 5.
void Erase(DosFile& file);

// Reads a whole file (up to maxBytes; a longer file is cut, no error);
// result code as IOResult would give. Neither helper touches IOResult.
int ReadWholeFile(std::string_view name, std::vector<uint8_t>* bytes, size_t maxBytes);
// Saves bytes atomically as name; result code.
int SaveWholeFile(std::string_view name, const std::vector<uint8_t>& bytes);

// A few words for a result code, for messages that name the problem
// ("access denied", "disk full"); "I/O error N" for codes without words.
std::string IoResultText(int code);

// The result code of a host error (errno) met while creating a file
// (creating) or writing one, for units that make host files themselves.
int HostErrorResult(int error, bool creating);

// Makes a directory (DOS function 39h) under its upper-case name; result
// code. One that exists already (in any case) is 0 when it is a directory,
// 5 when a file has its name.
int MkDir(std::string_view name);

// Directory search (DOS functions 4Eh/4Fh): mask with * and ?, case-blind,
// in the current directory or the directory the mask names. Results come
// in directory order; names as the host has them. Masks follow DOS: name
// and extension match separately (split at the last dot), '*' matches the
// rest of its part, '?' one character or none at the end, so "*.*" takes
// names without a dot too and "*" only those. Normal, read-only and archive
// files always come; host dot-files count as hidden, other non-regular
// files as system, and hidden, system and directory entries come only when
// attr asks for them. "." and ".." never come.
constexpr uint8_t kAttrReadOnly = 0x01;
constexpr uint8_t kAttrHidden = 0x02;
constexpr uint8_t kAttrSystem = 0x04;
constexpr uint8_t kAttrDirectory = 0x10;
constexpr uint8_t kAttrArchive = 0x20;
struct SearchRec {
  std::string name;
  uint8_t attr = 0;
  uint32_t time = 0;  // DOS packed date and time of last change
  long size = 0;
  // search state
  std::vector<std::string> pending;
  std::string directory;
  uint8_t wantAttr = 0;
  size_t next = 0;  // index into pending
};
// Result code: 0 found, 18 no more files, 3 path not found, 152 the
// directory has gone.
constexpr int kDosNoMoreFiles = 18;
int FindFirst(std::string_view mask, uint8_t attr, SearchRec* rec);
int FindNext(SearchRec* rec);

// Removes the temporaries that killed saves left of the files a mask names
// ("TRV.INI", "*.CHN", "DATA\*.DAT"; case-blind): those whose writer is
// gone (see pc/host/atomic_file.h). Nothing else is touched. Gives the
// number removed. A program calls it at start for its own files.
int RemoveStaleTemporaries(std::string_view mask);

// Path expansion (FExpand): an absolute, normalised host path ('/',
// no "." or ".."); components that exist are given as the host spells them.
// A trailing separator is kept.
std::string FExpand(std::string_view path);
// The directory of the running program, with a trailing '/'.
std::string ProgramDirectory();

}  // namespace pc
