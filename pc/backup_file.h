// Files kept one per event under a name of the day and a counter, such as
// the backups of what a job read from a radio:
//
//   name     YYMMDDNN + extension: the date, then the day's counter (01..99,
//            then A0..ZZ), so names sort in time order and fit 8.3
//
// Callers may rely on:
// - SaveNumberedFile takes the day's next counter after the highest one in
//   the folder (any case), so a save replaces no earlier file;
// - the name is taken exclusively: two processes saving into one folder at
//   the same moment never get the same name (the loser takes the next
//   counter), and a file appears under its name only whole;
// - a missing folder is made, and one made by another process at the same
//   moment is fine;
// - folder and name are host paths used exactly as spelled; *path is the
//   file as it is on disk;
// - a failed save leaves at most the folder made, and no temporary.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "pc/clock.h"

namespace pc {

constexpr int kNumberedFilesPerDay = 99 + 26 * 36;

// The counter text of the n-th file of a day (1-based), "01".."99",
// "A0".."ZZ"; empty outside 1..kNumberedFilesPerDay.
std::string DayCounter(int n);
// The inverse, case-blind; 0 for a text that is no counter.
int DayCounterNumber(std::string_view text);
// "YYMMDD" of a date.
std::string DayPrefix(const DosDate& date);

// The folder an environment variable (PERSPROG_BACKUP, ...) names for such
// files: unset gives fallback; empty or "off" (any case) gives "", the
// files are off; a trailing '/' is dropped. Used as spelled.
constexpr const char* kNumberedFilesOff = "off";
std::string NumberedFileFolder(const char* variable, const std::string& fallback);

// Saves bytes in folder as datePrefix + the next free counter + extension
// (extension with its dot, ".CHN"). Result code as IOResult gives (0 saved;
// 101 when the day's names are used up); *path gets the file saved, or the
// folder when the folder failed.
int SaveNumberedFile(const std::string& folder, const std::string& datePrefix, const std::string& extension,
                     const std::vector<uint8_t>& bytes, std::string* path);

}  // namespace pc
