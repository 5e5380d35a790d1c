// Entry points of the units the shell drives but does not own: the
// parameter editor, the device link and transfers, the data-file dialogs,
// the channel list and printing. Each unit puts its procedures here when
// it starts (or program.cpp does), so the shell's start order, command
// keys and background task call them without depending on them.
//
// Callers may rely on: a null entry means the unit is not part of the
// program; the start step, key or background step that would call it
// then does nothing.
#pragma once

#include <cstdint>

#include "kaltune/data/editor_modes.h"  // markingMode, which the command keys test

namespace kaltune {

struct ShellHooks {
  // Unit start, in the program's start order.
  void (*initSerialDriver)() = nullptr;
  void (*initPrinterDevice)() = nullptr;
  void (*initPrintSpooler)() = nullptr;

  // The parameter editor: runs until exitMode is 2, handing every key that
  // ends a field to CommandKey and running ExitQuestion when it is 1.
  void (*parameterEditor)() = nullptr;
  void (*moveField)(int delta) = nullptr;
  void (*moveGroup)(int delta) = nullptr;
  void (*setMarkingMode)(bool on) = nullptr;  // stores markingMode, help line 91
  void (*setAllMarks)(bool on) = nullptr;
  void (*toggleMark)() = nullptr;

  // Commands of the function keys.
  void (*clearTransferResult)() = nullptr;
  // 0, or above 0 when the frequencies cannot be coded (the image is
  // then unchanged and must not be saved or written).
  uint16_t (*packFrequencies)(int coding) = nullptr;
  void (*saveFileDialog)() = nullptr;
  void (*loadCommand)() = nullptr;
  void (*writeToDevice)() = nullptr;
  void (*readFromDevice)() = nullptr;
  void (*channelList)() = nullptr;
  void (*printReport)() = nullptr;
  // Tells about a report whose printer failed while it printed (after
  // every field, so the user hears of it at the next key that ends one).
  bool (*tellLostReport)() = nullptr;

  // The print spooler, fed by the background task.
  bool (*spoolerHasText)() = nullptr;
  void (*spoolerSendByte)() = nullptr;
};

extern ShellHooks shellHooks;

}  // namespace kaltune
