// Data files (*.DAT): the radio data image saved and loaded whole.
//
// A data file is image bytes 0 .. L + 1 exactly (L = ImageLength: header,
// set pool, channels), the last two the check word, high byte first. It
// has no header or length field of its own.
//
// Callers may rely on:
//   - SaveDataFile stores the check word into the image, then writes
//     exactly L + 2 bytes atomically (a failed save leaves the old file as
//     it was); an existing file is replaced without a question.
//   - LoadDataFile changes the image only when the whole file fits: a file
//     shorter than the L + 2 bytes its own counts give, or longer than the
//     image, is refused (kDataFileTooShort, kDataFileTooLong) and the image
//     stays exactly as it was. A file whose check word does not match is
//     loaded and reported through *damaged.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace kaltune {

// Results beside the I/O result codes (0 = success).
enum DataFileResult : int {
  kDataFileTooShort = 1000,  // shorter than its header, or than L + 2
  kDataFileTooLong = 1001,   // longer than the image's 8192 bytes
};

int SaveDataFile(std::string_view name);
// damaged (may be null): set when the loaded file's check word does not
// match its data.
int LoadDataFile(std::string_view name, bool* damaged = nullptr);

// The two halves without the file, for the command line's host paths:
// the check word stored and the L + 2 bytes of a save; the checks and the
// copy into the image of a load (0, kDataFileTooShort or kDataFileTooLong).
std::vector<uint8_t> DataFileBytes();
int LoadDataBytes(const std::vector<uint8_t>& bytes, bool* damaged = nullptr);

}  // namespace kaltune
