#include "kaltune/shell/data_files.h"

#include <algorithm>
#include <vector>

#include "kaltune/data/parameter_editor.h"
#include "kaltune/data/radio_image.h"
#include "pc/dos_files.h"

namespace kaltune {

namespace {

constexpr int kCheckWordBytes = 2;

// L of an image held in bytes (its own counts), or -1 when the bytes do
// not even hold a header.
int LengthOf(const std::vector<uint8_t>& bytes) {
  const ImageLayout& layout = imageState.layout;
  if (bytes.size() < layout.headerBytes) return -1;
  int sets = bytes[kHdrSetCount] & kSetCountMask;
  int channels = bytes[kHdrChannelCount];
  return layout.headerBytes + layout.setBytes * sets + layout.channelBytes * channels;
}

}  // namespace

std::vector<uint8_t> DataFileBytes() {
  ComputeCheckWord(true, false);
  size_t length = static_cast<size_t>(ImageLength() + kCheckWordBytes);
  return std::vector<uint8_t>(imageState.image.begin(), imageState.image.begin() + length);
}

int SaveDataFile(std::string_view name) { return pc::SaveWholeFile(name, DataFileBytes()); }

int LoadDataFile(std::string_view name, bool* damaged) {
  if (damaged != nullptr) *damaged = false;
  std::vector<uint8_t> bytes;
  // One byte more than the image holds tells a file that is too long.
  if (int code = pc::ReadWholeFile(name, &bytes, kImageBytes + 1)) return code;
  return LoadDataBytes(bytes, damaged);
}

int LoadDataBytes(const std::vector<uint8_t>& bytes, bool* damaged) {
  if (damaged != nullptr) *damaged = false;
  if (bytes.size() > static_cast<size_t>(kImageBytes)) return kDataFileTooLong;
  int length = LengthOf(bytes);
  if (length < 0 || bytes.size() < static_cast<size_t>(length + kCheckWordBytes)) return kDataFileTooShort;

  // The rest of the image keeps its bytes, as it always has.
  std::copy(bytes.begin(), bytes.end(), imageState.image.begin());
  uint16_t stored = static_cast<uint16_t>(bytes[length] << 8 | bytes[length + 1]);
  if (damaged != nullptr) *damaged = CheckWordOf(bytes.data(), length, imageState.layout) != stored;
  RequestRedraw();
  return pc::kIoOk;
}

}  // namespace kaltune
