// Checks over the compiled KALTUNE.MSG: every number the program uses has
// a text, and each text fits where it is shown.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <string>
#include <string_view>
#include <vector>

#include "kaltune/messages/messages.h"
#include "kaltune/messages/tests/shipped_messages.h"
#include "kaltune/screen/windows.h"
#include "pc/testing/headless_harness.h"

namespace {

constexpr char kNul = '\0';

class MessageTextsTest : public kaltune::ShippedMessagesTest {
 protected:
  static std::string Long(int n) {
    LoadLongText(n);
    std::string text(LongText());
    FreeLongText();
    return text;
  }
};

// The lines of a window text: split at CR LF.
std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines(1);
  for (size_t i = 0; i < text.size(); ++i) {
    if (text.substr(i, 2) == "\r\n") {
      lines.emplace_back();
      ++i;
    } else {
      lines.back() += text[i];
    }
  }
  return lines;
}

bool Plain(std::string_view text) {
  for (unsigned char c : text)
    if (c < 32 || c > 126) return false;
  return true;
}

// Visible part of a title: up to the NUL filler that hides the rest.
std::string_view TitlePart(std::string_view text) { return text.substr(0, text.find(kNul)); }

TEST_F(MessageTextsTest, EveryNumberInUseHasAText) {
  std::vector<int> shortTexts = {10, 11, 12, 13, 14, 15, 16, 21, 22, 23, 24, 39, 50, 58};
  auto range = [&](int from, int to) {
    for (int n = from; n <= to; ++n) shortTexts.push_back(n);
  };
  range(60, 66);
  for (int n : {80, 81, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 95, 98, 99, 100, 101, 102, 104, 108, 110, 111}) shortTexts.push_back(n);
  shortTexts.push_back(112);  // a channel whose parameter set does not fit
  range(120, 128);             // load, delete and save failures
  range(130, 134);
  range(140, 150);
  for (int n : {160, 161, 162, 163, 164, 165, 166, 167, 169, 170, 171, 174, 178, 180, 181, 182, 183}) shortTexts.push_back(n);
  range(240, 246);
  range(249, 250);
  range(260, 319);
  range(350, 352);
  for (int n : shortTexts) EXPECT_FALSE(MessageText(n).empty()) << "message " << n;

  std::vector<int> longTexts;
  for (int n = 399; n <= 467; ++n) longTexts.push_back(n);
  for (int n = 480; n <= 488; ++n) longTexts.push_back(n);
  longTexts.push_back(490);
  for (int n : longTexts) EXPECT_FALSE(Long(n).empty()) << "long text " << n;

  // The band table ends at the first row shorter than 3 characters.
  EXPECT_LT(MessageText(353).size(), 3u);
  EXPECT_GE(count_, 490);
}

