// devsim: the radio programming device kaltune talks to, on a
// pseudo-terminal or a real serial line.
//
// The device is a set of register spaces addressed by frames:
//   header   bit 7 read, bit 6 several registers, bits 0-5 the space
//   address  2 bytes, most significant first
//   count    1 byte when several (0 = 256)
//   data     count bytes (writes only)
// and answers every frame with one acknowledge byte, (header AND C0h) XOR
// C0h, or a refusal (top bits as the acknowledge, low six bits a code);
// a read's acknowledge is followed by its data.
//
// Spaces: 0 identity (3 major, 4 minor, 5 revision, 6 text length, 7..
// the identification text); 1 access (six bytes that must match the
// access sequence before the memory can be moved); 2 control (0 control and
// status, 1 block number, 2..33 block buffer).
//
// A pseudo-terminal cannot carry a break, so an idle gap of kResyncGapMs
// drops a partly received frame: that is where the program's
// resynchronisation lands.
#include <signal.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "radioprog_version.h"
#include "tools/common/sim_line.h"

namespace {

constexpr int kResyncGapMs = 30;
constexpr size_t kBlockBytes = 32;
constexpr uint8_t kReadBit = 0x80;
constexpr uint8_t kSeveralBit = 0x40;
constexpr uint8_t kSpaceMask = 0x3F;

enum Space : uint8_t { kIdentity = 0, kAccess = 1, kControl = 2 };
enum ControlRegister : uint16_t { kCtlStatus = 0, kCtlBlock = 1, kCtlBuffer = 2 };
enum Action : uint8_t {
  kEndWrite = 0x00, kReportSize = 0x04, kEndRead = 0x05, kReadBlock = 0x40, kWriteBlock = 0x60,
};
constexpr uint8_t kStatusDone = 0x80;
constexpr uint8_t kRefuseNoAccess = 3;

// The access sequence the device expects (the same setting kaltune sends).
const uint8_t kDefaultAccess[6] = {0x5A, 0xA5, 0x3C, 0xC3, 0x96, 0x69};

struct DeviceOptions {
  std::string linkPath, devicePath, memoryPath;
  unsigned memoryBytes = 2048;
  int major = 2, minor = 31, revision = 1;
  std::string ident = "RADIO PROGRAMMING DEVICE";
  uint8_t access[6];
  bool pace = false;
  unsigned actionMs = 0;
  bool silent = false, wrongAck = false, neverDone = false;
  int refuse = 0;         // refusal code for every frame, 0 = none
  long dropByte = -1;     // the n-th data byte sent (from 0) is never sent
};

static struct {
  DeviceOptions options;
  SimLine line;
  std::vector<uint8_t> memory;
  uint8_t access[6] = {};
  uint8_t block = 0;
  uint8_t buffer[kBlockBytes] = {};
  uint8_t status = 0;  // the action's result bits; the done bit is computed
  uint64_t actionDoneMicros = 0;
  std::vector<uint8_t> frame;
  uint64_t lastByteMicros = 0;
  long dataBytesSent = 0;
  unsigned frames = 0;
} device;

volatile sig_atomic_t stopRequested = 0;
void OnStop(int) { stopRequested = 1; }

void Usage(FILE* out) {
  fprintf(out,
          "usage: devsim (--link PATH | --device PATH) [--memory FILE] [--size 128|512|2048]\n"
          "              [--version MAJOR.MINOR[LETTER]] [--ident TEXT] [--access HEX12] [--pace]\n"
          "              [--action-ms N] [--silent] [--wrong-ack] [--refuse CODE] [--drop-byte N]\n"
          "              [--never-done]\n");
}

bool ParseHex(const std::string& text, uint8_t* out, size_t count) {
  if (text.size() != count * 2) return false;
  for (size_t i = 0; i < count; ++i) {
    char pair[3] = {text[2 * i], text[2 * i + 1], 0};
    char* end = nullptr;
    out[i] = static_cast<uint8_t>(strtoul(pair, &end, 16));
    if (*end) return false;
  }
  return true;
}

bool ParseVersion(const std::string& text, DeviceOptions* o) {
  int major = 0, minor = 0;
  char letter = 0;
  int n = sscanf(text.c_str(), "%d.%d%c", &major, &minor, &letter);
  if (n < 2) return false;
  o->major = major;
  o->minor = minor;
  o->revision = n == 3 && letter >= 'A' && letter <= 'Z' ? letter - 'A' + 1 : 0;
  return true;
}

bool ParseOptions(int argc, char** argv, DeviceOptions* o) {
  memcpy(o->access, kDefaultAccess, sizeof o->access);
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string v;
    auto value = [&]() {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    if (arg == "--link") { if (!value()) return false; o->linkPath = v; }
    else if (arg == "--device") { if (!value()) return false; o->devicePath = v; }
    else if (arg == "--memory") { if (!value()) return false; o->memoryPath = v; }
    else if (arg == "--size") {
      if (!value()) return false;
      o->memoryBytes = static_cast<unsigned>(atoi(v.c_str()));
      if (o->memoryBytes != 128 && o->memoryBytes != 512 && o->memoryBytes != 2048) return false;
    }
    else if (arg == "--version") { if (!value() || !ParseVersion(v, o)) return false; }
    else if (arg == "--ident") { if (!value()) return false; o->ident = v.substr(0, 255); }
    else if (arg == "--access") { if (!value() || !ParseHex(v, o->access, 6)) return false; }
    else if (arg == "--pace") o->pace = true;
    else if (arg == "--action-ms") { if (!value()) return false; o->actionMs = static_cast<unsigned>(atoi(v.c_str())); }
    else if (arg == "--silent") o->silent = true;
    else if (arg == "--wrong-ack") o->wrongAck = true;
    else if (arg == "--never-done") o->neverDone = true;
    else if (arg == "--refuse") { if (!value()) return false; o->refuse = atoi(v.c_str()) & kSpaceMask; }
    else if (arg == "--drop-byte") { if (!value()) return false; o->dropByte = atol(v.c_str()); }
    else return false;
  }
  return o->linkPath.empty() != o->devicePath.empty();
}

constexpr LineFormat kDeviceLine{7200, 8, false, 1};

unsigned PaceMicros() { return device.options.pace ? CharacterMicros(ReadLineFormat(device.line, kDeviceLine)) : 0; }

void LoadMemory() {
  device.memory.assign(device.options.memoryBytes, 0xFF);
  if (device.options.memoryPath.empty()) return;
  FILE* file = fopen(device.options.memoryPath.c_str(), "rb");
  if (!file) return;
  size_t got = fread(device.memory.data(), 1, device.memory.size(), file);
  (void)got;
  fclose(file);
}

void SaveMemory() {
  if (device.options.memoryPath.empty()) return;
  if (!SaveFileAtomically(device.options.memoryPath, device.memory.data(), device.memory.size()))
    fprintf(stderr, "devsim: cannot write %s\n", device.options.memoryPath.c_str());
}

bool AccessOpen() { return memcmp(device.access, device.options.access, sizeof device.access) == 0; }

uint8_t SizeCode() {
  switch (device.options.memoryBytes) {
    case 128: return 0;
    case 512: return 1;
    default: return 2;
  }
}

void StartAction(uint8_t value) {
  size_t at = static_cast<size_t>(device.block) * kBlockBytes;
  switch (value) {
    case kReportSize:
      device.status = SizeCode();
      break;
    case kReadBlock:
      for (size_t i = 0; i < kBlockBytes; ++i)
        device.buffer[i] = at + i < device.memory.size() ? device.memory[at + i] : 0xFF;
      device.status = 0;
      break;
    case kWriteBlock:
      for (size_t i = 0; i < kBlockBytes && at + i < device.memory.size(); ++i) device.memory[at + i] = device.buffer[i];
      SaveMemory();
      device.status = 0;
      break;
    default:
      device.status = 0;
      break;
  }
  device.actionDoneMicros = MonotonicMicros() + device.options.actionMs * 1000ull;
}

uint8_t StatusByte() {
  bool done = !device.options.neverDone && MonotonicMicros() >= device.actionDoneMicros;
  return static_cast<uint8_t>((done ? kStatusDone : 0) | device.status);
}

// A register read; false when the register does not exist.
bool ReadRegister(uint8_t space, uint16_t address, uint8_t* value) {
  const DeviceOptions& o = device.options;
  switch (space) {
    case kIdentity:
      if (address == 3) *value = static_cast<uint8_t>(o.major);
      else if (address == 4) *value = static_cast<uint8_t>(o.minor);
      else if (address == 5) *value = static_cast<uint8_t>(o.revision);
      else if (address == 6) *value = static_cast<uint8_t>(o.ident.size());
      else if (address < 3) *value = 0;
      else if (address - 7u < o.ident.size()) *value = static_cast<uint8_t>(o.ident[address - 7]);
      else return false;
      return true;
    case kAccess:
      if (address >= 6) return false;
      *value = device.access[address];
      return true;
    case kControl:
      if (address == kCtlStatus) *value = StatusByte();
      else if (address == kCtlStatus + 1) *value = 0;
      else if (address == kCtlBlock) *value = device.block;
      else if (address >= kCtlBuffer && address < kCtlBuffer + kBlockBytes) *value = device.buffer[address - kCtlBuffer];
      else return false;
      return true;
    default:
      return false;
  }
}

// Status reads two bytes from address 0: byte 0 status, byte 1 zero. The
// block number lives at address 1 for writes, so a two-byte read from 0
// is the status pair.
bool ReadSpan(uint8_t space, uint16_t address, unsigned count, std::vector<uint8_t>* out) {
  for (unsigned i = 0; i < count; ++i) {
    uint8_t value = 0;
    if (space == kControl && address == kCtlStatus && i == 1) {
      value = 0;
    } else if (!ReadRegister(space, static_cast<uint16_t>(address + i), &value)) {
      return false;
    }
    out->push_back(value);
  }
  return true;
}

uint8_t WriteRegister(uint8_t space, uint16_t address, uint8_t value) {
  switch (space) {
    case kAccess:
      if (address >= 6) return 1;
      device.access[address] = value;
      return 0;
    case kControl:
      if (address == kCtlStatus) {
        bool memoryAction = value == kReadBlock || value == kWriteBlock;
        if (memoryAction && !AccessOpen()) return kRefuseNoAccess;
        StartAction(value);
        return 0;
      }
      if (address == kCtlBlock) {
        device.block = value;
        return 0;
      }
      if (address >= kCtlBuffer && address < kCtlBuffer + kBlockBytes) {
        device.buffer[address - kCtlBuffer] = value;
        return 0;
      }
      return 1;
    default:
      return 1;  // identity is read only
  }
}

void Send(const std::vector<uint8_t>& bytes, bool data) {
  if (device.options.silent) return;
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) {
    if (data && device.dataBytesSent++ == device.options.dropByte) continue;
    out.push_back(b);
  }
  WriteLine(device.line, out.data(), out.size(), PaceMicros());
}

