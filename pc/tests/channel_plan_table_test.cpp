// Channel plan tables: fields and lines as spreadsheets and other tools
// write them, the header's columns found by name, and cells written so
// that they read back the same.
#include "pc/channel_plan_table.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Cells = std::vector<std::string>;

// A plain copy of a parsed row's line number and cells, so that a table of expected rows can be
// written as braces and compared as a whole vector.
struct ParsedRow {
  int line;
  Cells cells;
};

// A failed parse is recorded with its reason but does not stop the test, so whatever rows were
// given are still compared by the caller.
std::vector<ParsedRow> Parse(std::string_view text) {
  std::vector<pc::CsvRow> rows;
  pc::CsvProblem problem;
  EXPECT_TRUE(pc::ParseCsvTable(text, &rows, &problem)) << problem.reason;
  std::vector<ParsedRow> parsed;
  for (const pc::CsvRow& r : rows) parsed.push_back({r.line, r.cells});
  return parsed;
}

// Comparing two vectors of ParsedRow needs this; it is found through the namespace of the type.
bool operator==(const ParsedRow& a, const ParsedRow& b) { return a.line == b.line && a.cells == b.cells; }
// GoogleTest calls this for a row in a failure message. The brackets make empty cells and blanks
// at the ends visible.
void PrintTo(const ParsedRow& r, std::ostream* os) {
  *os << "line " << r.line << ":";
  for (const std::string& c : r.cells) *os << " [" << c << "]";
}

TEST(ChannelPlanTable, ReadsFieldsAndLinesAsToolsWriteThem) {
  struct Case {
    const char* name;
    std::string text;
    std::vector<ParsedRow> rows;
  } cases[] = {
      {"CRLF", "a,b\r\n1,2\r\n", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"LF, no end", "a,b\n1,2", {{1, {"a", "b"}}, {2, {"1", "2"}}}},
      {"CR", "a\r1\r", {{1, {"a"}}, {2, {"1"}}}},
      {"byte-order mark", "\xEF\xBB\xBF" "a\n", {{1, {"a"}}}},
      {"blank lines skipped", "a\n\n\r\n1\n", {{1, {"a"}}, {4, {"1"}}}},
      {"empty cells", ",,\n", {{1, {"", "", ""}}}},
      {"quotes", "\"x, y\",\"say \"\"hi\"\"\",\"\"\n", {{1, {"x, y", "say \"hi\"", ""}}}},
      {"a quoted empty line is a row", "\"\"\n", {{1, {""}}}},
      {"a field over two lines", "\"one\ntwo\",b\n1\n", {{1, {"one\ntwo", "b"}}, {3, {"1"}}}},
      {"a quote inside a field is kept", "ab\"c\n", {{1, {"ab\"c"}}}},
  };
  for (const Case& c : cases) EXPECT_EQ(Parse(c.text), c.rows) << c.name;

  std::vector<pc::CsvRow> rows;
  pc::CsvProblem problem;
  EXPECT_FALSE(pc::ParseCsvTable("a\n\"open\n\n", &rows, &problem));
  EXPECT_EQ(problem.row, 4);
  EXPECT_EQ(problem.column, "");
  EXPECT_EQ(problem.reason, "a quoted field does not end");
}

TEST(ChannelPlanTable, WrittenCellsReadBackTheSame) {
  Cells cells = {"plain", "a,b", "say \"hi\"", "two\r\nlines", "", " blank "};
  // Only a comma, a quote or a line break brings quotes here; the empty cell and the one with
  // blanks around it are written bare, and the parser must keep those blanks.
  EXPECT_EQ(pc::CsvLine(cells), "plain,\"a,b\",\"say \"\"hi\"\"\",\"two\r\nlines\",, blank \r\n");
  std::vector<pc::CsvRow> rows;
  pc::CsvProblem problem;
  ASSERT_TRUE(pc::ParseCsvTable(pc::CsvLine(cells), &rows, &problem));
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].cells, cells);
  EXPECT_EQ(pc::PlanHeaderLine().substr(0, 28), "Location,Name,Frequency,Dupl");
  EXPECT_EQ(pc::PlanHeaderLine().substr(pc::PlanHeaderLine().size() - 9), ",DVCODE\r\n");
}