// Each choice list holds exactly as many items of its field's width as the
// field's bits can take, and fits the window at the value column.
TEST_F(MessageTextsTest, ChoiceListsHaveTheWidthAndCountTheirFieldsNeed) {
  struct Field {
    const char* where;
    int list, width, count, valueColumn, textWidth;
  };
  auto bits = [](int mask) {
    int shift = 0;
    while (!((mask >> shift) & 1)) ++shift;
    return (mask >> shift) + 1;
  };
  // Group windows: values at column 25/26/24 of a 34- or 33-column text area.
  const Field fields[] = {
      {"setup 2", 23, 10, 2, 20, 61},          {"setup 3", 21, 4, 2, 20, 61},
      {"setup 4", 22, 4, 4, 20, 61},           {"field 2", 160, 8, bits(0xC0), 25, 34},
      {"field 4", 167, 7, bits(0x08), 25, 34}, {"field 6", 178, 5, bits(0x10), 25, 34},
      {"field 7", 180, 7, bits(0x20), 25, 34}, {"field 9", 181, 7, bits(0x80), 25, 34},
      {"field 26", 182, 7, bits(0x80), 25, 33}, {"field 33", 183, 8, bits(0xE0), 25, 33},
      {"field 34", 161, 8, bits(0x0F), 25, 33}, {"field 35", 161, 8, bits(0xF0), 25, 33},
      {"field 48", 163, 5, bits(0x07), 26, 34}, {"field 49", 165, 6, bits(0x07), 26, 34},
      {"field 50", 162, 8, bits(0x07), 26, 34}, {"field 51", 166, 6, bits(0x0C), 26, 34},
      {"field 52", 170, 7, bits(0x03), 26, 34}, {"field 53", 164, 8, bits(0x30), 26, 34},
      {"field 54", 169, 7, bits(0xC0), 26, 34}, {"field 58", 171, 7, bits(0x07), 26, 34},
      {"field 67", 174, 7, bits(0x03), 24, 33},
  };
  for (const Field& f : fields) {
    SCOPED_TRACE(std::string(f.where) + ", message " + std::to_string(f.list));
    std::string_view list = MessageText(f.list);
    EXPECT_EQ(list.size(), size_t(f.width * f.count));
    EXPECT_TRUE(Plain(list));
    EXPECT_LE(f.valueColumn + f.width, f.textWidth);
    for (int k = 0; k < f.count && size_t((k + 1) * f.width) <= list.size(); ++k) {
      EXPECT_NE(list[size_t(k * f.width)], ' ') << "item " << k << " starts blank";
    }
  }
}

// Names end before the divider in front of the value column.
TEST_F(MessageTextsTest, FieldNamesFitBeforeTheirDivider) {
  struct Group {
    int first, last;
    int divider;  // window column; the text area starts at window column 2
  };
  for (Group g : {Group{260, 278, 25}, Group{279, 296, 25}, Group{297, 304, 26}, Group{305, 319, 26}}) {
    for (int n = g.first; n <= g.last; ++n) {
      std::string_view name = MessageText(n);
      EXPECT_LE(int(name.size()), g.divider - 2) << "message " << n;
      EXPECT_TRUE(Plain(name)) << "message " << n;
    }
  }
  struct Block {
    int message, rows, divider;
  };
  // The group 4 names and the setup window labels are one text each.
  for (Block b : {Block{58, 9, 24}, Block{39, 9, 20}}) {
    std::vector<std::string> lines = Lines(MessageText(b.message));
    EXPECT_EQ(int(lines.size()), b.rows) << "message " << b.message;
    for (const std::string& line : lines) {
      EXPECT_LE(int(line.size()), b.divider - 2) << line;
      EXPECT_TRUE(Plain(line)) << line;
    }
  }
}

TEST_F(MessageTextsTest, TitlesAndStatusTextsFitTheirSpace) {
  struct Title {
    int message;
    int space;  // characters the title bar shows
  };
  // Window width - 3; 64 and 65 leave room for the set or channel number
  // written at title column 31 or 30.
  const Title titles[] = {{11, 47}, {12, 47}, {13, 62}, {14, 57}, {15, 47}, {16, 45}, {60, 35},
                          {62, 35}, {63, 34}, {64, 30}, {65, 29}, {66, 35}, {10, 31}, {24, 15}};
  for (Title t : titles) {
    std::string_view text = MessageText(t.message);
    std::string_view shown = TitlePart(text);
    EXPECT_LE(int(shown.size()), t.space) << "message " << t.message;
    EXPECT_TRUE(Plain(shown)) << "message " << t.message;
  }
  // A title that carries a second text pads to the full title width, so the
  // frame cuts it off.
  const Title carriers[] = {{60, 35}, {63, 34}, {64, 35}, {66, 35}};
  for (Title t : carriers) {
    std::string_view text = MessageText(t.message);
    ASSERT_GE(int(text.size()), t.space) << t.message;
    EXPECT_EQ(text.find_first_not_of(kNul, TitlePart(text).size()), size_t(t.space)) << t.message;
  }
  EXPECT_LE(MessageText(95).size(), 10u) << "the file name entry starts at column 10";
}

