/*
 * Turns the text of a channel plan into rows of cells and back, and tells a program which cell
 * belongs to which column. ReadPlanTable runs the reading side: it splits the text with
 * ParseCsvTable, then has ReadPlanHeader map the names in the first row to positions. A PlanRow
 * pairs a later row with that map, so cells are asked for by column whatever their order in the
 * file. Reading stops at the first failure, which is described in the caller's CsvProblem.
 */
#include "pc/channel_plan_table.h"

#include <strings.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace pc {

// PlanColumn values index this array, so the two must keep the same order.
const std::array<const char*, kPlanColumnCount> kPlanColumnNames = {
    "Location", "Name",     "Frequency", "Duplex", "Offset", "Tone",    "rToneFreq",
    "cToneFreq", "DtcsCode", "DtcsPolarity", "RxDtcsCode", "CrossMode", "Mode", "TStep",
    "Skip",     "Power",    "Comment",   "URCALL", "RPT1CALL", "RPT2CALL", "DVCODE",
};

namespace {

std::string Trimmed(std::string_view text) {
  size_t a = text.find_first_not_of(" \t");
  if (a == std::string_view::npos) return "";
  size_t b = text.find_last_not_of(" \t");
  return std::string(text.substr(a, b - a + 1));
}

}  // namespace

bool ParseCsvTable(std::string_view text, std::vector<CsvRow>* rows, CsvProblem* problem) {
  rows->clear();
  if (text.substr(0, 3) == "\xEF\xBB\xBF") text.remove_prefix(3);
  CsvRow row;
  std::string cell;
  int line = 1;
  row.line = 1;
  // wasQuoted stays set until the row ends. It tells a line holding just "", which is a row with
  // one empty cell, from a blank line, which endRow drops.
  bool quoted = false, wasQuoted = false;
  auto endRow = [&] {
    row.cells.push_back(cell);
    bool blank = row.cells.size() == 1 && row.cells[0].empty() && !wasQuoted;
    if (!blank) rows->push_back(row);
    row = CsvRow{};
    cell.clear();
    wasQuoted = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    char c = text[i];
    if (quoted) {
      if (c == '"' && i + 1 < text.size() && text[i + 1] == '"') {
        cell += '"';
        ++i;
      } else if (c == '"') {
        quoted = false;
      } else {
        if (c == '\n') ++line;
        cell += c;
      }
      continue;
    }
    // A quote opens a quoted field only while the cell is still empty; later it is an ordinary
    // character, so 5" keeps its quote.
    if (c == '"' && cell.empty()) {
      quoted = wasQuoted = true;
    } else if (c == ',') {
      row.cells.push_back(cell);
      cell.clear();
    } else if (c == '\n' || c == '\r') {
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      endRow();
      // endRow has just reset the row, so its starting line is set afterwards. Line feeds inside
      // quoted fields are already in the count.
      row.line = ++line;
    } else {
      cell += c;
    }
  }
  if (quoted) {
    *problem = {line, "", "a quoted field does not end"};
    return false;
  }
  // Text that stops without a line end still has its last row to file.
  if (!cell.empty() || !row.cells.empty() || wasQuoted) endRow();
  return true;
}

std::string CsvCell(const std::string& text) {
  if (text.find_first_of(",\"\r\n") == std::string::npos) return text;
  std::string quoted = "\"";
  for (char c : text) quoted += c == '"' ? std::string("\"\"") : std::string(1, c);
  return quoted + "\"";
}

std::string CsvLine(const std::vector<std::string>& cells) {
  std::string line;
  for (size_t i = 0; i < cells.size(); ++i) line += (i ? "," : "") + CsvCell(cells[i]);
  return line + "\r\n";
}

std::string PlanHeaderLine() { return CsvLine(std::vector<std::string>(kPlanColumnNames.begin(), kPlanColumnNames.end())); }

bool ReadPlanHeader(const CsvRow& header, const std::vector<PlanColumn>& required, PlanHeader* out,
                    CsvProblem* problem) {
  out->index.fill(-1);
  out->line = header.line;
  for (size_t i = 0; i < header.cells.size(); ++i) {
    std::string name = Trimmed(header.cells[i]);
    for (int c = 0; c < kPlanColumnCount; ++c)
      if (strcasecmp(name.c_str(), kPlanColumnNames[c]) == 0 && out->index[c] < 0) out->index[c] = int(i);
  }
  for (PlanColumn column : required) {
    if (out->index[column] < 0) {
      *problem = {header.line, kPlanColumnNames[column],
                  "the header has no " + std::string(kPlanColumnNames[column]) + " column"};
      return false;
    }
  }
  return true;
}

bool ReadPlanTable(std::string_view text, bool renumber, std::vector<CsvRow>* rows, PlanHeader* header,
                   CsvProblem* problem) {
  if (!ParseCsvTable(text, rows, problem)) return false;
  if (rows->empty()) {
    *problem = {1, "", "the file is empty: no header line"};
    return false;
  }
  std::vector<PlanColumn> required = {kPlanFrequency};
  // Location goes in front so that it is the one reported when both columns are missing.
  if (!renumber) required.insert(required.begin(), kPlanLocation);
  return ReadPlanHeader((*rows)[0], required, header, problem);
}

std::string PlanRow::Cell(PlanColumn column) const {
  int i = header->index[column];
  return i >= 0 && size_t(i) < row->cells.size() ? Trimmed(row->cells[i]) : "";
}

bool PlanRow::Fail(int column, const std::string& reason) const {
  *problem = {row->line, column >= 0 && column < kPlanColumnCount ? kPlanColumnNames[column] : "", reason};
  return false;
}

bool ParsePlanNumber(const std::string& text, double* value) {
  size_t points = std::count(text.begin(), text.end(), '.');
  // Comparing the size with the number of points refuses both "" (0 and 0) and "." (1 and 1),
  // while "5." and ".5" pass.
  if (text.find_first_not_of("0123456789.") != std::string::npos || points > 1 || text.size() == points) return false;
  char* end = nullptr;
  *value = strtod(text.c_str(), &end);
  // A run of digits too long for a double reads as infinity and is refused.
  return end != nullptr && *end == 0 && std::isfinite(*value);
}

}  // namespace pc