TEST(ChannelPlanTable, FindsColumnsByNameAndTellsMissingOnes) {
  std::vector<pc::CsvRow> rows;
  pc::CsvProblem problem;
  // The names differ from the plan's in case and surrounding blanks. The second row has three
  // cells for five columns, so the Name column, index 3, lies past its end.
  ASSERT_TRUE(pc::ParseCsvTable(" frequency ,Extra,LOCATION,Name,Name\n 146.5 ,x,7\n", &rows, &problem));
  pc::PlanHeader header;
  ASSERT_TRUE(pc::ReadPlanHeader(rows[0], {pc::kPlanLocation, pc::kPlanFrequency}, &header, &problem));
  EXPECT_EQ(header.index[pc::kPlanFrequency], 0);
  EXPECT_EQ(header.index[pc::kPlanLocation], 2);
  EXPECT_EQ(header.index[pc::kPlanName], 3) << "the first of two equal names counts";
  // The row only points at the cells, the header and the problem, so all three must outlive it,
  // and Fail writes into the problem declared above.
  pc::PlanRow row{&rows[1], &header, &problem};
  // Has asks about the header's column, not this row's cell: it is true although the row is too
  // short to have a Name.
  EXPECT_TRUE(row.Has(pc::kPlanName));
  EXPECT_FALSE(row.Has(pc::kPlanCrossMode));
  EXPECT_EQ(row.Cell(pc::kPlanFrequency), "146.5") << "trimmed";
  EXPECT_EQ(row.Cell(pc::kPlanName), "") << "a short row";
  EXPECT_EQ(row.Cell(pc::kPlanCrossMode), "") << "a missing column";
  // Fail returns false and fills in the row's line and the column's name; -1 stands for no column.
  EXPECT_FALSE(row.Fail(pc::kPlanName, "why"));
  EXPECT_EQ(problem.row, 2);
  EXPECT_EQ(problem.column, "Name");
  EXPECT_FALSE(row.Fail(-1, "the row"));
  EXPECT_EQ(problem.column, "");

  EXPECT_FALSE(pc::ReadPlanHeader(rows[0], {pc::kPlanLocation, pc::kPlanSkip}, &header, &problem));
  EXPECT_EQ(problem.row, 1);
  EXPECT_EQ(problem.column, "Skip");
  EXPECT_EQ(problem.reason, "the header has no Skip column");
}

// Every plan needs a header with Frequency, and Location unless its rows
// are numbered in file order.
TEST(ChannelPlanTable, APlanTableNeedsItsHeaderAndColumns) {
  struct Case {
    const char* text;
    // When true, a missing Location column is accepted.
    bool renumber;
    bool read;
    const char* column;  // of the problem
    const char* reason;
  } cases[] = {
      {"", false, false, "", "the file is empty: no header line"},
      {"\r\n\r\n", true, false, "", "the file is empty: no header line"},
      {"Frequency\n150.0\n", false, false, "Location", "the header has no Location column"},
      {"Frequency\n150.0\n", true, true, "", ""},
      {"Location,Name\n1,x\n", false, false, "Frequency", "the header has no Frequency column"},
      {"Location,Frequency\n1,150.0\n", false, true, "", ""},
  };
  for (const Case& c : cases) {
    std::vector<pc::CsvRow> rows;
    pc::PlanHeader header;
    pc::CsvProblem problem;
    EXPECT_EQ(pc::ReadPlanTable(c.text, c.renumber, &rows, &header, &problem), c.read) << c.text;
    // A table that reads well must leave the problem empty, so this is checked for those cases
    // too.
    EXPECT_EQ(problem.column, c.column) << c.text;
    EXPECT_EQ(problem.reason, c.reason) << c.text;
    if (c.read) {
      // The header stays in the rows as the first one, before the single data row.
      EXPECT_EQ(rows.size(), 2u) << c.text;
    }
  }
}

TEST(ChannelPlanTable, NumbersAreDigitsWithAtMostOnePoint) {
  struct Case {
    // Signs, exponents, hexadecimal and "inf" are refused, though strtod would take them. A
    // leading blank is refused too, as trimming is done by PlanRow's Cell.
    const char* text;
    bool ok;
    double value;
  } cases[] = {
      {"146.52", true, 146.52}, {"7", true, 7}, {".5", true, 0.5}, {"5.", true, 5}, {"", false, 0},
      {".", false, 0}, {"1.2.3", false, 0}, {"-1", false, 0}, {"+1", false, 0}, {"1e3", false, 0},
      {"0x96", false, 0}, {"inf", false, 0}, {" 1", false, 0},
  };
  for (const Case& c : cases) {
    // No accepted text can give a negative number, so a value left unset shows up as a mismatch.
    double value = -1;
    EXPECT_EQ(pc::ParsePlanNumber(c.text, &value), c.ok) << c.text;
    if (c.ok) {
      EXPECT_DOUBLE_EQ(value, c.value) << c.text;
    }
  }
}

}  // namespace