TEST_F(MessageTextsTest, HelpLinesFitEightyColumns) {
  for (int n : {80, 81, 84, 85, 86, 87, 88, 89, 90, 91, 92, 93, 94, 98, 99}) {
    SCOPED_TRACE("message " + std::to_string(n));
    std::string_view text = MessageText(n);
    EXPECT_LE(text.size(), 100u);
    int visible = 0, toggles = 0;
    for (unsigned char c : text) {
      if (c == 16) {
        toggles ^= 1;
      } else if (c == 17) {
        toggles ^= 2;
      } else {
        EXPECT_TRUE(c >= 32 && c <= 126) << int(c);
        // Toggle bit 1 gives attribute 00h on a monochrome screen.
        EXPECT_TRUE(toggles < 2 || c == ' ') << "invisible in monochrome: " << c;
        ++visible;
      }
    }
    EXPECT_LE(visible, 80);
    EXPECT_EQ(toggles, 0) << "the rest of the row would be highlighted";
  }
}

// Wraps as the help window does: 46 columns, break at the last blank.
int WrappedRows(std::string_view text, std::vector<std::string>* rows) {
  constexpr size_t kColumns = 46;
  size_t p = 0;
  int count = 0;
  while (p < text.size()) {
    std::string line(text.substr(p, kColumns));
    line.resize(kColumns, ' ');
    size_t blank = line.rfind(' ');
    size_t take = blank != std::string::npos && blank > 0 ? blank : kColumns;
    take = std::min(take, text.size() - p);
    std::string row(text.substr(p, take));
    p += take;
    rows->push_back(row.substr(std::min(row.find_first_not_of(' '), row.size())));
    ++count;
  }
  return count;
}

TEST_F(MessageTextsTest, LongTextsFitTheHelpWindow) {
  std::vector<int> numbers;
  for (int n = 399; n <= 467; ++n) numbers.push_back(n);
  for (int n = 480; n <= 488; ++n) numbers.push_back(n);
  numbers.push_back(490);
  for (int n : numbers) {
    std::string text = Long(n);
    std::vector<std::string> rows;
    EXPECT_LE(WrappedRows(text, &rows), 9) << "long text " << n << " ends with: " << rows.back();
    EXPECT_TRUE(Plain(text)) << "long text " << n;
  }
}

// Texts written into the notice window (46 columns, 10 rows; a notice is
// cut to 120 characters).
TEST_F(MessageTextsTest, NoticeTextsFitTheNoticeWindow) {
  for (int n : {100, 101, 102, 104, 108, 110, 111, 130, 131, 132, 133, 134, 140, 141, 142, 143, 144, 145, 146, 147, 148,
                149, 150}) {
    for (const std::string& line : Lines(MessageText(n))) EXPECT_LE(line.size(), 46u) << "message " << n;
  }
  for (int n : {110, 130, 131}) EXPECT_LE(MessageText(n).size(), 120u) << "message " << n;
  EXPECT_LE(MessageText(111).size() + 25, 120u) << "followed by a name of up to 25 characters";
  EXPECT_LE(MessageText(60).size() + 25 + MessageText(61).size(), 120u);
  EXPECT_LE(MessageText(66).size(), 120u);
  EXPECT_LE(Lines(MessageText(132)).size(), 10u);
  EXPECT_LE(Lines(MessageText(108)).size(), 10u);
}

