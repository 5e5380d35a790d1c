// The device transfers of the main screen: F6 reads the radio data image
// from the device's memory, F5 writes it back. Each transfer opens the
// port, identifies the device (version, identification text, memory size),
// moves the image in 32-byte blocks through the device's block buffer and
// ends with a result message in the notice window, waiting for Esc or
// Space.
//
// Callers may rely on:
//   - transfer.result is 0 after a transfer that went through, else one of
//     the TransferResult codes; the shell clears it before every command.
//   - A read that does not go through leaves the image and the frequency
//     table exactly as they were: a block is never taken from a reply that
//     ended with a link error, and a partial read is never decoded.
//   - A write sends nothing to the memory when the image does not fit, or
//     when its frequencies cannot be coded for the device (result 7); any
//     link error during the blocks ends it with result 1.
//   - The notice window, the help line and the cursor are as before once
//     the result message has been answered.
#pragma once

#include <cstdint>
#include <string>

#include "pc/uart8250.h"

#include "kaltune/link/device_link.h"

namespace kaltune {

enum TransferResult : int16_t {
  kTransferOk = 0,
  kTransferLinkFailed = 1,     // no or wrong answer after all retries, or an action not done in time
  kTransferPortUnusable = 2,   // the port's host device cannot be opened: nothing was sent
  kTransferNoFitSmall = 3,     // L + 2 not below the memory size, and below 512
  kTransferNoFit512 = 4,       // 512 <= L + 2 < 2048
  kTransferNoFit2048 = 5,      // L + 2 >= 2048
  kTransferBadFrequencies = 7, // the frequencies cannot be coded for the device
};

// Message numbers of the transfers.
enum TransferMessage : int {
  kMsgLookingForDevice = 100,
  kMsgReading = 101,
  kMsgWriting = 102,
  kMsgProgressStart = 104,
  kMsgImageRead = 133,
  kMsgImageWritten = 134,
  kMsgPressSpaceOrEsc = 140,  // also the base of the failure messages: 140 + result
  kMsgDeviceLabel = 148,
  kMsgVersionLabel = 149,
  kMsgIdentEnd = 150,
  // A port that cannot be used: 113, the port and its device, then why.
  kMsgPortUnusable = 113,
#ifdef _WIN32
  // Windows names its ports (COM3), not device paths.
  kMsgPortNotFound = 137,
  kMsgPortNotSerial = 138,
#else
  kMsgPortNotFound = 114,
  kMsgPortNotSerial = 117,
#endif
  kMsgPortNoPermission = 115,  // followed by the group that owns the device
  kMsgPortInUse = 116,
  kMsgPortRateOff = 129,       // followed by the rate the driver set, then kMsgPortRateOffEnd
  kMsgPortRateOffEnd = 136,
  kMsgPortOtherReason = 103,   // followed by the host's reason
};
constexpr int kHelpWorking = 85;
constexpr int kHelpPressKey = 86;

constexpr int kVersionTextLimit = 25;
// The check word goes low byte first into memories above this size.
constexpr int kLowFirstAbove = 2000;

// Why a transfer ended with result 1: the link error and the frame it came
// on, or, with no link error, the control action that did not report done
// in its polls.
struct TransferFailure {
  LinkError error = kLinkOk;
  LastFrame frame;
  uint8_t action = 0;
  int block = -1;  // the block being moved; -1 before the blocks
};

struct TransferState {
  int16_t result = kTransferOk;
  uint16_t memorySize = 0;
  std::string versionText;  // "2.31A"
  std::string identText;    // the device's identification text
  TransferFailure failure;  // set with result 1
  int block = -1;           // the block being moved
  int blocksWritten = -1;   // a write's blocks the device took; -1 before the first was sent
  pc::SerialPortState port; // the port's host device after the last OpenPort
};

extern TransferState transfer;

// What the shell adds to a transfer. A null entry does nothing.
struct TransferHooks {
  // Each progress step, as the notice window shows it.
  void (*progress)(int percent) = nullptr;
  // An image read whole, before anything can change it: the shell keeps a
  // backup. The text returned (empty for none) goes into the result.
  std::string (*imageRead)() = nullptr;
};

extern TransferHooks transferHooks;

void ReadFromDevice();  // F6
void WriteToDevice();   // F5

// A write after the identification, without the result message: the
// frequencies packed for the device, the fit checked, the blocks written.
void WriteAfterIdentify();

// What went wrong in a transfer that ended with result 1, in words: the
// frame and the link error, or the action not done in time.
std::string TransferFailureText();

// The steps, for the two above and for tests.
bool Identify();
void IdentifyAndShow();
void ControlAction(uint8_t value, int polls);
int BlockCount();
// block x (100 / blocks), rounded once to the nearest whole percent.
int ProgressPercent(int block, int blocks);
void ShowProgress(int percent);
void ShowResult(int message);
// The result of a transfer that did not go through: its failure message,
// or for a port that cannot be used, which port, its device and why.
void ShowFailure();
// "The serial port cannot be used: COM1=/dev/ttyS0" and why, from the
// message file: the reason and the group to join as the pc layer found them.
std::string PortProblemText(int port, const pc::SerialPortState& state);
void ReadBlocks();
void WriteBlocks();

// The version text of the identity registers: "2.31A" for major 2,
// minor 31, revision 1.
std::string VersionText(int major, int minor, int revision);
// Whether a device of this version codes frequencies the newer way.
bool FirmwareFlagOf(int major, int minor, int revision);

// The shell clears the result before every command.
void ClearTransferResult();

}  // namespace kaltune