uint8_t Acknowledge(uint8_t header, uint8_t code) {
  uint8_t ack = static_cast<uint8_t>(((header & 0xC0) ^ 0xC0) | (code & kSpaceMask));
  if (device.options.wrongAck && code == 0) ack ^= 0x15;
  return ack;
}

void HandleFrame(const std::vector<uint8_t>& f, unsigned count) {
  ++device.frames;
  uint8_t header = f[0];
  uint8_t space = header & kSpaceMask;
  uint16_t address = static_cast<uint16_t>(f[1] << 8 | f[2]);
  bool read = header & kReadBit;
  uint8_t code = static_cast<uint8_t>(device.options.refuse);
  std::vector<uint8_t> data;
  if (code == 0) {
    if (read) {
      if (!ReadSpan(space, address, count, &data)) code = 1;
    } else {
      size_t start = f.size() - count;
      for (unsigned i = 0; i < count && code == 0; ++i)
        code = WriteRegister(space, static_cast<uint16_t>(address + i), f[start + i]);
    }
  }
  Send({Acknowledge(header, code)}, false);
  if (read && code == 0) Send(data, true);
  printf("frame %u: %s space %u address %u count %u -> %s\n", device.frames, read ? "read" : "write", space, address,
         count, device.options.silent ? "no answer (silent)" : code ? "refused" : "ack");
  fflush(stdout);
}

