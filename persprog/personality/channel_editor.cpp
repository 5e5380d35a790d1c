/*
 * Asks for a channel number, then takes that channel's receive and transmit frequency and tone on
 * its own screen row and stores them in channelRecords as synthesizer words and option bytes. Each
 * entry reports Esc through abortFlag, which is tested before the next step and ends the whole
 * editor; channel number 0 ends it with the flag clear. Records are changed in place, so values
 * stored before Esc stay.
 */
#include "persprog/personality/channel_editor.h"

#include "pc/crt.h"
#include "persprog/personality/frequency.h"
#include "persprog/personality/image.h"
#include "persprog/personality/number_entry.h"
#include "persprog/personality/tones.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

// Writes the highest bit first, at the cursor: 5 gives 00000101.
void ByteBitsText(uint8_t value) {
  for (int bit = 7; bit >= 0; --bit) crt::Write((value >> bit & 1) ? '1' : '0');
}

static constexpr int kDiagColumn = 54;

static void ShowDiagnosticByte(int row, const char* label, uint8_t value) {
  crt::GotoXY(kDiagColumn, row);
  crt::Write(label);
  ByteBitsText(value);
}

// Edits channel c; false when Esc ended it.
static bool EditChannel(int c) {
  ChannelRecord& record = channelRecords[c];
  const int row = c + 4;
  channelChanged[c] = true;
  // Both option bytes start from zero because the tone values are added to them below; old bits
  // left here would corrupt the sum.
  record.bytes[kRecRxOpt] = 0;
  record.bytes[kRecTxOpt] = 0;

  // A receive word of 0 marks a channel without a frequency, which is offered the middle of the
  // band: limits of 400 and 420 give 10 + 400 = 410.
  double defaultMHz = record.RxWord() != 0
                          ? ChannelView[c].rxFreq
                          : (frequencyPlan.bandHigh - frequencyPlan.bandLow) / 2 + frequencyPlan.bandLow;
  double f = EnterChannelFrequency("RX", 10, row, defaultMHz);
  if (abortFlag) return false;
  record.SetRxWord(FreqToSynthWord(RxSynthFrequency(f), record.bytes[kRecRxOpt]));
  record.bytes[kRecRxOpt] = static_cast<uint8_t>(record.bytes[kRecRxOpt] + ToneEntry("RX", row, 24));
  if (abortFlag) return false;
  if (diagFlag == '1') {
    ShowDiagnosticByte(16, "Rx  hi = ", record.bytes[kRecRxHi]);
    ShowDiagnosticByte(17, "Rx  lo = ", record.bytes[kRecRxLo]);
    ShowDiagnosticByte(18, "Rx opt = ", record.bytes[kRecRxOpt]);
  }

  // A new channel is offered the receive frequency just entered.
  if (record.TxWord() != 0) defaultMHz = ChannelView[c].txFreq;
  f = EnterChannelFrequency("TX", 32, row, defaultMHz);
  if (abortFlag) return false;
  record.SetTxWord(FreqToSynthWord(TxSynthFrequency(f), record.bytes[kRecTxOpt]));
  record.bytes[kRecTxOpt] = static_cast<uint8_t>(record.bytes[kRecTxOpt] + ToneEntry("TX", row, 47));
  if (abortFlag) return false;
  if (diagFlag == '1') {
    ShowDiagnosticByte(19, "Tx  hi = ", record.bytes[kRecTxHi]);
    ShowDiagnosticByte(20, "Tx  lo = ", record.bytes[kRecTxLo]);
    ShowDiagnosticByte(21, "Tx opt = ", record.bytes[kRecTxOpt]);
  }

  // Computed last, once both words and both option bytes are final.
  channelChecksum[c] = ChannelChecksum(record);
  crt::GotoXY(20, row);
  return true;
}

void ChannelEditor() {
  abortFlag = false;
  bool firstPrompt = true;
  for (;;) {
    const char* prompt = firstPrompt ? "Number of Channel to Change followed by <CR> "
                                     : "Number of Channel to Change followed by <CR> / <CR> alone to continue ";
    firstPrompt = false;
    currentChannel = IntegerEntry(prompt, 1, 23, 2, 'N', kChannelCount);
    if (abortFlag || currentChannel == 0) return;
    if (!EditChannel(currentChannel)) return;
  }
}

}  // namespace persprog
