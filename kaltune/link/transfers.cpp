/*
 * Carries out the radio image read and write as a chain of steps that communicate through two
 * shared objects. Each register access moves its bytes through deviceLink.buffer and leaves its
 * outcome in deviceLink.error, which the steps turn into transfer.result. Once that result is set,
 * later steps skip their work, so the first failure is the one reported. Identification must come
 * first, because it opens the port and finds the memory size that bounds the block count. The
 * notice window, help and cursor set up by IdentifyAndShow are undone when the result message is
 * answered.
 */
#include "kaltune/link/transfers.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "kaltune/config/config.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/link/device_link.h"
#include "kaltune/link/device_registers.h"
#include "kaltune/link/serial_driver.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/task_switcher.h"
#include "kaltune/screen/windows.h"
#include "pc/bios_keyboard.h"

namespace kaltune {

TransferState transfer;
TransferHooks transferHooks;

namespace {

constexpr std::string_view kClearWindow = "\x1b*";

// A job without the screen has no notice window.
void Write(std::string_view text) {
  if (noticeWindow != nullptr) WinWrite(noticeWindow, text);
}

// Result 1, and what caused it while the link still knows.
void FailTransfer(uint8_t action = 0) {
  transfer.result = kTransferLinkFailed;
  transfer.failure = {deviceLink.error, deviceLink.frame, action, transfer.block};
}
void WriteMessage(int n) { Write(MessageText(n)); }

// Any link error left by a block's register read or write ends the
// transfer: otherwise the next write would resynchronise, clear it and go
// on with a block number or data the device never took.
void FailOnLinkError() {
  // An earlier result is kept, so transfer.failure goes on describing the first failure and not a
  // later one.
  if (deviceLink.error != kLinkOk && transfer.result == kTransferOk) FailTransfer();
}

void WriteControl(uint16_t address, uint8_t value) {
  // The value travels in the shared link buffer and overwrites its first byte, so block data must
  // be loaded after this call, not before.
  deviceLink.buffer[0] = value;
  WriteRegisters(kSpaceControl, kDeviceAddressLength, address, 1, 0, kLinkRetries);
}

void WriteAccess(const uint8_t* bytes) {
  std::copy(bytes, bytes + kAccessBytes, deviceLink.buffer.begin());
  WriteRegisters(kSpaceAccess, kDeviceAddressLength, 0, kAccessBytes, 0, kLinkRetries);
}

void ReadIdentity() { ReadRegisters(kSpaceIdentity, kDeviceAddressLength, 0, kIdentityBytes, kIdentityBytes, kLinkRetries); }

// Waits for Esc or Space straight from the keyboard, letting the
// background task run meanwhile; true for Esc.
bool WaitForEscOrSpace() {
  // Other keys are read and dropped, so they cannot be left over for whatever reads the keyboard
  // next. The background task gets its turn only when no key is waiting.
  for (;;) {
    if (pc::BiosKeyAvailable()) {
      uint8_t key = static_cast<uint8_t>(pc::BiosReadKey() & 0xFF);
      if (key == kKeyEsc || key == kKeySpace) return key == kKeyEsc;
    } else {
      Yield();
    }
  }
}

}  // namespace

void ClearTransferResult() { transfer.result = kTransferOk; }

std::string VersionText(int major, int minor, int revision) {
  std::string text = std::to_string(major) + "." + std::to_string(minor / 10) + std::to_string(minor % 10);
  // Revisions count from A: 1 gives 'A' (65) and 26 gives 'Z'. Revision 0 adds no letter, so 2, 2,
  // 0 becomes "2.02".
  if (revision > 0) text += static_cast<char>(revision + 64);
  if (text.size() > kVersionTextLimit) text.resize(kVersionTextLimit);
  return text;
}

bool FirmwareFlagOf(int major, int minor, int revision) {
  // The revision matters only within major 2 and up to minor 2: 2.02I (revision 9) gives false,
  // 2.02J (revision 10) and 2.03 give true, and 1.99Z stays false.
  return major > 2 || (major == 2 && (minor > 2 || revision > 9));
}

void ControlAction(uint8_t value, int polls) {
  // Lets callers run through a sequence without checking after each step: nothing is sent once a
  // transfer has failed.
  if (transfer.result > 0) return;
  WriteControl(kCtlStatus, value);
  // This action is sent without waiting for a status, and its link error does not change the
  // result.
  if (value == kActionEndWrite) return;
  if (deviceLink.error != kLinkOk) FailTransfer(value);
  bool done = false;
  while (!done && transfer.result == kTransferOk) {
    ReadRegisters(kSpaceControl, kDeviceAddressLength, kCtlStatus, kStatusBytes, kStatusBytes, kLinkRetries);
    // On success the status byte stays in deviceLink.buffer[0], where Identify picks the size code
    // out of it. With polls at 2, a done status counts on the first or second read, and a third
    // read fails the action.
    done = deviceLink.buffer[0] >= kStatusDone;
    // The read made when the count has run out ends the command even if
    // it reports done.
    if (polls == 0 || deviceLink.error != kLinkOk) FailTransfer(value);
    --polls;
  }
}

bool Identify() {
  int port = (config.record[kCfgComPort] & 1) + 1;
  OpenPort(port, kTransferDivisor);
  // A device that cannot be opened would only show as a silent one after
  // every attempt has timed out; say at once why instead.
  transfer.port = pc::SerialState(port);
  if (!transfer.port.open) {
    transfer.result = kTransferPortUnusable;
    return false;
  }
  ReadIdentity();
  if (deviceLink.error == kLinkOk) {
    WriteAccess(kAccessSequence.data());
    ReadIdentity();
    // The version comes from the read made after the access sequence. The values are copied out
    // here because reading the identification text reuses the same buffer.
    int major = deviceLink.buffer[kIdMajor];
    int minor = deviceLink.buffer[kIdMinor];
    int revision = deviceLink.buffer[kIdRevision];
    int textLength = deviceLink.buffer[kIdTextLength];
    transfer.versionText = VersionText(major, minor, revision);
    firmwareFlag = FirmwareFlagOf(major, minor, revision);
    if (textLength > 0) {
      ReadRegisters(kSpaceIdentity, kDeviceAddressLength, kIdText, textLength, textLength, kLinkRetries);
      transfer.identText.assign(deviceLink.buffer.begin(), deviceLink.buffer.begin() + textLength);
    }
  }
  if (deviceLink.error != kLinkOk) {
    FailTransfer();
  } else {
    ControlAction(kActionReportSize, kPollsReportSize);
    // The buffer still holds the last status read by ControlAction, so no other register access
    // may come between the two lines. A status of 0x81, for example, gives 512 bytes.
    transfer.memorySize = static_cast<uint16_t>(MemoryBytesOfSizeCode(deviceLink.buffer[0] & kStatusSizeMask));
  }
  // True means the link worked, not that identification succeeded: a size action that ran out of
  // polls leaves no link error, so this returns true with result 1. Callers decide by
  // transfer.result.
  return deviceLink.error == kLinkOk;
}

void IdentifyAndShow() {
  PushHelp(kHelpWorking, kHelpWorking);
  PushCursor(false);
  Display(noticeWindow);
  Write(std::string(kClearWindow) + std::string(MessageText(kMsgLookingForDevice)));
  if (Identify()) {
    WriteMessage(kMsgDeviceLabel);
    Write(transfer.identText);
    WriteMessage(kMsgVersionLabel);
    Write(transfer.versionText);
    WriteMessage(kMsgIdentEnd);
  }
}

int BlockCount() {
  int n = std::min(ImageLength() + 2, static_cast<int>(transfer.memorySize));
  // Rounds up to whole blocks: 62 bytes give 61 / 32 + 1 = 2, and 192 bytes give exactly 6. An
  // image longer than the memory is cut to it, so 522 bytes in 512 count as 16 blocks.
  return (n - 1) / kBlockBytes + 1;
}

int ProgressPercent(int block, int blocks) {
  if (blocks <= 0) return 0;
  // block x 100 / blocks, halves up, in whole numbers: one rounding only.
  return (2 * block * 100 + blocks) / (2 * blocks);
}

void ShowProgress(int percent) {
  if (transferHooks.progress != nullptr) transferHooks.progress(percent);
  if (percent == 0) WriteMessage(kMsgProgressStart);
  char text[16];  // room for any int, so the compiler sees no truncation
  // The carriage return and the fixed width of three digits make each figure overwrite the one
  // before it.
  snprintf(text, sizeof text, "\r%3d%%", percent);
  Write(text);
}

std::string PortProblemText(int port, const pc::SerialPortState& state) {
  std::string text = std::string(MessageText(kMsgPortUnusable)) + "COM" + std::to_string(port) + "=" + state.devicePath;
  switch (state.reason) {
    case pc::SerialError::notFound: return text + std::string(MessageText(kMsgPortNotFound));
    case pc::SerialError::noPermission: return text + std::string(MessageText(kMsgPortNoPermission)) + state.group;
    case pc::SerialError::inUse: return text + std::string(MessageText(kMsgPortInUse));
    case pc::SerialError::notSerial: return text + std::string(MessageText(kMsgPortNotSerial));
    case pc::SerialError::rateOff:
      return text + std::string(MessageText(kMsgPortRateOff)) + std::to_string(state.gotBaud) +
             std::string(MessageText(kMsgPortRateOffEnd));
    case pc::SerialError::none:
    case pc::SerialError::hungUp:
    case pc::SerialError::failed: break;
  }
  // Reached for reasons without a message of their own. The system error is put into words if
  // there is one, otherwise the text of the pc layer is used.
  std::string reason = state.osError != 0 ? pc::SerialErrorReason(state.osError) : state.error;
  return text + std::string(MessageText(kMsgPortOtherReason)) + reason + ".";
}

namespace {

void ShowResultText(std::string_view text) {
  Write(text);
  WriteMessage(kMsgPressSpaceOrEsc);
  // Replaces the entry pushed by IdentifyAndShow instead of adding one, so the single PopHelp
  // below restores the earlier help line. This function must therefore run once after each
  // IdentifyAndShow.
  ReplaceHelp(kHelpPressKey, kHelpPressKey);
  PushCursor(true);
  escPressed = WaitForEscOrSpace();
  PopCursor();
  HideTop();
  PopCursor();  // the one of IdentifyAndShow
  PopHelp();
}

}  // namespace

void ShowResult(int message) { ShowResultText(MessageText(message)); }

void ShowFailure() {
  if (transfer.result == kTransferPortUnusable) {
    int port = (config.record[kCfgComPort] & 1) + 1;
    ShowResultText(PortProblemText(port, transfer.port));
  } else {
    // The message number follows from the result: 1 shows message 141 and 7 shows 147.
    ShowResult(kMsgPressSpaceOrEsc + transfer.result);
  }
}

void ReadBlocks() {
  WriteMessage(kMsgReading);
  ShowProgress(0);
  if (transfer.result != kTransferOk) return;
  // The image as it was, in case the read does not go through.
  auto before = imageState.image;
  // The length is unknown until block 0 has brought the header, so the loop starts with one block
  // and extends itself.
  int blocks = 1;
  for (int block = 0; block < blocks && transfer.result == kTransferOk; ++block) {
    transfer.block = block;
    WriteControl(kCtlBlockNumber, static_cast<uint8_t>(block));
    FailOnLinkError();
    ControlAction(kActionReadBlock, kPollsReadBlock);
    if (transfer.result != kTransferOk) break;
    ReadRegisters(kSpaceControl, kDeviceAddressLength, kCtlBlockBuffer, kBlockBytes, kBlockBytes, kLinkRetries);
    FailOnLinkError();
    if (transfer.result != kTransferOk) break;
    std::copy(deviceLink.buffer.begin(), deviceLink.buffer.begin() + kBlockBytes,
              imageState.image.begin() + block * kBlockBytes);
    if (block == 0) blocks = BlockCount();  // from the header just read
    ShowProgress(ProgressPercent(block + 1, blocks));
  }
  transfer.block = -1;
  ControlAction(kActionEndRead, kPollsEndRead);
  const uint8_t closed[kAccessBytes] = {};
  // Sent after a failed read too, whereas the end action above is skipped once a result is set.
  WriteAccess(closed);
  if (transfer.result != kTransferOk) {
    imageState.image = before;  // a partial or damaged image is never decoded
    return;
  }
  BandAfterRead();
}

void WriteBlocks() {
  WriteMessage(kMsgWriting);
  ShowProgress(0);
  transfer.result = kTransferOk;
  StampDate();
  ComputeCheckWord(true, transfer.memorySize > kLowFirstAbove);
  int blocks = BlockCount();
  transfer.blocksWritten = 0;
  for (int block = 0; block < blocks && transfer.result == kTransferOk; ++block) {
    transfer.block = block;
    WriteControl(kCtlBlockNumber, static_cast<uint8_t>(block));
    FailOnLinkError();
    if (transfer.result != kTransferOk) break;
    // Loaded after the block number has gone out, because WriteControl uses the same buffer.
    std::copy(imageState.image.begin() + block * kBlockBytes, imageState.image.begin() + (block + 1) * kBlockBytes,
              deviceLink.buffer.begin());
    WriteRegisters(kSpaceControl, kDeviceAddressLength, kCtlBlockBuffer, kBlockBytes, 0, kLinkRetries);
    FailOnLinkError();
    ControlAction(kActionWriteBlock, kPollsWriteBlock);
    if (transfer.result != kTransferOk) break;
    // Counted only when the device reports the block done, so a failure on block index 3 leaves 3
    // here.
    transfer.blocksWritten = block + 1;
    ShowProgress(ProgressPercent(block + 1, blocks));
  }
  transfer.block = -1;
  ControlAction(kActionEndWrite, kPollsEndWrite);
}

void ReadFromDevice() {
  IdentifyAndShow();
  if (transfer.result == kTransferOk) ReadBlocks();
  if (transfer.result > 0) {
    ShowFailure();
  } else {
    // Runs before the result message so that the text it returns appears above the key prompt.
    if (transferHooks.imageRead != nullptr) Write(transferHooks.imageRead());
    ShowResult(kMsgImageRead);
    imageState.redrawAllFields = true;  // the editor shows the new image
  }
}

void WriteToDevice() {
  IdentifyAndShow();
  // Needs no check of the identification, since each step inside tests transfer.result first.
  WriteAfterIdentify();
  if (transfer.result <= 0) ShowResult(kMsgImageWritten);
  else ShowFailure();
}

void WriteAfterIdentify() {
  if (transfer.result == kTransferOk && PackForDevice() > 0) transfer.result = kTransferBadFrequencies;
  if (transfer.result == kTransferOk) {
    int needed = ImageLength() + 2;
    // An exact fit is refused: 128 bytes do not go into a 128-byte memory. The code reported
    // depends on the size needed, not on the memory, so 600 bytes give kTransferNoFit512 for a
    // 128-byte device as well.
    if (needed >= transfer.memorySize) {
      transfer.result = needed >= 2048 ? kTransferNoFit2048 : needed >= 512 ? kTransferNoFit512 : kTransferNoFitSmall;
    } else {
      WriteBlocks();
    }
  }
}

std::string TransferFailureText() {
  // Works from the copy made at the time of failure, because later register accesses change
  // deviceLink.
  const TransferFailure& f = transfer.failure;
  std::string block = f.block >= 0 ? " (block " + std::to_string(f.block) + ")" : "";
  char text[64];
  if (f.error == kLinkOk) {
    snprintf(text, sizeof text, "the device did not report action %02Xh done in time", f.action);
    return text + block;
  }
  bool read = (f.frame.header & kFrameRead) != 0;
  snprintf(text, sizeof text, "%s of space %d, register %u", read ? "read request" : "write frame",
           f.frame.header & kFrameCommandMask, static_cast<unsigned>(f.frame.address));
  std::string frame = text;
  // The address names the first register, so a frame of 32 registers reads "and 31 more".
  if (f.frame.count > 1) frame += " and " + std::to_string(f.frame.count - 1) + " more";
  frame += block;
  std::string attempts = " after " + std::to_string(kLinkRetries) + " attempts";
  switch (f.error) {
    case kLinkNoAck: return "no acknowledge to the " + frame + attempts;
    case kLinkNoData: return "a data byte of the " + frame + " did not come" + attempts;
    case kLinkRefused1: return "the device refused the " + frame + " (code 1)";
    case kLinkRefused2: return "the device refused the " + frame + " (code 2)";
    case kLinkRefused3: return "the device refused the " + frame + " (code 3)";
    case kLinkRefused17: return "the device refused the " + frame + " (code 17)";
    default: return "a wrong reply to the " + frame + attempts;
  }
}

}  // namespace kaltune
