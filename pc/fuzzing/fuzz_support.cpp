/*
 * Gives fuzz targets a scratch directory and a machine driven from the calling thread. The
 * directory's path sits in one static that stays empty until EnterFuzzDirectory fills it, and
 * clean-up treats empty as nothing to do. File names reach fopen as given, so relative ones land
 * in the scratch directory only once EnterFuzzDirectory has made it current. Failed setup aborts
 * the process, while file reads and writes report failure through their results.
 */
#include "pc/fuzzing/fuzz_support.h"

#include <dirent.h>
#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <vector>

#include "pc/clock.h"
#include "pc/host/headless.h"
#include "pc/machine.h"

namespace pc::fuzzing {

static struct {
  std::string directory;
} fuzz;

void ClearFuzzDirectory() {
  if (fuzz.directory.empty()) return;
  DIR* dir = opendir(fuzz.directory.c_str());
  if (!dir) return;
  // Names are gathered first so that no entry is deleted while readdir is still walking the
  // directory.
  std::vector<std::string> names;
  while (dirent* entry = readdir(dir)) {
    std::string name = entry->d_name;
    if (name != "." && name != "..") names.push_back(name);
  }
  closedir(dir);
  for (const std::string& name : names) unlink((fuzz.directory + "/" + name).c_str());
}

static void RemoveFuzzDirectory() {
  ClearFuzzDirectory();
  if (!fuzz.directory.empty()) rmdir(fuzz.directory.c_str());
}

const std::string& EnterFuzzDirectory() {
  if (fuzz.directory.empty()) {
    // In memory where the host has it: the programs sync every file they
    // save, which on a disk would cost most of the time of an input.
    const char* tmp = getenv("TMPDIR");
    std::string base = access("/dev/shm", W_OK) == 0 ? "/dev/shm" : tmp && *tmp ? tmp : "/tmp";
    std::string pattern = base + "/pc-fuzz-XXXXXX";
    // mkdtemp overwrites the X's in place, so it needs a writable, null-terminated copy.
    std::vector<char> path(pattern.begin(), pattern.end());
    path.push_back('\0');
    if (!mkdtemp(path.data())) {
      perror("mkdtemp");
      abort();
    }
    fuzz.directory = path.data();
    atexit(RemoveFuzzDirectory);
  }
  // Runs on every call, so a target that has changed directory is brought back.
  if (chdir(fuzz.directory.c_str()) != 0) {
    perror("chdir");
    abort();
  }
  return fuzz.directory;
}

bool WriteFuzzFile(std::string_view name, const uint8_t* data, size_t size) {
  std::string path(name);
  FILE* file = fopen(path.c_str(), "wb");
  if (!file) return false;
  bool ok = fwrite(data, 1, size, file) == size;
  // fclose comes first in the test: the file is closed even after a short write, and a failed
  // flush counts too.
  return fclose(file) == 0 && ok;
}

std::vector<uint8_t> ReadFuzzFile(std::string_view name) {
  std::vector<uint8_t> bytes;
  FILE* file = fopen(std::string(name).c_str(), "rb");
  if (!file) return bytes;
  int c;
  while ((c = fgetc(file)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
  fclose(file);
  return bytes;
}

void PrepareFuzzProgram() {
  setenv("COM1", "/nonexistent/COM1", 0);
  setenv("COM2", "/nonexistent/COM2", 0);
  // Clears the key queue, so keys must be pushed after this, not before.
  headless_control::Reset(false);
  UseVirtualClock(1992, 3, 5, 10, 30, 0);
  SetStandardDisplay(DisplayKind::headless, false);
}

void StartFuzzMachine(int argc, char** argv) {
  PrepareFuzzProgram();
  static char program[] = "program";
  static char* defaultArgv[] = {program, nullptr};
  if (argc == 0) {
    argc = 1;
    argv = defaultArgv;
  }
  std::string error;
  if (!StartMachine(argc, argv, MachineOptions{}, &error)) {
    fprintf(stderr, "fuzz: the machine did not start: %s\n", error.c_str());
    abort();
  }
}

void StopFuzzMachine() { StopMachine(); }

void PushFuzzKey(uint16_t biosKey) { headless_control::PushKey(biosKey); }

}  // namespace pc::fuzzing
