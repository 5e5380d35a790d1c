// The device's replies as the link and the transfers take them in. Input
// byte 0 bit 0 picks the transfer (0 F6 read, 1 F5 write), bit 1 COM2
// instead of COM1; the rest are the replies of a device on a
// pseudo-terminal: for every frame the program sends, the next byte is the
// acknowledge, and when it is the right one for that frame a read takes
// its data bytes from the input as well. A wrong acknowledge carries no
// data (the program resynchronises and asks again). When the input is used
// up the device refuses everything. The checks are what callers rely on:
//   - the version text, the identification text and the memory size stay
//     within their bounds;
//   - a read that reports success holds, in every block of the image, the
//     bytes the device sent for that block's buffer while the block number
//     register held that block;
//   - a read that does not go through leaves the image as it was.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <array>
#include <atomic>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>
#include <thread>
#include <vector>

#include "kaltune/config/config.h"
#include "kaltune/data/band_table.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/data/radio_image.h"
#include "kaltune/link/device_link.h"
#include "kaltune/link/device_registers.h"
#include "kaltune/link/serial_driver.h"
#include "kaltune/link/transfers.h"
#include "kaltune/messages/help_line.h"
#include "kaltune/messages/messages.h"
#include "kaltune/screen/keyboard.h"
#include "kaltune/screen/notice.h"
#include "kaltune/screen/windows.h"
#include "pc/fuzzing/fuzz_support.h"

using namespace kaltune;

namespace {

void Fail(const char* what) {
  fprintf(stderr, "device_reply_fuzz: %s\n", what);
  abort();
}

// The device end: a thread on the pseudo-terminal's master that reads
// whole frames and answers them from the input.
struct PlayedDevice {
  int master = -1;
  int slave = -1;  // held open, so the master never sees a hang-up
  std::string slavePath;
  std::mutex mutex;
  std::vector<uint8_t> replies;
  size_t next = 0;
  int blockRegister = -1;
  std::map<int, std::array<int, kBlockBytes>> served;  // block -> bytes (-1 not sent)
};

PlayedDevice device;

bool ReadExactly(uint8_t* out, size_t n) {
  size_t got = 0;
  while (got < n) {
    pollfd p{device.master, POLLIN, 0};
    if (poll(&p, 1, -1) <= 0) continue;
    ssize_t r = read(device.master, out + got, n - got);
    if (r <= 0) return false;
    got += static_cast<size_t>(r);
  }
  return true;
}

void Send(const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t w = write(device.master, bytes.data() + done, bytes.size() - done);
    if (w <= 0) return;
    done += static_cast<size_t>(w);
  }
}

void Answer(uint8_t header, uint16_t address, unsigned count, const uint8_t* data) {
  std::lock_guard<std::mutex> lock(device.mutex);
  uint8_t right = AcknowledgeOf(header);
  if (device.next >= device.replies.size()) {
    Send({static_cast<uint8_t>(right | 0x3F)});  // refused: code 63
    return;
  }
  uint8_t ack = device.replies[device.next++];
  std::vector<uint8_t> reply = {ack};
  uint8_t space = header & kFrameCommandMask;
  bool read = header & kFrameRead;
  if (ack == right && read) {
    for (unsigned i = 0; i < count; ++i) {
      uint8_t b = device.next < device.replies.size() ? device.replies[device.next++] : 0;
      reply.push_back(b);
      int reg = address + static_cast<int>(i);
      if (space == kSpaceControl && reg >= kCtlBlockBuffer && reg < kCtlBlockBuffer + kBlockBytes &&
          device.blockRegister >= 0) {
        auto it = device.served.find(device.blockRegister);
        if (it == device.served.end()) {
          std::array<int, kBlockBytes> unsent;
          unsent.fill(-1);
          it = device.served.emplace(device.blockRegister, unsent).first;
        }
        it->second[static_cast<size_t>(reg - kCtlBlockBuffer)] = b;
      }
    }
  }
  if (ack == right && !read && space == kSpaceControl && address == kCtlBlockNumber) device.blockRegister = data[0];
  Send(reply);
}