// The notices the program adds to the system's texts, each as it is put
// together where it is shown: one Notice call a part (each cut to 120
// characters), parts after the first appended to the open box, a file
// name of up to 25 characters where one goes. Each must show whole in the
// notice window: no part cut, no line past 46 columns, at most 10 rows.
TEST_F(MessageTextsTest, TheProgramsOwnNoticesFitTheNoticeWindow) {
  const std::string name(25, 'N');
  const std::string printer = "LPT3";
  const std::string reason = "the command was not found (exit status 127).";
  auto text = [](int n) { return std::string(MessageText(n)); };
  std::string loadFailed = text(60) + name + text(61);  // the first part of a load failure
  struct Shown {
    int message;
    std::vector<std::string> parts;
  };
  const Shown shown[] = {
      {112, {text(112)}},
      {120, {loadFailed, text(120)}},
      {121, {loadFailed, text(121)}},
      {122, {loadFailed, text(122)}},
      {123, {loadFailed, text(123)}},
      {124, {loadFailed, text(124)}},
      {125, {loadFailed, text(125)}},
      {126, {text(126)}},
      {127, {text(127) + name}},
      {128, {text(128)}},
      // A printer that cannot print: its name (and mapping) between the
      // pieces, the host's reason after 103 and 118.
      {105, {text(105) + printer + text(106) + printer + text(107)}},
      {109, {text(109) + printer + "=" + name, text(103) + reason}},
      {119, {text(119) + printer + "=" + name, text(118) + reason}},
      // A serial port that cannot be used (written into the transfer's
      // window, not cut): the port and its device, then why.
      {114, {text(113) + "COM1=" + name, text(114)}},
      {115, {text(113) + "COM1=" + name, text(115) + "dialout"}},
      {116, {text(113) + "COM1=" + name, text(116)}},
      {117, {text(113) + "COM1=" + name, text(117)}},
      {137, {text(113) + "COM1=" + name, text(137)}},
      {138, {text(113) + "COM1=" + name, text(138)}},
  };
  for (const Shown& s : shown) {
    SCOPED_TRACE("message " + std::to_string(s.message));
    EXPECT_FALSE(MessageText(s.message).empty());
    std::string all;
    for (const std::string& part : s.parts) {
      EXPECT_LE(part.size(), 120u) << part;
      all += part;
    }
    // What the window text puts on its rows: a clear (ESC "*") starts
    // again, NUL filler shows nothing.
    size_t clear = all.rfind("\x1b*");
    if (clear != std::string::npos) all.erase(0, clear + 2);
    std::string visible;
    for (char c : all)
      if (c != kNul) visible += c;
    std::vector<std::string> lines = Lines(visible);
    EXPECT_LE(lines.size(), 10u);
    for (const std::string& line : lines) EXPECT_LE(line.size(), 46u) << line;
  }
}

// The report template leaves room for a value at position 32 and beyond.
TEST_F(MessageTextsTest, ReportTemplateAndHeadings) {
  std::string_view line = MessageText(249);
  EXPECT_GE(line.size(), 44u);
  EXPECT_EQ(line.substr(30, 14), std::string(14, ' ')) << "value region";
  for (int n : {240, 241, 242, 243, 244, 245, 246, 250}) {
    EXPECT_EQ(MessageText(n).substr(0, 2), "\r\n") << "message " << n << " starts a new printed line";
  }
}

// The texts shown through the window system: what the user sees.
class MessageScreenTest : public MessageTextsTest {
 protected:
  void SetUp() override {
    MessageTextsTest::SetUp();
    kaltune::InitWindows();
  }
  static std::string Row(int row, int col, int width) {
    return pc::testing::ScreenRow(row).substr(size_t(col - 1), size_t(width));
  }
  static std::string Text(std::string_view message) { return std::string(message); }
};

