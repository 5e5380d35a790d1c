// What a running process has cost so far, read from /proc: its CPU time and
// how often it went to sleep of its own accord (voluntary context switches,
// one per wake-up of a program that waits), summed over its threads. For
// tests and measurements of what waiting costs; compare two samples.
#pragma once

#include <cstdint>
#include <string>

namespace pc::testing {

// The whole of a small file (one under /proc, a note a test's wrapper
// wrote); false when it cannot be read. A process may end between the open
// of its /proc file and the read, which then fails with ESRCH: that is a
// false here, never an exception.
bool ReadProcText(const std::string& path, std::string* text);

struct ProcessSample {
  uint64_t cpuNs = 0;
  uint64_t wakeups = 0;
};

// False when the process is gone or /proc cannot be read.
bool SampleProcess(int pid, ProcessSample* sample);

}  // namespace pc::testing

namespace pc::testing {

// Samples the process over ms of real time: its wake-ups a second and its
// share of one core in percent. False when it could not be read.
bool MeasureProcess(int pid, unsigned ms, double* wakeupsPerSecond, double* cpuPercent);

}  // namespace pc::testing