// Bytes a frame needs given what has arrived; 0 while unknown.
size_t FrameLength(const std::vector<uint8_t>& f, unsigned* count) {
  uint8_t header = f[0];
  bool several = header & kSeveralBit;
  size_t head = 3 + (several ? 1 : 0);
  if (f.size() < head) return 0;
  *count = several ? (f[3] == 0 ? 256u : f[3]) : 1u;
  return header & kReadBit ? head : head + *count;
}

void TakeByte(uint8_t byte) {
  uint64_t now = MonotonicMicros();
  if (!device.frame.empty() && now - device.lastByteMicros > kResyncGapMs * 1000ull) {
    printf("resync: dropped %zu bytes of an incomplete frame\n", device.frame.size());
    device.frame.clear();
  }
  device.lastByteMicros = now;
  device.frame.push_back(byte);
  unsigned count = 0;
  size_t need = FrameLength(device.frame, &count);
  if (need > 0 && device.frame.size() == need) {
    std::vector<uint8_t> frame;
    frame.swap(device.frame);
    HandleFrame(frame, count);
  }
}

}  // namespace

int main(int argc, char** argv) {
  // --version with a value is the device's firmware version; alone it asks
  // for devsim's own.
  if (argc == 2 && std::string(argv[1]) == "--help") {
    Usage(stdout);
    return 0;
  }
  if (argc == 2 && std::string(argv[1]) == "--version") {
    printf("devsim (radioprog) %s\n", RADIOPROG_VERSION);
    return 0;
  }
  if (!ParseOptions(argc, argv, &device.options)) {
    Usage(stderr);
    return 2;
  }
  LoadMemory();
  std::string error;
  bool opened = device.options.linkPath.empty()
                    ? OpenSerialDevice(&device.line, device.options.devicePath, kDeviceLine, &error)
                    : OpenPseudoTerminalLink(&device.line, device.options.linkPath, &error);
  if (!opened) {
    fprintf(stderr, "devsim: %s\n", error.c_str());
    return 1;
  }
  signal(SIGINT, OnStop);
  signal(SIGTERM, OnStop);
  signal(SIGHUP, OnStop);
  printf("devsim: %u-byte memory, serving on %s\n", device.options.memoryBytes,
         device.options.linkPath.empty() ? device.options.devicePath.c_str() : device.options.linkPath.c_str());
  fflush(stdout);
  uint8_t buffer[512];
  while (!stopRequested) {
    int n = ReadLine(device.line, buffer, sizeof buffer, 100);
    if (n < 0) {
      fprintf(stderr, "devsim: the line is gone\n");
      break;
    }
    for (int i = 0; i < n; ++i) TakeByte(buffer[i]);
  }
  CloseLine(&device.line);
  return 0;
}
