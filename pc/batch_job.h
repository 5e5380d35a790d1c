// What the programs' command lines for batch work share: one job a run,
// without the screen, its progress and result on standard error, listings
// on standard output, and the exit status a script tests:
//   0  the job succeeded (a comparison: the two are equal)
//   1  the job failed, with the reason (a comparison: they differ)
//   2  a usage error: unknown option, missing or extra argument, bad value
//
// The arguments are read against a table of jobs (each with the files it
// takes) and of options that take a value or stand alone; files are host
// paths, used exactly as spelled.
//
// Callers may rely on:
//   - ParseJobArguments accepts one job at a time, every option at most
//     once (or the last of it, with repeatReplaces); on a usage error it has printed the reason and the usage on
//     standard error and returns kJobUsage.
//   - The progress line appears only when standard error is a terminal, is
//     rewritten in place, and ends with a line end before anything else is
//     said, so a log never holds it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum JobStatus : int { kJobDone = 0, kJobFailed = 1, kJobUsage = 2 };

struct JobCommand {
  const char* option;  // "--read"
  int command;         // the program's own number for it, not 0
  int files;           // file arguments it needs
  int optionalFiles;   // and may have after them
};

struct JobSyntax {
  const char* program;  // "kaltune": starts every line said
  const char* usage;    // whole lines
  std::vector<JobCommand> commands;
  std::vector<std::string_view> valueOptions;  // "--port": take the next argument
  std::vector<std::string_view> flagOptions;   // "--plain": stand alone
  bool repeatReplaces = false;  // an option given again replaces the first; else a usage error
};

struct JobOption {
  std::string option;
  std::string value;  // empty for a flag
};

struct JobRequest {
  int command = 0;  // 0: none given
  const char* commandOption = "";
  std::vector<std::string> files;
  std::vector<JobOption> options;

  bool Has(std::string_view option) const;
  std::string Value(std::string_view option) const;  // "" when not given
};

// Reads args (without the program's own name) into *request: kJobDone,
// or kJobUsage after saying why. A request without a job is not an error
// here: the caller decides what options alone mean.
int ParseJobArguments(const JobSyntax& syntax, const std::vector<std::string>& args, JobRequest* request);

// "program: text" on standard error (a progress line ended first).
void JobSay(const char* program, const std::string& text);
// The reason and the usage on standard error; returns kJobUsage.
int JobUsageError(const char* program, const char* usage, const std::string& reason);
int JobUsageError(const JobSyntax& syntax, const std::string& reason);
// An option that belongs to other jobs: "--plain belongs to --report".
int JobOptionMisplaced(const JobSyntax& syntax, std::string_view option, std::string_view jobs);

// "SIGINT", "SIGTERM", "SIGHUP" or "signal N": for a job's last words
// when a signal ends it.
std::string JobSignalName(int sig);

// Ends a job: standard output flushed; output that could not be written
// (a full disk, a closed pipe) fails a job that had succeeded.
int FinishJob(const char* program, int status);

// The progress line: "program: label  50%" on standard error when it is a
// terminal, nothing otherwise.
void JobProgressStart(const char* program, const std::string& label);
void JobProgress(int percent);
void JobProgressEnd();

// Host files for the jobs, named exactly as given. Results are 0 or the
// host error (errno); EISDIR for a directory, EFBIG past maxBytes (then
// nothing is read, and *size still tells the file's whole size, so the
// user hears how large it is). A FIFO never blocks the open.
int ReadJobFile(const std::string& path, std::vector<uint8_t>* bytes, size_t maxBytes, uint64_t* size = nullptr);
// "-" is standard input to ReadJobFile and standard output to SaveJobFile,
// as for any Linux tool.
inline constexpr std::string_view kStandardStream = "-";
// Saved atomically (a temporary renamed over the old file). A directory
// gives EISDIR, a file the user may not write EACCES (a rename would
// replace it regardless, which writing it in place would not), a folder
// that does not exist ENOTDIR ("path not found", not "file not found").
int SaveJobFile(const std::string& path, const void* data, size_t size);
// True when out names the file in names, also by another spelling or
// through a link: a job's output there would replace its own input.
bool SameJobFile(const std::string& in, const std::string& out);
// "file not found", "is a directory", ... for the results above.
std::string JobFileErrorText(int error);

}  // namespace pc
