// The input, after one byte that picks the job, is INPUT.CHN for the
// command line: 0 --show, 1 --diff of the file with itself, 2
// --export-csv. Whatever the file, the job ends with success or failure,
// never a usage error; a file that loads is the same personality as itself.
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "pc/fuzzing/fuzz_support.h"
#include "persprog/program.h"

namespace fz = pc::fuzzing;

namespace {

constexpr int kSucceeded = 0;
constexpr int kFailed = 1;

// libFuzzer closes standard error for the target (-close_fd_mask): a
// fault is told on a copy taken before that.
int errorFd = 2;

void Fail(const char* what) {
  dprintf(errorFd, "command_line_fuzz: %s\n", what);
  abort();
}

int Job(std::vector<std::string> args) {
  args.insert(args.begin(), "persprog");
  std::vector<char*> argv;
  for (std::string& arg : args) argv.push_back(arg.data());
  argv.push_back(nullptr);
  fz::PrepareFuzzProgram();
  return PersprogMain(static_cast<int>(args.size()), argv.data());
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  errorFd = dup(2);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  fz::EnterFuzzDirectory();
  fz::ClearFuzzDirectory();
  if (!fz::WriteFuzzFile("INPUT.CHN", data + 1, size - 1)) return 0;
  int status = kSucceeded;
  switch (data[0] % 3) {
    case 0: status = Job({"--show", "INPUT.CHN"}); break;
    case 1: status = Job({"--diff", "INPUT.CHN", "INPUT.CHN"}); break;
    default: status = Job({"--export-csv", "INPUT.CHN", "OUT.csv"}); break;
  }
  if (status != kSucceeded && status != kFailed) Fail("a job on a file ended as a usage error");
  // Only a file that does not load may fail to equal itself.
  if (data[0] % 3 == 1 && status != kSucceeded && Job({"--show", "INPUT.CHN"}) == kSucceeded)
    Fail("a channel file differs from itself");
  return 0;
}
