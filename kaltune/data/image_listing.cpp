/*
 * Turns the radio data image into a flat list of section, name and value lines, and formats one
 * such line as text. The listing walks the radio-wide groups, then the parameter sets, then the
 * channels, and before each block it brings that block's data into the shared working copies in
 * imageState. Names come from the message texts, while values are read from those working copies
 * through the field table, so a block has to be loaded before its fields are added.
 */
#include "kaltune/data/image_listing.h"

#include <algorithm>
#include <cstring>
#include <string_view>

#include "kaltune/data/field_table.h"
#include "kaltune/data/field_text.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tones.h"
#include "kaltune/messages/messages.h"

namespace kaltune {

namespace {

// Window titles of the field groups (0, 1, the two set windows, the
// channel window) and the names they list.
constexpr int kGroupTitles[5] = {62, 63, 64, 64, 65};
constexpr int kFirstNameMessage = 260;        // fields 0 .. 59: 260 + field
constexpr int kChannelNamesMessage = 58;      // fields 60 .. 68, one a row
constexpr int kFirstChannelField = 60;
constexpr int kFirstSetField = 37;
constexpr int kNameColumn = 24;
constexpr uint8_t kSaveBit = 0x01;  // header byte 19: start on the last channel used

// The early return matters: for an all-blank text, substr with npos as its start would throw.
std::string Trimmed(std::string_view text) {
  size_t first = text.find_first_not_of(' ');
  if (first == std::string_view::npos) return "";
  return std::string(text.substr(first, text.find_last_not_of(' ') - first + 1));
}

std::string Title(int group) { return PlainText(MessageText(kGroupTitles[group])); }

// Fields below 60 have a message each; later ones share one message, so field 62 skips two line
// ends and takes the third row. If the message has too few rows, the name comes out empty.
std::string FieldName(int field) {
  if (field < kFirstChannelField) return PlainText(MessageText(kFirstNameMessage + field));
  std::string_view names = MessageText(kChannelNamesMessage);
  for (int row = 0; row < field - kFirstChannelField && !names.empty(); ++row) {
    size_t end = names.find('\n');
    names = end == std::string_view::npos ? std::string_view() : names.substr(end + 1);
  }
  return PlainText(names.substr(0, names.find('\n')));
}

// The field's value as its routine draws it, from the working copies.
std::string FieldValue(int field) {
  const FieldSpec& entry = fieldTable[static_cast<size_t>(field)];
  const uint8_t* bytes = FieldBytes(entry);
  const auto& header = imageState.workHeader;
  switch (entry.kind) {
    case FieldKind::scaledNumber:
    case FieldKind::bitNumber:
      return ScaledText((bytes[0] & entry.mask) >> MaskShift(entry.mask), entry.scale, entry.unit);
    case FieldKind::choice: return Trimmed(ChoiceText(entry.listMessage, entry.itemWidth, entry.mask, bytes[0]));
    case FieldKind::code: return CodeText(bytes);
    case FieldKind::label: return LabelText(bytes[0]);
    case FieldKind::date:
      return DateStampText(static_cast<uint16_t>(header[kHdrDateStamp] | header[kHdrDateStamp + 1] << 8), false);
    // The low byte comes first and the cast makes the word signed: bytes FF FF show as -1.
    case FieldKind::word: return std::to_string(static_cast<int16_t>(bytes[0] | bytes[1] << 8));
    case FieldKind::channelOrSave:
      return (header[kHdrFlags19] & kSaveBit) != 0 ? std::string("Save") : std::to_string(header[kHdrCurrentChannel] + 1);
    case FieldKind::frequency: {
      // For this kind, entry.byte is the slot (0 or 1) of the working pair, not a position in the
      // image.
      int32_t f = imageState.workPair.slot[entry.byte];
      return f < 1 ? std::string() : Trimmed(FrequencyText(f));
    }
    case FieldKind::tone: {
      const uint8_t* channel = imageState.workChannel.data();
      return Trimmed(ToneText(entry.byte == 0 ? ToneIndexA(channel) : ToneIndexB(channel), false));
    }
  }
  return "";
}

void AddFields(std::vector<ListingLine>* lines, const std::string& section, int first, int last) {
  for (int field = first; field <= last; ++field) lines->push_back({section, FieldName(field), FieldValue(field)});
}

}  // namespace

std::vector<ListingLine> ImageListing() {
  std::vector<ListingLine> lines;
  LoadWorkingHeader();
  for (int group = 0; group < 2; ++group)
    AddFields(&lines, Title(group), fieldGroups[group].first, fieldGroups[group].last);
  for (int s = 0; s < SetCount(); ++s) {
    // The two set windows are listed as one section, from field 37 to the end of group 3. The copy
    // replaces whatever workSet held, so edits not yet stored in the image are lost.
    const uint8_t* set = imageState.image.data() + SetOffset(s);
    std::copy(set, set + imageState.workSet.size(), imageState.workSet.begin());
    AddFields(&lines, Title(2) + " " + std::to_string(s + 1), kFirstSetField, fieldGroups[3].last);
  }
  for (int c = 0; c < ChannelCount(); ++c) {
    LoadChannel(c);
    std::string section = Title(4) + " " + std::to_string(c + 1);
    lines.push_back({section, Title(2), std::to_string(imageState.setShown)});
    AddFields(&lines, section, kFirstChannelField, kLastField);
  }
  return lines;
}

std::string ListingText(const ListingLine& line) {
  std::string text = "  " + line.name;
  // A name of 21 characters makes 23 with the indent and is padded to 24; one of 22 already fills
  // the column and gets one blank, so name and value never run together.
  if (text.size() < kNameColumn) text.resize(kNameColumn, ' ');
  else text += ' ';
  // With an empty value the padding is left at the end of the line, and the loop below strips it.
  text += line.value;
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

}  // namespace kaltune
