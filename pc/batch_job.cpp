/*
 * Turns a command line into a JobRequest, reads and saves the job's files, and reports on standard
 * error. Parsing works from the caller's JobSyntax tables and stops at the first usage error. The
 * progress functions and JobSay share one static record, which lets a message end an open progress
 * line first. File functions return errno values that JobFileErrorText puts into words, and
 * FinishJob comes last because it settles the exit status after flushing standard output.
 */
#include "pc/batch_job.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <filesystem>

#include "pc/host/atomic_file.h"
#include "pc/host/file_system.h"

namespace pc {

namespace {

// active says whether progress may be drawn at all, shown whether a line is open right now. JobSay
// clears only shown, so the line comes back below the message at the next changed percentage.
struct {
  bool shown = false;  // a progress line stands on the terminal, unended
  bool active = false;
  int last = -1;
  std::string prefix;
} progress;

bool In(const std::vector<std::string_view>& list, std::string_view arg) {
  for (std::string_view item : list)
    if (item == arg) return true;
  return false;
}

const JobCommand* FindCommand(const JobSyntax& syntax, std::string_view arg) {
  for (const JobCommand& row : syntax.commands)
    if (arg == row.option) return &row;
  return nullptr;
}

}  // namespace

bool JobRequest::Has(std::string_view option) const {
  for (const JobOption& o : options)
    if (o.option == option) return true;
  return false;
}

// An option given with an empty value also yields "", so Has is needed to tell the two apart.
std::string JobRequest::Value(std::string_view option) const {
  for (const JobOption& o : options)
    if (o.option == option) return o.value;
  return "";
}

// Options are looked up before jobs, and a job takes its files at once from the arguments right
// after it. With one needed and one optional file, "--read a --plain" takes "a", stops at
// "--plain" and passes with taken = 1. The request is not cleared first, so it should come in
// fresh.
int ParseJobArguments(const JobSyntax& syntax, const std::vector<std::string>& args, JobRequest* request) {
  for (size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    bool takesValue = In(syntax.valueOptions, arg);
    if (takesValue || In(syntax.flagOptions, arg)) {
      if (request->Has(arg) && !syntax.repeatReplaces) return JobUsageError(syntax, std::string(arg) + " is given twice");
      JobOption option{std::string(arg), ""};
      if (takesValue) {
        if (i + 1 >= args.size()) return JobUsageError(syntax, std::string(arg) + " needs a value");
        // The value is taken whatever it looks like, even when it starts with "--".
        option.value = args[++i];
      }
      // Only with repeatReplaces can there be an entry to remove; the new one goes to the end of
      // the list.
      std::erase_if(request->options, [&](const JobOption& o) { return o.option == arg; });
      request->options.push_back(option);
      continue;
    }
    const JobCommand* row = FindCommand(syntax, arg);
    if (row == nullptr)
      return JobUsageError(syntax, arg.starts_with("-") ? "unknown option " + std::string(arg)
                                                        : "unexpected argument " + std::string(arg));
    if (request->command != 0) return JobUsageError(syntax, "one job at a time");
    request->command = row->command;
    // Only the pointer is kept, so the text in the syntax table must outlive the request.
    request->commandOption = row->option;
    int taken = 0;
    // Only "--" ends the files: a lone "-" must still pass as the standard stream.
    while (taken < row->files + row->optionalFiles && i + 1 < args.size() &&
           !std::string_view(args[i + 1]).starts_with("--")) {
      request->files.push_back(args[++i]);
      ++taken;
    }
    if (taken < row->files)
      return JobUsageError(syntax, std::string(arg) + " needs " + std::to_string(row->files) +
                                       (row->files == 1 ? " file" : " files"));
  }
  return kJobDone;
}

void JobSay(const char* program, const std::string& text) {
  if (progress.shown) {
    fputc('\n', stderr);
    progress.shown = false;
  }
  fprintf(stderr, "%s: %s\n", program, text.c_str());
}

int JobUsageError(const char* program, const char* usage, const std::string& reason) {
  JobSay(program, reason);
  fputs(usage, stderr);
  return kJobUsage;
}

int JobUsageError(const JobSyntax& syntax, const std::string& reason) {
  return JobUsageError(syntax.program, syntax.usage, reason);
}

int JobOptionMisplaced(const JobSyntax& syntax, std::string_view option, std::string_view jobs) {
  return JobUsageError(syntax, std::string(option) + " belongs to " + std::string(jobs));
}

std::string JobSignalName(int sig) {
  switch (sig) {
    case SIGINT: return "SIGINT";
    case SIGTERM: return "SIGTERM";
#ifdef SIGHUP
    case SIGHUP: return "SIGHUP";
#endif
    default: return "signal " + std::to_string(sig);
  }
}

int FinishJob(const char* program, int status) {
  // Output is buffered, so a write error may show only at the flush; ferror also catches one from
  // an earlier write.
  if (fflush(stdout) == 0 && !ferror(stdout)) return status;
  JobSay(program, std::string("cannot write standard output: ") + strerror(errno));
  // A usage error keeps its own status, while 0 and 1 both become 1.
  return status == kJobUsage ? status : kJobFailed;
}

void JobProgressStart(const char* program, const std::string& label) {
  progress.active = isatty(STDERR_FILENO) == 1;
  // No real percentage is -1, so the first JobProgress(0) always gets past the check for a
  // repeated value.
  progress.last = -1;
  progress.prefix = std::string(program) + ": " + label;
  JobProgress(0);
}

void JobProgress(int percent) {
  if (!progress.active || percent == progress.last) return;
  progress.last = percent;
  // The carriage return goes back to the line's start, and the fixed width lets each value up to
  // 100 cover the one before.
  fprintf(stderr, "\r%s %3d%%", progress.prefix.c_str(), percent);
  fflush(stderr);
  progress.shown = true;
}

void JobProgressEnd() {
  if (progress.shown) fputc('\n', stderr);
  progress.shown = false;
  // Later JobProgress calls do nothing until the next JobProgressStart.
  progress.active = false;
}

int ReadJobFile(const std::string& path, std::vector<uint8_t>* bytes, size_t maxBytes, uint64_t* size) {
  bytes->clear();
  if (size) *size = 0;
  // Standard input is duplicated so that the close calls below leave the original descriptor open.
  int fd = path == kStandardStream ? dup(STDIN_FILENO) : host::OpenFileNoWait(path, O_RDONLY);
  if (fd < 0) return errno;
  struct stat st;
  if (fstat(fd, &st) == 0) {
    int error = S_ISDIR(st.st_mode) ? EISDIR : 0;
    // Only a regular file has a size to test before reading; a pipe is measured as it comes in.
    if (S_ISREG(st.st_mode)) {
      if (size) *size = uint64_t(st.st_size);
      if (uint64_t(st.st_size) > maxBytes) error = EFBIG;
    }
    if (error) {
      close(fd);
      return error;
    }
  }
  uint8_t chunk[65536];
  for (;;) {
    ssize_t got = read(fd, chunk, sizeof chunk);
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) {
      // Saved first, because close may change errno.
      int error = errno;
      close(fd);
      return error;
    }
    if (got == 0) break;
    bytes->insert(bytes->end(), chunk, chunk + got);
    // Tested again for pipes and for files that grew after fstat. Exactly maxBytes is still
    // accepted, and the buffer can pass the limit by at most one chunk before it is cleared.
    if (bytes->size() > maxBytes) {
      close(fd);
      if (size) *size = bytes->size();
      bytes->clear();
      return EFBIG;
    }
  }
  close(fd);
  if (size) *size = bytes->size();
  return 0;
}

