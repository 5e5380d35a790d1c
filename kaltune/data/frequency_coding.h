// Channel frequencies in the radio data image, and the bands they belong
// to. The image keeps each frequency as a base byte per slot (header bytes
// 21 and 20, shared by all channels) plus a 12-bit offset per channel, in
// channel steps of the band in force; slot 1 is stored shifted by the
// band's offset. The editors and the report work on the decoded table
// imageState.frequencies in Hz; this unit converts between the two, picks
// the band after a file load or a device read, and owns the two frequency
// fields of the parameter editor (60: slot 0, 61: slot 1).
//
// Callers may rely on:
//   - PackFrequencies either writes every base byte and offset of the
//     image or nothing at all: a result above 0 means the image is as it
//     was (the write path turns that into transfer result 7, the save path
//     into a notice).
//   - A slot that is not set (below 1 Hz) packs as offset 0xFFF, the value
//     a new image holds, and unpacks as 0 again; it takes no part in the
//     choice of the base byte. A slot set in every channel never needs
//     0xFFF: packing refuses a spread that would.
//   - Every frequency that packing accepts unpacks to itself, rounded to
//     the nearest step in force, the slot-1 frequencies between 299 and
//     330 MHz included; a frequency read from an image comes back exactly
//     when the band's offset is a whole number of its steps.
//   - BandAfterLoad and BandAfterRead always leave a band of the table in
//     force when the table has one (a rule naming a band the table lacks
//     takes its last band), and no band at all with an empty table.
//   - Nothing here shows a window except the frequency field routine, the
//     band-change question and the notice of an unreadable frequency.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "kaltune/data/band_table.h"
#include "kaltune/data/radio_image.h"

