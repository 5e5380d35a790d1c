// Channel plans as CSV tables: the columns plans travel in between radios,
// repeater lists and spreadsheets, and the mechanics of reading and writing
// them. What a column means for a radio is the program's business; this
// unit knows names, cells, lines and where each column is.
//
//   Location,Name,Frequency,Duplex,Offset,Tone,rToneFreq,cToneFreq,DtcsCode,
//   DtcsPolarity,RxDtcsCode,CrossMode,Mode,TStep,Skip,Power,Comment,
//   URCALL,RPT1CALL,RPT2CALL,DVCODE
//
// Callers may rely on:
// - ParseCsvTable reads RFC 4180 fields (commas, double quotes with ""
//   inside, fields over several lines), CRLF, LF or CR line ends, a UTF-8
//   byte-order mark before the header; blank lines are skipped; each row
//   keeps the file line it starts on (the header is line 1);
// - ReadPlanTable does both and asks for the columns every plan needs;
// - ReadPlanHeader matches column names case-blind in any order; unknown
//   columns are ignored, the first of two equal names counts, a missing
//   column is told by PlanRow::Has and reads as "";
// - cells are read trimmed of blanks and tabs; written cells are quoted
//   only when they hold a comma, a quote or a line end;
// - a CsvProblem names the file line, the column (or "" for the row as a
//   whole) and the reason in words for the user.
#pragma once

#include <array>
#include <string>
#include <string_view>
#include <vector>

namespace pc {

enum PlanColumn : int {
  kPlanLocation, kPlanName, kPlanFrequency, kPlanDuplex, kPlanOffset, kPlanTone, kPlanRToneFreq,
  kPlanCToneFreq, kPlanDtcsCode, kPlanDtcsPolarity, kPlanRxDtcsCode, kPlanCrossMode, kPlanMode, kPlanTStep,
  kPlanSkip, kPlanPower, kPlanComment, kPlanUrCall, kPlanRpt1Call, kPlanRpt2Call, kPlanDvCode,
  kPlanColumnCount
};

// The names of the columns, in the order plans are written.
extern const std::array<const char*, kPlanColumnCount> kPlanColumnNames;

// What other tools write in the tone columns a channel does not use, and
// what a table without a CrossMode column means (the older 18-column form).
constexpr const char* kPlanDefaultCtcss = "88.5";
constexpr const char* kPlanDefaultDcs = "023";
constexpr const char* kPlanNormalPolarity = "NN";
constexpr const char* kPlanDefaultCrossMode = "Tone->Tone";
// Skip: blank scans, "S" skips the channel (and "P" scans it with priority
// in tools that have one).
constexpr const char* kPlanSkipped = "S";

struct CsvProblem {
  int row = 0;         // line of the file, the header is line 1
  std::string column;  // header name, or "" for the row as a whole
  std::string reason;
};

struct CsvRow {
  int line = 0;
  std::vector<std::string> cells;
};

// The whole text as rows; false with a problem for a quoted field that
// does not end.
bool ParseCsvTable(std::string_view text, std::vector<CsvRow>* rows, CsvProblem* problem);

// A cell as written: quoted when it has to be.
std::string CsvCell(const std::string& text);
// Cells joined by commas, with the CRLF line end.
std::string CsvLine(const std::vector<std::string>& cells);
// The header line of every column.
std::string PlanHeaderLine();

// Where each column is in a table (-1 when missing).
struct PlanHeader {
  std::array<int, kPlanColumnCount> index{};
  int line = 0;
};
// Finds the columns of a header row; false with a problem naming the first
// required column the header lacks.
bool ReadPlanHeader(const CsvRow& header, const std::vector<PlanColumn>& required, PlanHeader* out,
                    CsvProblem* problem);

// The rows of a plan and where their columns are: a header line is needed,
// with a Frequency column and, unless the rows are numbered in file order
// (renumber), a Location column. rows[0] is the header.
bool ReadPlanTable(std::string_view text, bool renumber, std::vector<CsvRow>* rows, PlanHeader* header,
                   CsvProblem* problem);

// One row read through a header.
struct PlanRow {
  const CsvRow* row;
  const PlanHeader* header;
  CsvProblem* problem;
  bool Has(PlanColumn column) const { return header->index[column] >= 0; }
  // The trimmed cell; "" for a missing column or a short row.
  std::string Cell(PlanColumn column) const;
  // Sets the problem for this row and column (-1: the row); gives false.
  bool Fail(int column, const std::string& reason) const;
};

// A number as a channel editor's field takes one: digits with at most one
// point. No sign, exponent, hexadecimal or "inf", which strtod alone would
// read (so "0x96" would come in as 150).
bool ParsePlanNumber(const std::string& text, double* value);

}  // namespace pc