// Titles that carry a second text: the title bar shows only the title, the
// window text only the second text.
TEST_F(MessageScreenTest, DoubleUseTitlesShowRightInBothPlaces) {
  kaltune::Window* group1 = nullptr;
  kaltune::Window* group2 = nullptr;
  kaltune::Window* channels = nullptr;
  kaltune::Window* question = nullptr;
  kaltune::Window* notice = nullptr;
  kaltune::CreateWindow(41, 2, 37, 21, &group1, MessageText(63));
  kaltune::CreateWindow(2, 4, 38, 11, &group2, MessageText(64));
  kaltune::CreateWindow(0, 10, 38, 14, &channels, MessageText(66));
  kaltune::CreateWindow(16, 9, 48, 5, &question, MessageText(16));
  kaltune::CreateWindow(12, 8, 50, 13, &notice, MessageText(11));

  kaltune::Display(group1);
  std::string title = Row(3, 44, 34);
  EXPECT_EQ(title.substr(0, 18), "Timers and options");
  EXPECT_EQ(title.find_first_not_of(std::string(" \0", 2), 18), std::string::npos) << title;
  kaltune::Display(group2);
  EXPECT_EQ(Row(5, 5, 35).find_first_not_of(std::string(" \0", 2), 13), std::string::npos);
  kaltune::Display(channels);
  EXPECT_EQ(Row(11, 3, 12), "Channel list");

  // The delete question: ESC "*", 63, the file name, 64.
  kaltune::Display(question);
  kaltune::WinWrite(question, "\x1b*" + Text(MessageText(63)) + "PHONES.DAT" + Text(MessageText(64)));
  EXPECT_EQ(Row(12, 19, 44), "Delete the file PHONES.DAT ?" + std::string(16, ' '));
  EXPECT_EQ(Row(13, 19, 26), "Y = delete it, N = keep it");
  kaltune::HideTop();

  // The load failure (60, name, 61) and the configuration write failure (66).
  kaltune::Display(notice);
  kaltune::WinWrite(notice, "\x1b*" + Text(MessageText(60)) + "PHONES.DAT" + Text(MessageText(61)));
  EXPECT_EQ(Row(11, 15, 46), "The file PHONES.DAT" + std::string(27, ' '));
  EXPECT_EQ(Row(12, 15, 46), "could not be loaded." + std::string(26, ' '));
  kaltune::WinWrite(notice, "\x1b*" + Text(MessageText(66)));
  EXPECT_EQ(Row(11, 15, 35), "The configuration file KALTUNE.CFG ");
  EXPECT_EQ(Row(12, 15, 21), "could not be written.");
}

// A whole device read in the notice window stays on its 10 rows.
TEST_F(MessageScreenTest, TransferTextsFitTheNoticeWindow) {
  kaltune::Window* notice = nullptr;
  kaltune::CreateWindow(12, 8, 50, 13, &notice, MessageText(11));
  kaltune::Display(notice);
  std::string all = "\x1b*" + Text(MessageText(100)) + Text(MessageText(148)) + "RADIO PROGRAMMING DEVICE 12" +
                    Text(MessageText(149)) + "2.31A" + Text(MessageText(150)) + Text(MessageText(101)) +
                    Text(MessageText(104)) + "\r  0%\r 50%\r100%" + Text(MessageText(133)) + Text(MessageText(140));
  kaltune::WinWrite(notice, all);
  std::string first = Row(11, 15, 46);
  EXPECT_EQ(first.substr(0, MessageText(100).size()), MessageText(100)) << "nothing scrolled away";
  std::string screen = pc::testing::ScreenText();
  EXPECT_NE(screen.find("Press Space or Esc"), std::string::npos) << pc::testing::ScreenDump();
  EXPECT_NE(screen.find("100%"), std::string::npos);
}

// The start window: keys left of the divider, more keys right of it.
TEST_F(MessageScreenTest, StartTextKeepsToItsColumns) {
  kaltune::Window* start = nullptr;
  kaltune::CreateWindow(0, 2, 38, 10, &start, MessageText(60));
  kaltune::DrawDividers(start, {17});
  kaltune::Display(start);
  kaltune::WinWrite(start, MessageText(50));
  for (int row = 5; row <= 11; ++row) {
    std::string line = pc::testing::ScreenRow(row);
    EXPECT_EQ(uint8_t(line[17]), 0xB3) << "divider on screen row " << row << "\n" << pc::testing::ScreenDump();
    EXPECT_NE(line[2], ' ') << "left column on row " << row;
    EXPECT_NE(line[18], ' ') << "right column on row " << row;
  }
  EXPECT_EQ(Row(3, 3, 5), "Start");
}

}  // namespace