void Serve() {
  for (;;) {
    uint8_t head[4];
    if (!ReadExactly(head, 1)) return;
    if (!ReadExactly(head + 1, 1)) return;
    if (head[0] == 0x00 && head[1] == 0x00) continue;  // the two break characters of a resync
    if (!ReadExactly(head + 2, 1)) return;
    bool several = head[0] & kFrameSeveral;
    unsigned count = 1;
    if (several) {
      if (!ReadExactly(head + 3, 1)) return;
      count = head[3] ? head[3] : 256;
    }
    std::vector<uint8_t> data;
    if (!(head[0] & kFrameRead)) {
      data.resize(count);
      if (!ReadExactly(data.data(), count)) return;
    }
    Answer(head[0], static_cast<uint16_t>(head[1] << 8 | head[2]), count, data.data());
  }
}

void OpenDevice() {
  device.master = posix_openpt(O_RDWR | O_NOCTTY);
  if (device.master < 0 || grantpt(device.master) != 0 || unlockpt(device.master) != 0) Fail("no pseudo-terminal");
  device.slavePath = ptsname(device.master);
  device.slave = open(device.slavePath.c_str(), O_RDWR | O_NOCTTY);
  if (device.slave < 0) Fail("cannot open the slave");
  setenv("COM1", device.slavePath.c_str(), 1);
  setenv("COM2", device.slavePath.c_str(), 1);
  unsetenv("SERIAL_TRACE");
  std::thread(Serve).detach();
}

void StartUnits() {
  pc::fuzzing::StartFuzzMachine();
  InitWindows();
  InitHelpLine(videoSegment);
  int count = kMessageIndexSize;
  if (LoadMessages(KALTUNE_MSG_PATH, &count) != kMessagesLoaded) Fail("cannot read " KALTUNE_MSG_PATH);
  InitKeyboard();
  escPressed = false;
  CloseNotice();
  CreateWindow(12, 8, 50, 13, &noticeWindow, MessageText(kNoticeTitleMessage));
  config = ConfigState{};
  mode300 = false;
  imageState = ImageState{};
  imageState.layout = ImageLayout{28, 18, 14};
  bandTable = BandTable{};
  LoadBandTable();
  ResetBandState();
  NewImage();
  InitSerial();
  deviceLink = DeviceLinkState{};
  transfer = TransferState{};
}

void CheckBounds() {
  if (transfer.versionText.size() > static_cast<size_t>(kVersionTextLimit)) Fail("version text too long");
  if (transfer.identText.size() > 255) Fail("identification text too long");
  if (transfer.result == kTransferOk && transfer.memorySize != 128 && transfer.memorySize != 512 &&
      transfer.memorySize != 2048)
    Fail("a memory size no device has");
}

void CheckRead(const std::array<uint8_t, kImageBytes>& before) {
  if (transfer.result != kTransferOk) {
    if (imageState.image != before) Fail("a failed read changed the image");
    return;
  }
  std::lock_guard<std::mutex> lock(device.mutex);
  int blocks = BlockCount();
  for (int b = 0; b < blocks; ++b) {
    auto it = device.served.find(b);
    if (it == device.served.end()) Fail("a block was never sent");
    for (int i = 0; i < kBlockBytes; ++i)
      if (it->second[static_cast<size_t>(i)] != imageState.image[static_cast<size_t>(b * kBlockBytes + i)])
        Fail("a block of the image is not what the device sent for it");
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  pc::fuzzing::EnterFuzzDirectory();
  OpenDevice();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  StartUnits();
  {
    std::lock_guard<std::mutex> lock(device.mutex);
    device.replies.assign(data + 1, data + size);
    device.next = 0;
    device.blockRegister = -1;
    device.served.clear();
  }
  // Whatever an earlier input left on the line is gone before this one.
  tcflush(device.master, TCIOFLUSH);
  config.record[kCfgComPort] = (data[0] & 2) ? 1 : 0;
  auto before = imageState.image;
  if (data[0] & 1) {
    WriteToDevice();
  } else {
    ReadFromDevice();
    CheckRead(before);
  }
  CheckBounds();
  CloseSerial();
  CloseMessages();
  pc::fuzzing::StopFuzzMachine();
  return 0;
}
