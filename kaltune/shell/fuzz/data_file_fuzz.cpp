// The input is a data file. LoadDataFile either refuses it and leaves the
// image exactly as it was, or takes it whole: then the file is L + 2 to
// 8192 bytes long for the L its own counts give, the image starts with its
// bytes, and SaveDataFile writes back exactly its first L bytes and a
// check word that matches them (the very same bytes when the file's check
// word was right).
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/print/print_spooler.h"
#include "kaltune/print/report.h"
#include "kaltune/shell/data_files.h"
#include "pc/dos_files.h"
#include "pc/fuzzing/fuzz_support.h"

namespace fz = pc::fuzzing;
using namespace kaltune;

namespace {

[[noreturn]] void Fail(const char* what) {
  fprintf(stderr, "data_file_fuzz: %s\n", what);
  abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fz::EnterFuzzDirectory();
  fz::ClearFuzzDirectory();
  if (!fz::WriteFuzzFile("IN.DAT", data, size)) return 0;
  imageState = ImageState{};
  for (size_t i = 0; i < imageState.image.size(); ++i) imageState.image[i] = static_cast<uint8_t>(i * 31 + 7);
  const auto before = imageState.image;

  bool damaged = false;
  int result = LoadDataFile("IN.DAT", &damaged);
  if (result != 0) {
    if (imageState.image != before) Fail("a refused file changed the image");
    return 0;
  }
  int length = ImageLength();
  if (size < static_cast<size_t>(length + 2) || size > static_cast<size_t>(kImageBytes)) Fail("a file of the wrong size loaded");
  if (!std::equal(data, data + size, imageState.image.begin())) Fail("the image does not hold the file");
  if (!std::equal(before.begin() + static_cast<long>(size), before.end(), imageState.image.begin() + static_cast<long>(size)))
    Fail("bytes past the file changed");
  uint16_t crc = CheckWordOf(data, length, imageState.layout);
  if (damaged != (crc != (data[length] << 8 | data[length + 1]))) Fail("the damaged flag is wrong");

  if (SaveDataFile("OUT.DAT") != 0) Fail("saving back failed");
  std::vector<uint8_t> saved;
  if (pc::ReadWholeFile("OUT.DAT", &saved, kImageBytes + 1) != 0) Fail("the saved file cannot be read");
  if (saved.size() != static_cast<size_t>(length + 2)) Fail("the saved file is not L + 2 bytes");
  if (!std::equal(saved.begin(), saved.begin() + length, data)) Fail("the saved data differ from the file's");
  if (saved[static_cast<size_t>(length)] != crc >> 8 || saved[static_cast<size_t>(length) + 1] != (crc & 0xFF))
    Fail("the saved check word is wrong");

  BandAfterLoad();
  PrintReport();
  if (SpoolerOverflow()) Fail("the report did not fit the spooler");
  return 0;
}
