/*
 * Sums two counters from /proc over the threads of a process: run time from schedstat and
 * voluntary switches from status. MeasureProcess takes two such samples around a sleep and turns
 * the differences into rates, while ReadProcText is a separate reader that reports errors by its
 * result.
 */
#include "pc/testing/process_sample.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <filesystem>
#include <fstream>
#include <string>

namespace pc::testing {

bool ReadProcText(const std::string& path, std::string* text) {
  text->clear();
  int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  char buffer[4096];
  bool ok = true;
  for (;;) {
    ssize_t n = read(fd, buffer, sizeof buffer);
    if (n > 0) {
      text->append(buffer, static_cast<size_t>(n));
    } else if (n == 0) {
      break;
    } else if (errno != EINTR) {
      // An interrupted read is tried again; another error gives false but leaves in text what had
      // already come.
      ok = false;
      break;
    }
  }
  close(fd);
  return ok;
}

bool SampleProcess(int pid, ProcessSample* sample) {
  namespace fs = std::filesystem;
  *sample = {};
  std::error_code error;
  fs::directory_iterator tasks("/proc/" + std::to_string(pid) + "/task", error);
  if (error) return false;
  bool any = false;
  for (const fs::directory_entry& task : tasks) {
    std::ifstream schedstat(task.path() / "schedstat");
    uint64_t ns = 0;
    // A thread may end after it was listed; it is skipped, and one readable thread is enough for
    // success.
    if (!(schedstat >> ns)) continue;
    sample->cpuNs += ns;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      const std::string key = "voluntary_ctxt_switches:";
      // Matching from the start of the line keeps out nonvoluntary_ctxt_switches.
      if (line.compare(0, key.size(), key) == 0) sample->wakeups += std::stoull(line.substr(key.size()));
    }
    any = true;
  }
  return any;
}

}  // namespace pc::testing

#include <chrono>
#include <thread>

namespace pc::testing {

bool MeasureProcess(int pid, unsigned ms, double* wakeupsPerSecond, double* cpuPercent) {
  ProcessSample before, after;
  auto start = std::chrono::steady_clock::now();
  if (!SampleProcess(pid, &before)) return false;
  std::this_thread::sleep_for(std::chrono::milliseconds(ms));
  if (!SampleProcess(pid, &after)) return false;
  // Divides by the time that really passed, not by ms: 50 wake-ups in 2.5 s give 20 a second.
  double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  *wakeupsPerSecond = static_cast<double>(after.wakeups - before.wakeups) / seconds;
  *cpuPercent = static_cast<double>(after.cpuNs - before.cpuNs) / (seconds * 1e9) * 100;
  return true;
}

}  // namespace pc::testing
