/*
 * Turns message source text into a MessageSet and writes a set back as source. Parsing goes line
 * by line: an unindented line, unless a comment, closes the open entry and starts another,
 * indented lines add pieces to it, and the pieces become a message only on closing. One Parser
 * carries the line number and the error through all steps, and the first error stops the parse.
 * Writing goes the other way and picks spellings that the parser turns back into the same bytes.
 */
#include "msg_source.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <vector>

namespace msgc {

namespace {

constexpr char kEsc = 27;

struct NamedCode {
  const char* name;
  const char* bytes;
};

// Names without an argument, and what they stand for.
const NamedCode kNames[] = {
    {"NL", "\r\n"}, {"CR", "\r"},     {"LF", "\n"},       {"ESC", "\x1b"},  {"HI", "\x10"},
    {"ALT", "\x11"}, {"VT", "\x0b"},  {"FF", "\x0c"},     {"BS", "\x08"},   {"HOME", "\x1e"},
    {"DOWN", "\x16"}, {"CLEAR", "\x1b*"}, {"Q", "\""},
    {"DELCHAR", "\x1bW"}, {"INSCHAR", "\x1bQ"}, {"DELROW", "\x1bR"}, {"INSROW", "\x1b" "E"},
};

struct Parser {
  int line = 0;
  std::string error;

  bool Fail(const std::string& why) {
    error = "line " + std::to_string(line) + ": " + why;
    return false;
  }

  // A number argument of a brace code.
  bool Number(const std::string& s, int low, int high, int* value) {
    char* end = nullptr;
    // strtol reads an empty string as 0 and stops at a stray character, so the next line tests for
    // both. A value too big for long is clamped and fails the range test.
    long v = strtol(s.c_str(), &end, 10);
    if (s.empty() || *end != '\0' || v < low || v > high) return false;
    *value = int(v);
    return true;
  }

  // Only names and xHH take a repeat count. The other codes are read from the whole text, star
  // included, so {PADTO 4*2} fails in Number.
  bool BraceCode(const std::string& code, std::string* out) {
    std::string name = code.substr(0, code.find('*'));
    int repeat = 1;
    if (name.size() < code.size() && !Number(code.substr(name.size() + 1), 1, 255, &repeat))
      return Fail("{" + code + "}: a repeat count is 1 .. 255");
    for (const NamedCode& n : kNames) {
      if (name == n.name) {
        for (int i = 0; i < repeat; ++i) *out += n.bytes;
        return true;
      }
    }
    if (name.size() == 3 && name[0] == 'x' && isxdigit(name[1]) && isxdigit(name[2])) {
      out->append(size_t(repeat), char(strtol(name.c_str() + 1, nullptr, 16)));
      return true;
    }
    std::string word = code.substr(0, code.find(' '));
    std::string arg = code.find(' ') == std::string::npos ? "" : code.substr(code.find(' ') + 1);
    int a = 0, b = 0;
    if (word == "AT") {
      size_t comma = arg.find(',');
      if (comma == std::string::npos || !Number(arg.substr(0, comma), 0, 223, &a) ||
          !Number(arg.substr(comma + 1), 0, 223, &b))
        return Fail("{AT column,row} needs two numbers 0..223");
      *out += kEsc;
      *out += '=';
      *out += char(a + 32);
      *out += char(b + 32);
      return true;
    }
    if (word == "PADTO") {
      // *out holds the current quoted piece alone, so n counts from its opening quote: "ab{PADTO
      // 4}c" gives a, b, two NULs and c.
      if (!Number(arg, 0, 255, &a) || out->size() > size_t(a))
        return Fail("{PADTO n}: n must be at least the length of the text before it");
      out->resize(size_t(a), '\0');
      return true;
    }
    const char* select = word == "COLOR" ? "G" : word == "FG" ? "H" : word == "BG" ? "I" : nullptr;
    if (select) {
      // 207 + 48 is 255, the last value for one byte; {COLOR 5} gives ESC, 'G', '5'.
      if (!Number(arg, 0, 207, &a)) return Fail("{" + word + " n} needs a number");
      *out += kEsc;
      *out += select;
      *out += char(a + 48);
      return true;
    }
    return Fail("unknown code {" + code + "}");
  }

