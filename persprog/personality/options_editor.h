// The "Select Options" menu and its dialogs: transmit timer, delayed
// transmit and lockout for every radio; scan timing, lookback, priority
// channels and scan list for the extended option set; marked idle, monitor
// and power save for the second family's software versions A and B. Also
// the two checks of the flag byte run after a read or load.
//
// Callers may rely on: each dialog stores its result into the option
// working values and the OptionBlock of RawImage itself; Esc in a dialog
// leaves its values as they were; Esc in the menu (or in the channel
// editor it runs first) returns with abortFlag set.
#pragma once

#include <cstdint>
#include <string_view>

namespace persprog {

enum class OptionsCase { extended, versionB, versionA, basic };

// From extendedOptions and swVersion.
OptionsCase CurrentOptionsCase();

void OptionsEditor();

// The option bytes as the editor leaves them when it is opened and left at
// once through its Program row: the layouts the radio lacks cleared, flag
// bit 0 cleared and optionFlags stored in the image. A write without the
// screen sends what an unedited interactive write sends.
void SettleOptionsUnedited();

// Inverts one bit of optionFlags.
void ToggleFlag(int bit);

// A time in seconds typed in a box centred on row 18, clamped to the range
// and turned into a step count n (an exact half step rounds down); 0 for
// an empty entry or Esc (abortFlag set). Unreadable text beeps and asks again.
int16_t TimeValueEntry(std::string_view prompt, double lower, double upper, double step);

// The step count of value (already in range) as TimeValueEntry rounds it.
int16_t TimeSteps(double value, double step);

uint8_t TimerEntry();
void ScanTimesEntry();
void LookbackEntry();
void PowerSaveEntry();
void PriorityDialog();
void ScanListDialog();

// Version B radios of type '3' (VHF) must have flag bit 1 set and type '4'
// (UHF) clear; mends it silently.
void FixBandFlag();
// With no software version, flag bits 1..3 mean nothing: offers to clear
// them (any key) or keep them (Esc).
void CheckFlagsForType();

}  // namespace persprog
