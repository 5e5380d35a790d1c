/*
 * Turns the radio image into printable text and hands it piece by piece to the spooler, which
 * keeps it until the background steps send it. PrintReport fixes the order: spooler reset,
 * heading, radio-wide values, parameter sets, channels, closing string. Radio-wide and set values
 * are gathered as tables of Pair, which SpoolPairs passes to ReportLine; channels are built as
 * whole lines by ChannelLine. Radio-wide and channel bytes are read from the working copies in the
 * shared imageState, set bytes and the two counts straight from its image.
 */
#include "kaltune/print/report.h"

#include <cstdint>
#include <cstdio>

#include "kaltune/config/config.h"
#include "kaltune/data/clock_record.h"
#include "kaltune/data/field_text.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/data/tones.h"
#include "kaltune/messages/messages.h"
#include "kaltune/print/print_spooler.h"

namespace kaltune {

namespace {

constexpr const char* kLineEnd = "\r\n";
constexpr size_t kStringLimit = 255;  // a text is at most 255 characters
// Zero-based positions in the template line. The value has 31 to 42 to itself; a value of more
// than 12 characters would have printer string 3 inserted in its middle.
constexpr size_t kNameAt = 0, kValueAt = 31, kAfterValueAt = 43, kBeforeValueAt = 30;
constexpr int kReportHeaders[4] = {kCfgReportHeader1, kCfgReportHeader2, kCfgReportHeader3, kCfgReportHeader4};

std::string Number(long value, const char* unit = "") { return std::to_string(value) + unit; }

// Pads to two places but does not cut: 7 gives " 7", while 100 gives three characters and moves
// the rest of its line one place right.
std::string Width2(int value) {
  char text[16];
  snprintf(text, sizeof text, "%2d", value);
  return text;
}

// The argument which runs from 1 to 4; other numbers would index outside kReportHeaders.
std::string PrinterString(int which, int limit) {
  return ExpandEscapes(ConfigString(kReportHeaders[which - 1], kConfigTextChars), limit);
}

std::string Message(int n) { return std::string(MessageText(n)); }

// Insert as the run-time library does it: past the end appends, and the
// result keeps at most 255 characters.
void InsertAt(std::string* line, size_t at, std::string_view text) {
  // The min is needed because insert throws when the position lies past the end of the string.
  line->insert(std::min(at, line->size()), text);
  if (line->size() > kStringLimit) line->resize(kStringLimit);
}

// Writes text over the template from at; characters past the template's
// own length are not printed.
void WriteOver(std::string* buffer, size_t at, std::string_view text) {
  for (size_t i = 0; i < text.size() && at + i < buffer->size(); ++i) (*buffer)[at + i] = text[i];
}

std::string Choice(int list, int width, uint8_t mask, uint8_t byte) { return ChoiceText(list, width, mask, byte); }

// One printed line of two columns; the names are message numbers, the values finished text.
struct Pair {
  int leftName;
  std::string left;
  int rightName;  // 0: none
  std::string right;
};

void SpoolPairs(const Pair* pairs, size_t count) {
  for (size_t i = 0; i < count; ++i) {
    ReportLine(false, pairs[i].leftName, pairs[i].left);
    if (pairs[i].rightName != 0) ReportLine(true, pairs[i].rightName, pairs[i].right);
  }
}

// Takes workHeader as it stands; unlike ChannelLine, it loads nothing first.
void RadioWideLines() {
  const auto& h = imageState.workHeader;
  // Low byte first, read as two's complement: FFh FFh prints -1.
  int16_t signedValue = static_cast<int16_t>(h[2] | h[3] << 8);
  uint16_t stamp = static_cast<uint16_t>(h[0] | h[1] << 8);
  // Several bytes carry more than one field. With h[22] = 35h the high half gives 3 * 50 = 150 ms,
  // and the low half, 5, selects the text of message 294.
  const Pair lines[] = {
      {260, DateStampText(stamp, false), 279, Number((h[22] >> 4) * 50, " ms")},
      {261, Number(signedValue), 280, Number(h[10] * 10, " ms")},
      {262, Choice(160, 8, 0xC0, h[6]), 281, Number(h[11] * 10, " ms")},
      {263, (h[19] & 0x01) ? std::string("Save") : Number(h[16] + 1), 282, Number(h[12] * 10, " ms")},
      {264, Choice(167, 7, 0x08, h[19]), 283, Number(h[14] * 10, " ms")},
      {265, Number(h[4], " sec"), 284, Number(h[15] * 10, " ms")},
      {266, Choice(178, 5, 0x10, h[8]), 285, Choice(167, 7, 0x02, h[19])},
      {267, Choice(180, 7, 0x20, h[8]), 286, Choice(182, 7, 0x80, h[19])},
      {268, Choice(167, 7, 0x40, h[8]), 287, Choice(167, 7, 0x10, h[19])},
      {269, Choice(181, 7, 0x80, h[8]), 288, Number(h[24], " sec")},
      {270, Choice(167, 7, 0x04, h[19]), 289, Number(h[25], " sec")},
      {271, Number(h[8] & 0x0F, " sec"), 290, Number(h[26] & 0x7F, " sec")},
      {272, Number(h[13], " sec"), 291, Number(h[27], " times")},
      {273, Number((h[5] & 0x1F) * 2, " sec"), 292, Choice(167, 7, 0x80, h[26])},
      {274, Number(h[17], " sec"), 293, Choice(183, 8, 0xE0, h[5])},
      {275, Number(h[18], " sec"), 294, Choice(161, 8, 0x0F, h[22])},
      {276, Choice(167, 7, 0x20, h[19]), 295, Choice(161, 8, 0xF0, h[23])},
      {277, Choice(167, 7, 0x40, h[19]), 296, Choice(161, 8, 0x0F, h[23])},
      {278, Number(ScaledValue(h[9], 2.5), " ms"), 0, {}},
  };
  SpoolPairs(lines, std::size(lines));
}

// Reads the set in place through p, up to at least p[17], so p must point at the first byte of a
// whole set. Packed bytes are split here: p[13] = 42h gives 2 * 20 = 40 ms for 300 and 4 * 20 = 80
// ms for 304.
void SetLines(const uint8_t* p) {
  const Pair lines[] = {
      {297, Number(p[0] * 5, " ms"), 309, Choice(165, 6, 0x07, p[8])},
      {298, Number(p[2] * 5, " ms"), 310, Choice(162, 8, 0x07, p[16])},
      {299, Number(p[4] * 10, " ms"), 311, Choice(166, 6, 0x0C, p[9])},
      {300, Number((p[13] & 0x0F) * 20, " ms"), 312, Choice(170, 7, 0x03, p[9])},
      {301, Number(p[1] * 5, " ms"), 313, Choice(164, 8, 0x30, p[9])},
      {302, Number(p[3] * 5, " ms"), 314, Choice(169, 7, 0xC0, p[9])},
      {303, Number(p[5] * 10, " ms"), 315, Choice(167, 7, 0x08, p[12])},
      {304, Number((p[13] >> 4) * 20, " ms"), 316, Choice(167, 7, 0x08, p[16])},
      {305, CodeText(p + 10), 317, Choice(167, 7, 0x08, p[8])},
      {306, CodeText(p + 6), 318, Choice(171, 7, 0x07, p[17])},
      {307, CodeText(p + 14), 319, Number((p[17] >> 3) * 50, " ms")},
      {308, Choice(163, 5, 0x07, p[12]), 0, {}},
  };
  SpoolPairs(lines, std::size(lines));
}

// Prints one channel, numbered from 1, with the printer strings around everything after the
// number. LoadChannel counts from 0 and has to run before workChannel and workPair are read.
void ChannelLine(int number, const std::string& before, const std::string& after) {
  LoadChannel(number - 1);
  const auto& c = imageState.workChannel;
  // Tone A is six bits over two bytes: the low four bits of c[12], then the top two of c[13]. With
  // c[12] = 05h and c[13] = 8Ah it is 20 + 2 = 22, and tone B is 10.
  int toneA = ((c[12] << 2) & 0x3C) | (c[13] >> 6);
  int toneB = c[13] & 0x3F;
  std::string line = kLineEnd + Width2(number) + "  ";
  line += before;
  line += Width2((c[0] >> 2) + 1);
  line += "  " + LabelText(c[1]) + "  ";
  line += FrequencyText(imageState.workPair.slot[0]) + "   " + FrequencyText(imageState.workPair.slot[1]) + "   ";
  line += CodeText(c.data() + 6) + "    " + CodeText(c.data() + 10);
  line += "    " + CodeText(c.data() + 2) + "    ";
  line += ToneText(toneA, true) + "  " + ToneText(toneB, true) + "  ";
  line += Choice(174, 7, 0x03, c[0]);
  line += after;
  SpoolText(line);
}

}  // namespace

// Cuts first and expands afterwards, so the cut can split an escape, which then gives nothing.
std::string ExpandEscapes(std::string_view text, int limit) {
  // Without this, limit - 1 could go negative and turn into a huge size_t that cuts nothing.
  if (limit < 1) return {};
  text = text.substr(0, static_cast<size_t>(limit - 1));
  std::string out;
  for (size_t i = 0; i < text.size();) {
    if (text[i] != '\\') {
      out += text[i++];
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out += '\\';
      i += 2;
    } else if (i + 3 < text.size()) {
      // Wraps at each digit: 300 goes 3, 30, 44. Other characters are skipped, so 0x7 gives 7.
      uint8_t value = 0;
      for (size_t k = i + 1; k <= i + 3; ++k) {
        if (text[k] >= '0' && text[k] <= '9') value = static_cast<uint8_t>(value * 10 + (text[k] - '0'));
      }
      out += static_cast<char>(value);
      i += 4;
    } else {
      break;  // cut short by the end of the string
    }
  }
  return out;
}

void ReportLine(bool continued, int nameMessage, std::string_view value) {
  std::string line = Message(kReportTemplateMessage);
  WriteOver(&line, kNameAt, MessageText(nameMessage));
  WriteOver(&line, kValueAt, value);
  // String 3 goes in before string 2 because an insertion at 30 would shift position 43; working
  // from the right keeps both positions valid.
  InsertAt(&line, kAfterValueAt, PrinterString(3, kValueStringLimit));
  InsertAt(&line, kBeforeValueAt, PrinterString(2, kValueStringLimit));
  // The line end comes before the text, so a continued call lands on the same printed line as the
  // call before it.
  if (!continued) SpoolText(kLineEnd);
  SpoolText(line);
}

void PrintReport() {
  ResetSpooler(PrinterPortOf(ConfigByte(kCfgPrinterPort)));
  SpoolText(PrinterString(1, kOuterStringLimit));
  SpoolText(Message(kReportRuleMessage) + Message(kReportTitleMessage) + kVersionText);
  char time[16];
  // The remainders keep each field to two digits, so the text is 8 characters and fits the buffer.
  snprintf(time, sizeof time, "%02u:%02u:%02u", clockRecord.hours % 100u, clockRecord.minutes % 100u,
           clockRecord.seconds % 100u);
  SpoolText(Message(kReportPrintedMessage) + DateStampText(PackedClockDate(), true) + ", " + time);
  SpoolText(MessageText(kReportRuleMessage));
  SpoolText(Message(kReportRadioMessage) + Message(kReportDashMessage));
  RadioWideLines();

  // The header byte is masked to get the count; with 0 the loop is skipped and no set block
  // appears.
  int sets = imageState.image[kHdrSetCount] & kSetCountMask;
  for (int s = 1; s <= sets; ++s) {
    SpoolText(MessageText(kReportRuleMessage));
    SpoolText(Message(kReportSetMessage) + std::to_string(s));
    SpoolText(MessageText(kReportDashMessage));
    SetLines(imageState.image.data() + SetOffset(s - 1));
  }

  SpoolText(Message(kReportRuleMessage) + Message(kReportChannelsMessage));
  SpoolText(MessageText(kReportChannelHeadMessage));
  SpoolText(MessageText(kReportDashMessage));
  // Expanded once here and passed down, since they are the same for every channel.
  std::string before = PrinterString(2, kValueStringLimit);
  std::string after = PrinterString(3, kValueStringLimit);
  int channels = imageState.image[kHdrChannelCount];
  for (int c = 1; c <= channels; ++c) ChannelLine(c, before, after);
  // Report and channel lines begin with their line end, so the last rule needs one added before
  // printer string 4.
  SpoolText(Message(kReportRuleMessage) + kLineEnd);
  SpoolText(PrinterString(4, kOuterStringLimit));
}

}  // namespace kaltune