  // Quoted pieces from p on; appends their bytes to *out.
  bool Pieces(const std::string& text, size_t p, std::vector<std::string>* out) {
    while (true) {
      while (p < text.size() && isspace(static_cast<unsigned char>(text[p]))) ++p;
      // A # between pieces starts a comment. Ending with no piece found is no error, so an entry's
      // first text may stand on the next line.
      if (p >= text.size() || text[p] == '#') return true;
      if (text[p] != '"') return Fail("expected a quoted text");
      std::string piece;
      for (++p;; ++p) {
        if (p >= text.size()) return Fail("text not closed by a quote");
        char c = text[p];
        if (c == '"') break;
        if (c == '{') {
          if (p + 1 < text.size() && text[p + 1] == '{') {
            piece += '{';
            ++p;
            continue;
          }
          size_t close = text.find('}', p);
          if (close == std::string::npos) return Fail("{ without }");
          if (!BraceCode(text.substr(p + 1, close - p - 1), &piece)) return false;
          p = close;
          continue;
        }
        if (static_cast<unsigned char>(c) < 32 || static_cast<unsigned char>(c) > 126)
          return Fail("write characters outside plain ASCII with {xHH}");
        piece += c;
      }
      ++p;
      out->push_back(piece);
    }
  }
};

std::string Trim(const std::string& s) {
  size_t a = s.find_first_not_of(" \t");
  if (a == std::string::npos) return "";
  size_t b = s.find_last_not_of(" \t\r");
  return s.substr(a, b - a + 1);
}

enum class EntryForm { none, shortText, list, longText };

struct Entry {
  int number = 0;
  EntryForm form = EntryForm::none;
  int width = 0;
  std::vector<std::string> pieces;
  bool bareLines = false;  // a long text written as lines
};

// Joins the pieces of the open entry, stores the message and clears the entry; with none open it
// does nothing. An entry without pieces is stored as an empty text.
bool Finish(Parser& parser, Entry& entry, MessageSet* messages) {
  if (entry.form == EntryForm::none) return true;
  Message m;
  m.isLong = entry.form == EntryForm::longText;
  for (size_t i = 0; i < entry.pieces.size(); ++i) {
    std::string piece = entry.pieces[i];
    if (entry.form == EntryForm::list) {
      if (int(piece.size()) > entry.width)
        return parser.Fail("message " + std::to_string(entry.number) + ": item \"" + piece + "\" is wider than " +
                           std::to_string(entry.width));
      // Item k, counted from 0, starts at k * width: at width 4, "ab" "abcd" "x" becomes 12 bytes
      // with the items at 0, 4 and 8.
      piece.resize(size_t(entry.width), ' ');
    }
    // One bare line puts a blank between all pieces of the entry, quoted ones included.
    if (entry.bareLines && i > 0) m.text += ' ';
    m.text += piece;
  }
  if (messages->count(entry.number)) return parser.Fail("message " + std::to_string(entry.number) + " given twice");
  (*messages)[entry.number] = m;
  entry = Entry{};
  return true;
}

// Bare text of a long entry: the same brace codes, no quotes.
bool BareLine(Parser& parser, const std::string& line, std::vector<std::string>* out) {
  std::string quoted = "\"";
  // A double quote would end the piece early, so it goes in as {Q}. The line becomes one piece, in
  // which a # is text.
  for (char c : line) quoted += c == '"' ? std::string("{Q}") : std::string(1, c);
  quoted += "\"";
  return parser.Pieces(quoted, 0, out);
}

}  // namespace

bool ParseSource(const std::string& source, MessageSet* messages, std::string* error) {
  Parser parser;
  Entry entry;
  std::istringstream in(source);
  std::string raw;
  while (std::getline(in, raw)) {
    ++parser.line;
    std::string line = Trim(raw);
    bool indented = !raw.empty() && (raw[0] == ' ' || raw[0] == '\t');
    if (line.empty()) {
      // A blank line closes a long text; short and list entries stay open across it.
      if (entry.form == EntryForm::longText && !Finish(parser, entry, messages)) break;
      continue;
    }
    // Tested before the indentation, so a comment may stand inside an entry; a bare help line that
    // begins with # must write it as {x23}.
    if (line[0] == '#') continue;
    if (indented) {
      if (entry.form == EntryForm::none) {
        parser.Fail("indented text outside an entry");
        break;
      }
      bool ok = line[0] == '"' ? parser.Pieces(line, 0, &entry.pieces)
                : entry.form == EntryForm::longText ? (entry.bareLines = true, BareLine(parser, line, &entry.pieces))
                                                    : parser.Fail("expected a quoted text");
      if (!ok) break;
      continue;
    }
    if (!Finish(parser, entry, messages)) break;
    std::istringstream words(line);
    std::string number, kind;
    words >> number >> kind;
    if (!parser.Number(number, 1, 1023, &entry.number)) {
      parser.Fail("an entry starts with a message number 1 .. 1023");
      break;
    }
    // Pieces reads on in line itself, so the position behind the kind is needed.
    size_t rest = line.find(kind, number.size()) + kind.size();
    if (kind == "short") {
      entry.form = EntryForm::shortText;
    } else if (kind == "long") {
      entry.form = EntryForm::longText;
    } else if (kind == "list") {
      entry.form = EntryForm::list;
      std::string width;
      words >> width;
      if (!parser.Number(width, 1, 80, &entry.width)) {
        parser.Fail("a list needs its item width 1 .. 80");
        break;
      }
      rest = line.find(width, rest) + width.size();
    } else {
      parser.Fail("kind must be short, long or list");
      break;
    }
    if (!parser.Pieces(line, rest, &entry.pieces)) break;
  }
  // End of input closes the last entry. After an error the open entry is dropped, while entries
  // closed before it stay in *messages.
  if (parser.error.empty()) Finish(parser, entry, messages);
  if (!parser.error.empty()) {
    *error = parser.error;
    return false;
  }
  return true;
}

// A list comes back as one short text with its padding, since a Message does not record the items.
std::string FormatSource(const MessageSet& messages) {
  std::string out = "# kaltune message source\n";
  for (const auto& [n, m] : messages) {
    out += std::to_string(n) + (m.isLong ? " long\n  \"" : " short \"");
    int column = 0;
    for (size_t i = 0; i < m.text.size(); ++i) {
      unsigned char c = static_cast<unsigned char>(m.text[i]);
      std::string code;
      size_t run = 1;
      while (i + run < m.text.size() && m.text[i + run] == m.text[i]) ++run;
      if (c == 27 && i + 1 < m.text.size() && m.text[i + 1] == 'W') {
        code = "{DELCHAR}";
        ++i;
      } else if (run > 2 && (c == 0 || c == 8)) {
        char buf[16];
        // The parser refuses counts above 255, so 300 NULs become {x00*255} and {x00*45}.
        snprintf(buf, sizeof buf, c == 0 ? "{x00*%zu}" : "{BS*%zu}", std::min<size_t>(run, 255));
        code = buf;
        i += std::min<size_t>(run, 255) - 1;
      } else if (c == '\r' && i + 1 < m.text.size() && m.text[i + 1] == '\n') {
        code = "{NL}";
        ++i;
      } else if (c == '"') {
        code = "{Q}";
      } else if (c == '{') {
        code = "{{";
      } else if (c == 27) {
        code = "{ESC}";
      } else if (c == 16) {
        code = "{HI}";
      } else if (c == 17) {
        code = "{ALT}";
      } else if (c < 32 || c > 126) {
        char hex[8];
        snprintf(hex, sizeof hex, "{x%02X}", c);
        code = hex;
      } else {
        code = std::string(1, char(c));
      }
      out += code;
      column += int(code.size());
      // Long texts are cut into quoted pieces of readable length.
      if (m.isLong && column >= 68 && c == ' ' && i + 1 < m.text.size()) {
        // The blank stays at the end of its piece, because quoted pieces join with nothing
        // between. column counts source characters, so {NL} counts 4.
        out += "\"\n  \"";
        column = 0;
      }
    }
    out += "\"\n";
  }
  return out;
}

}  // namespace msgc