int SaveJobFile(const std::string& path, const void* data, size_t size) {
  if (path == kStandardStream) {
    fwrite(data, 1, size, stdout);
    // Flushed here so that a failed write is reported as this save's result.
    return fflush(stdout) == 0 && !ferror(stdout) ? 0 : errno;
  }
  struct stat st;
  // When stat fails, as for a new file, the checks are skipped and the save itself reports what is
  // wrong.
  if (stat(path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return EISDIR;
    // Permission bits do not bind root: a file without any write bit is
    // read-only all the same.
    if (host::WriteAccessError(path) != 0 || (st.st_mode & 0222) == 0) return EACCES;
  }
  int error = host::SaveFileAtomically(path, data, size);
  // A save makes the file: a name that is not found is its folder.
  return error == ENOENT ? ENOTDIR : error;
}

bool SameJobFile(const std::string& in, const std::string& out) {
  std::error_code ec;
  // With an error code passed, a path that does not exist gives false instead of an exception. "-"
  // is compared as a plain file name here, not as a stream.
  return std::filesystem::equivalent(in, out, ec);
}

std::string JobFileErrorText(int error) {
  switch (error) {
    case ENOENT: return "file not found";
    // Also what SaveJobFile returns for a missing folder, which keeps it apart from a missing
    // input file.
    case ENOTDIR: return "path not found";
    case EACCES:
    case EPERM: return "access denied";
    case EISDIR: return "is a directory";
    case ENOSPC: return "disk full";
    case EROFS: return "write-protected";
    case EFBIG: return "too large";
    case ENXIO: return "no reader (a pipe nobody reads, or a device not there)";
    default: return strerror(error);
  }
}

}  // namespace pc
