#include "persprog/screenkit/regions.h"

#include <cstring>
#include <functional>

#include "pc/crt.h"
#include "pc/interrupts.h"
#include "pc/machine.h"
#include "pc/ports.h"
#include "pc/video.h"

namespace persprog {

bool snowCheck = false;

uint16_t VideoSegment() {
  uint8_t mode = pc::BiosVideoMode();
  if (mode == pc::kColourTextMode) return pc::kColourSegment;
  if (mode == pc::kMonoTextMode) return pc::kMonoSegment;
  return pc::kColourSegment;
}

int ResolveColumn(int column, int width) {
  switch (column) {
    case kColumnLeft: return 1;
    case kColumnCentre: return (80 - width) / 2;
    case kColumnRight: return 77 - width;
    default: return column;
  }
}

// Waits out the visible part of the frame so a write cannot cause snow on
// the colour adapter.
static void WaitForRetrace() {
  while (pc::InPort(pc::kCgaStatusPort) & pc::kCgaStatusRetrace) {
  }
  pc::DisableInterrupts();
  while (!(pc::InPort(pc::kCgaStatusPort) & (pc::kCgaStatusRetrace | pc::kCgaStatusVerticalRetrace))) {
  }
}

void MoveVideoWords(const uint8_t* source, uint8_t* destination, int words) {
  if (words <= 0) return;
  bool downwards = !std::greater<const uint8_t*>()(source, destination);
  if (!snowCheck) {
    memmove(destination, source, static_cast<size_t>(words) * 2);
    return;
  }
  for (int i = 0; i < words; ++i) {
    int word = downwards ? words - 1 - i : i;
    WaitForRetrace();
    destination[word * 2] = source[word * 2];
    destination[word * 2 + 1] = source[word * 2 + 1];
    pc::EnableInterrupts();
  }
}

// One saved row: start cell and width, cut to the page. Cells beyond the
// page (a shadow row under row 25) are skipped in both directions.
struct RowSpan {
  int column, row, width;
};

static RowSpan SavedRow(const ScreenRegion& region, int i) {
  RowSpan span{region.column, region.row + i, region.width};
  if (region.shadow && (i == 0 || i == region.height - 1)) {
    span.width -= 2;
    if (i == region.height - 1) span.column += 2;
  }
  return span;
}

// Copies one row between the page and the buffer at bufferOffset; toScreen
// picks the direction.
static void CopyRow(ScreenRegion& region, const RowSpan& span, int bufferOffset, bool toScreen) {
  if (span.row < 0 || span.row >= pc::kScreenRows) return;
  int first = span.column < 0 ? -span.column : 0;
  int last = span.width;
  if (span.column + last > pc::kScreenCols) last = pc::kScreenCols - span.column;
  if (last <= first) return;
  uint8_t* cells = pc::VideoMemory() + span.row * pc::kRowBytes + (span.column + first) * 2;
  uint8_t* saved = region.buffer.data() + bufferOffset + first * 2;
  if (toScreen) {
    MoveVideoWords(saved, cells, last - first);
  } else {
    MoveVideoWords(cells, saved, last - first);
  }
}

// Walks the saved geometry row by row in buffer order.
static void WalkRegion(ScreenRegion& region, bool toScreen) {
  int offset = 0;
  for (int i = 0; i < region.height; ++i) {
    RowSpan span = SavedRow(region, i);
    CopyRow(region, span, offset, toScreen);
    offset += span.width * 2;
  }
  pc::Service();
}

ScreenRegion* SaveRegion(int column, int row, int width, int height, bool shadow) {
  return SavePlacedRegion(ResolveColumn(column, width), row, width, height, shadow);
}

ScreenRegion* SavePlacedRegion(int column, int row, int width, int height, bool shadow) {
  auto* region = new ScreenRegion;
  int x = column - 1;
  int y = row - 1;
  if (shadow) {
    width += 4;
    height += 3;
  }
  if (width < 0) width = 0;
  if (height < 0) height = 0;
  region->column = static_cast<uint16_t>(x < 0 ? 0 : x);
  region->row = static_cast<uint16_t>(y < 0 ? 0 : y);
  region->width = static_cast<uint16_t>(width);
  region->height = static_cast<uint16_t>(height);
  region->shadow = shadow;
  // The record keeps the 16-bit size; the buffer itself is never cut by it,
  // so an oversized request cannot make the copy run past its end.
  size_t size = static_cast<size_t>(width) * 2 * static_cast<size_t>(height) + 10;
  region->bufferSize = static_cast<uint16_t>(size);
  region->buffer.assign(size, 0);
  WalkRegion(*region, false);
  return region;
}

static void CloseRegion(ScreenRegion*& region) {
  delete region;
  region = nullptr;
  pc::crt::Window(1, 1, pc::kScreenCols, pc::kScreenRows);
  pc::crt::GotoXY(1, 1);
}

void RestoreRegion(ScreenRegion*& region) {
  if (!region) return;
  WalkRegion(*region, true);
  CloseRegion(region);
}

void DiscardRegion(ScreenRegion*& region) {
  if (!region) return;
  CloseRegion(region);
}

void ShadeCells(int column, int row, int count, uint8_t attribute) {
  int y = row - 1;
  if (y < 0 || y >= pc::kScreenRows || count <= 0) return;
  int x = column - 1;
  if (x < 0) {
    count += x;
    x = 0;
  }
  if (x + count > pc::kScreenCols) count = pc::kScreenCols - x;
  if (count <= 0) return;
  std::vector<uint8_t> cells(static_cast<size_t>(count) * 2);
  uint8_t* page = pc::VideoMemory() + y * pc::kRowBytes + x * 2;
  MoveVideoWords(page, cells.data(), count);
  for (int i = 0; i < count; ++i) cells[i * 2 + 1] = attribute;
  MoveVideoWords(cells.data(), page, count);
  pc::Service();
}

}  // namespace persprog