namespace kaltune {

constexpr int kNoBand = -1;

// The four codings of base bytes and offsets.
enum FrequencyCoding : int {
  kCodingFile = 0,      // data files: unit 512, raw value plain
  kCodingUnit256 = 1,   // devices without the firmware flag: unit 256
  kCodingGapBit6 = 2,   // firmware flag, band 0 or 1 (or none): unit 512, a zero bit at bit 6
  kCodingUnit512 = 3,   // firmware flag, band 2 and above: unit 512
};

// Columns of a BandRecord.
enum BandColumn : int {
  kBandLow = 0,
  kBandHigh = 1,
  kBandOffset = 2,  // added to slot 1 when unpacking
  kBandStep0 = 3,   // step choice 00; 01 takes step 1, 10 and 11 step 2
};

// Slot-1 frequencies strictly inside this range are stored with the offset
// added instead of taken away.
constexpr int32_t kShiftedLow = 299000000;
constexpr int32_t kShiftedHigh = 330000000;

constexpr int kOffsetBits = 12;
constexpr int kUnsetOffset = 0xFFF;   // offset of a slot that is not set
constexpr int kLargestOffset = 0xFFE;  // largest offset of a set frequency
constexpr int kBaseOfNothing = 255;    // base byte when no channel has the slot set

// Results of PackFrequencies; 0 is success, anything else leaves the
// image untouched.
enum PackResult : uint16_t {
  kPackOk = 0,
  kPackSpreadTooWide = 1,   // the slot's frequencies lie more than 4094 steps apart
  kPackBelowZero = 2,       // a raw value below zero (a frequency below the offset)
  kPackAboveRange = 3,      // a base byte above 255, or above 16 bits in coding 2
  kPackNoStep = 4,          // a frequency is set but no band gives a step
  kPackReadsBackOtherwise = 5,  // a frequency would unpack as another one (or as not set)
  kPackBadCoding = 6,       // a coding other than 0..3
  kPackReadsAsOtherBand = 7,  // a device read would take the base byte for another band or coding
};

// The band in force. currentBand is the band the editor checks entries
// against (none after a new image, so the first entry picks it);
// bandInForce is the row whose offset and step are in force, which stays
// when currentBand is set to none.
struct BandState {
  int currentBand = kNoBand;
  int bandInForce = kNoBand;
  int32_t offsetInForce = 0;  // Hz
  int32_t stepInForce = 0;    // Hz; 0 with no band
};

extern BandState bandState;

// The device's firmware flag, set by the device identification (the link
// sets it before BandAfterRead); chooses the codings of a device.
extern bool firmwareFlag;

// Band state back to none, firmware flag clear (start-up and tests).
void ResetBandState();

// Offset and step of band b come into force (the step by working header
// byte 6 bits 6-7) and b becomes the current band. A b outside the table
// leaves no band: offset and step 0, current band none.
void SelectBand(int b);

// After the step choice (field 2) changed: the step in force is fetched
// again from the band in force, current or not; with no band at all it
// stays 0. The current band does not change.
void ApplyStepChoice();

// The band a band rule names, limited to the table: b itself when the
// table has it, else the table's last band, else none.
int BandInTable(int b);

// The first band (in table order) whose limits hold f, or none.
int BandOfFrequency(int32_t f);

// Base bytes and offsets of every channel in the given coding, from the
// frequency table; also brought into the working header and the working
// channel. Returns a PackResult.
uint16_t PackFrequencies(int coding);
// PackFrequencies (DeviceCoding) for a write, which must also read back:
// the slot-0 base byte has to lead a read of the device (BandAfterRead,
// with the firmware flag and mode300 as they stand) to the band in force
// and the same coding, or every frequency would come back as another
// (kPackReadsAsOtherBand, image unchanged).
uint16_t PackForDevice();

// Frequency table entries 0 .. C - 1 from the image's base bytes and
// offsets in the given coding, with the band in force; the working header
// is first taken from the image.
void UnpackFrequencies(int coding);

// After a device read: band and coding from header byte 21 as read, the
// firmware flag and mode300; then unpack.
void BandAfterRead();

// After the file-load dialog (a file loaded or not): the working header
// is taken whole from the image, the band follows header byte 21, the
// image is unpacked in coding 0 and channel 0 becomes current.
void BandAfterLoad();

// The coding of a device write: 1 without the firmware flag; else 2 for
// band 0 or 1 or none, 3 for band 2 and above.
int DeviceCoding();

// f in MHz with five decimals, right-aligned in 9 columns ("156.00000",
// " 66.50000"); from 1000 MHz on four decimals, so it stays 9 wide.
std::string FrequencyText(int32_t f);

// How a typed frequency text reads.
enum class FrequencyReading {
  accepted,           // *f holds the frequency, in the current band (or none was current)
  offBand,            // not a number, or no band holds it: message 131, keep the old value
  bandChangeNeeded,   // *f lies in band *band, not the current one: ask first
  cleared,            // empty text: the slot becomes not set (*f = 0)
};

// Reads a frequency text (decimal MHz) without changing anything. *f gets
// the frequency in Hz (rounded to whole Hz), *band the first band holding
// it.
FrequencyReading ReadFrequencyText(std::string_view text, int32_t* f, int* band);

// The band-change question (message 132 in the notice window, help line
// 86, the cursor shown) until Y, y, N, n or Esc: true for a yes.
bool AskBandChange();

// What a yes to the band-change question does: every entry of the
// frequency table not set, working header byte 19 := 0, band b selected.
// The working pair is kept, but a slot of it outside band b is cleared so
// that the entry just made fills it.
void ChangeBand(int b);

// The whole reading of a frequency entry for a slot whose value was
// oldValue: the text read, the notice shown or the question asked, the
// band selected where needed. Returns the slot's new value.
int32_t FrequencyFromText(std::string_view text, int32_t oldValue);

// The field routine of fields 60 (slot 0) and 61 (slot 1) in the output
// window of group 4: entry while editing, then both slots drawn in
// setupAttr when their field is marked, else listAttr.
void FrequencyField(int slot, bool slot0Marked, bool slot1Marked);

// The report's text of the working pair: both frequencies, three blanks
// after each.
std::string FrequencyReportText();

}  // namespace kaltune
