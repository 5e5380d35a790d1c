/*
 * Builds day-and-counter file names and saves bytes under the next one. SaveNumberedFile writes
 * and syncs a temporary first, then scans the folder and publishes the temporary under a counter
 * name, so a failure before publishing uses up no name. The folder itself is the only record of
 * the last counter; nothing is kept in memory between calls. DayCounter and DayCounterNumber must
 * stay exact inverses, since the scan reads back what the save wrote.
 */
#include "pc/backup_file.h"

#include <strings.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>

#include "pc/dos_files.h"
#include "pc/host/atomic_file.h"

namespace pc {

namespace {

constexpr int kDecimalCounters = 99;
constexpr const char* kDigits36 = "0123456789ABCDEFGHIJKLMNOPQRSTUVWXYZ";
constexpr size_t kCounterSize = 2;

std::string TwoDigits(int n) {
  char text[4];
  snprintf(text, sizeof text, "%02d", n % 100);
  return text;
}

// The highest counter of the day's files already in the folder.
int LastCounterOfDay(const std::string& folder, const std::string& prefix, const std::string& extension) {
  SearchRec rec;
  int last = 0;
  size_t size = prefix.size() + kCounterSize + extension.size();
  for (int code = FindFirst(folder + "/" + prefix + "??" + extension, 0, &rec); code == 0; code = FindNext(&rec)) {
    // The exact length keeps the two counter characters at a fixed place, right after the prefix.
    if (rec.name.size() != size || strncasecmp(rec.name.c_str(), prefix.c_str(), prefix.size()) != 0) continue;
    int n = DayCounterNumber(std::string_view(rec.name).substr(prefix.size(), kCounterSize));
    // A text that is no counter gives 0 and so never raises the result.
    if (n > last) last = n;
  }
  return last;
}

int WriteAll(int fd, const std::vector<uint8_t>& bytes) {
  size_t put = 0;
  while (put < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + put, bytes.size() - put);
    if (n < 0 && errno == EINTR) continue;
    // A write that takes nothing without an error counts as a full disk; looping on it might never
    // end.
    if (n <= 0) return n < 0 ? errno : ENOSPC;
    put += size_t(n);
  }
  return 0;
}

}  // namespace

std::string DayCounter(int n) {
  if (n < 1 || n > kNumberedFilesPerDay) return "";
  if (n <= kDecimalCounters) return TwoDigits(n);
  // 100 gives m = 0 and "A0", 136 gives m = 36 and "B0", 1035 gives m = 935 and "ZZ".
  int m = n - kDecimalCounters - 1;
  return std::string{char('A' + m / 36), kDigits36[m % 36]};
}

int DayCounterNumber(std::string_view text) {
  if (text.size() != kCounterSize) return 0;
  for (int n = 1; n <= kNumberedFilesPerDay; ++n) {
    if (strncasecmp(DayCounter(n).c_str(), text.data(), kCounterSize) == 0) return n;
  }
  return 0;
}

std::string DayPrefix(const DosDate& date) {
  return TwoDigits(date.year) + TwoDigits(date.month) + TwoDigits(date.day);
}

std::string NumberedFileFolder(const char* variable, const std::string& fallback) {
  const char* setting = getenv(variable);
  if (setting == nullptr) return fallback;
  std::string folder = setting;
  if (folder.empty() || strcasecmp(folder.c_str(), kNumberedFilesOff) == 0) return "";
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return folder;
}

int SaveNumberedFile(const std::string& folder, const std::string& datePrefix, const std::string& extension,
                     const std::vector<uint8_t>& bytes, std::string* path) {
  *path = folder;
  if (int error = host::MakeDirectoryIfMissing(folder))
    return error == ENOTDIR ? kIoAccessDenied : HostErrorResult(error, true);
  std::string dir = folder + "/";
  std::string tempPath;
  int fd = -1;
  if (int error = host::CreateTemporary(dir, datePrefix + extension, &tempPath, &fd))
    return HostErrorResult(error, true);
  int error = WriteAll(fd, bytes);
  if (!error) error = host::SyncTemporary(fd);
  if (error) {
    host::DiscardTemporary(fd, tempPath);
    return HostErrorResult(error, false);
  }
  // The scan gives a good first guess; a name another job took in between
  // is refused by the publish, and the next counter is tried.
  for (int n = LastCounterOfDay(folder, datePrefix, extension) + 1; n <= kNumberedFilesPerDay; ++n) {
    std::string candidate = dir + datePrefix + DayCounter(n) + extension;
    // On EEXIST the same temporary is offered again under the next name, so the bytes are written
    // only once.
    error = host::PublishTemporaryAsNew(fd, tempPath, candidate);
    if (error == 0) {
      *path = candidate;
      return kIoOk;
    }
    if (error != EEXIST) break;
  }
  host::DiscardTemporary(fd, tempPath);
  // error is still 0 when the scan already found "ZZ" and the loop never ran.
  return error == 0 || error == EEXIST ? kIoDiskFull : HostErrorResult(error, true);
}

}  // namespace pc
