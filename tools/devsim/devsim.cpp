// devsim: the radio programming device kaltune talks to, on a
// pseudo-terminal or a real serial line (on Windows a COM port).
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
// Spaces and control values are kaltune's own (kaltune/link/
// device_registers.h). A block action starts when its control value is
// written and takes effect when a status read reports it done: a program
// that does not wait for done reads a stale buffer or leaves the memory
// unwritten, and that shows. The memory actions are refused (code 3)
// until the access registers hold the access sequence.
//
// Resynchronisation: a pseudo-terminal cannot carry a break, so an idle
// gap of kResyncGapMs drops a partly received frame; on a real device a
// break (seen through the driver's break marks) does the same. Windows
// marks no breaks, so there the idle gap does it on a COM port too:
// kaltune is quiet for 50 ms before its break and after it.
//
// Pacing (--pace, pseudo-terminals only): each byte takes its character
// time at the line rate the program set, in both directions. A received
// frame counts as complete only when its last byte would have arrived on
// a real line, so a timing against devsim includes the program's own
// wire time.
#ifdef __linux__
#include <sys/prctl.h>
#endif

#include <algorithm>
#include <array>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "kaltune/link/device_registers.h"
#include "radioprog_version.h"
#include "tools/common/sim_line.h"

namespace {

using kaltune::kBlockBytes;

constexpr int kResyncGapMs = 30;
constexpr uint8_t kReadBit = 0x80;
constexpr uint8_t kSeveralBit = 0x40;
constexpr uint8_t kSpaceMask = 0x3F;
constexpr uint8_t kWrongAckBits = 0x15;  // what a confused device sends instead

enum RefusalCode : uint8_t {
  kRefuseNoRegister = 1,  // no such register, or it cannot be written
  kRefuseNoAccess = 3,    // a memory action before the access sequence
};

struct DeviceOptions {
  std::string linkPath, devicePath, memoryPath;
  unsigned memoryBytes = 2048;
  int major = 2, minor = 31, revision = 1;
  std::string ident = "RADIO PROGRAMMING DEVICE";
  std::array<uint8_t, 6> access = kaltune::kAccessSequence;
  bool pace = false;
  unsigned actionMs = 0;
  unsigned holdMs = 0;  // as a USB adapter's latency timer
  unsigned busyPolls = 0;  // status reads that report busy before done
  bool silent = false, wrongAck = false, neverDone = false;
  int refuse = 0;          // refusal code, 0 = none
  unsigned refuseAfter = 0;  // frames answered normally before refusals start
  std::set<long long> dropBytes;  // data bytes (counted from 0) that are lost
};

struct PendingAction {
  bool active = false;
  uint8_t value = 0;
  uint8_t block = 0;
  unsigned busyPollsLeft = 0;
  uint64_t doneMicros = 0;
};

static struct {
  DeviceOptions options;
  SimLine line;
  std::vector<uint8_t> memory;
  uint8_t access[6] = {};
  uint8_t block = 0;
  uint8_t buffer[kBlockBytes] = {};
  uint8_t status = kaltune::kStatusDone;  // an idle device reports done
  PendingAction action;
  std::vector<uint8_t> frame;
  uint64_t lastWireMicros = 0;  // when the last received byte was (or would be) complete
  int markState = 0;            // real device: 0 plain, 1 after FFh, 2 after FFh 00h
  long long dataBytesSent = 0;
  unsigned frames = 0;
} device;

// The clock the device keeps its times on, and how it waits for one: the
// line's monotonic clock, or a fuzz target's own, so what it does with a
// frame does not depend on how long the machine has been up.
static struct {
  uint64_t (*now)() = MonotonicMicros;
  void (*sleepUntil)(uint64_t micros) = nullptr;  // null: really sleep
} deviceClock;

uint64_t DeviceMicros() { return deviceClock.now(); }

void SleepUntil(uint64_t micros) {
  if (deviceClock.sleepUntil) {
    deviceClock.sleepUntil(micros);
    return;
  }
  uint64_t now = DeviceMicros();
  if (micros > now) SleepMicros(micros - now);
}


void Usage(FILE* out) {
  fprintf(out,
          "usage: devsim %s [--memory FILE] [--size 128|512|2048]\n"
          "              [--version MAJOR.MINOR[LETTER]] [--ident TEXT] [--access HEX12]\n"
          "              [--busy-polls N] [--action-ms N] [--pace] [--hold-ms N]\n"
          "              [--silent] [--wrong-ack] [--refuse CODE] [--refuse-after FRAMES]\n"
          "              [--drop-byte N[,N...]] [--never-done]\n"
          "%s",
          LineOptionsSynopsis().c_str(), LineOptionsHelp("7200 baud 8-N-1").c_str());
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

// "2.31A": major 2, minor 31, revision 1 (A); the letter is optional.
bool ParseVersion(const std::string& text, DeviceOptions* o) {
  int major = 0, minor = 0, used = 0;
  if (sscanf(text.c_str(), "%d.%d%n", &major, &minor, &used) != 2) return false;
  if (major < 0 || major > 255 || minor < 0 || minor > 99) return false;
  std::string rest = text.substr(static_cast<size_t>(used));
  if (rest.size() > 1 || (rest.size() == 1 && (rest[0] < 'A' || rest[0] > 'Z'))) return false;
  o->major = major;
  o->minor = minor;
  o->revision = rest.empty() ? 0 : rest[0] - 'A' + 1;
  return true;
}

bool ParseDropBytes(const std::string& text, std::set<long long>* out) {
  size_t at = 0;
  while (at <= text.size()) {
    size_t comma = text.find(',', at);
    std::string item = text.substr(at, comma == std::string::npos ? std::string::npos : comma - at);
    long long n = 0;
    if (!ParseNumber(item, 0, 1LL << 40, &n)) return false;
    out->insert(n);
    if (comma == std::string::npos) break;
    at = comma + 1;
  }
  return true;
}

bool ParseOptions(int argc, char** argv, DeviceOptions* o) {
  for (int i = 1; i < argc; ++i) {
    std::string arg = argv[i];
    std::string v;
    long long n = 0;
    auto value = [&]() {
      if (i + 1 >= argc) return false;
      v = argv[++i];
      return true;
    };
    if (arg == "--link") { if (!PseudoTerminalsOffered() || !value()) return false; o->linkPath = v; }
    else if (arg == "--device") { if (!value()) return false; o->devicePath = v; }
    else if (arg == "--memory") { if (!value()) return false; o->memoryPath = v; }
    else if (arg == "--size") {
      if (!value() || !ParseNumber(v, 0, 4096, &n) || (n != 128 && n != 512 && n != 2048)) return false;
      o->memoryBytes = static_cast<unsigned>(n);
    }
    else if (arg == "--version") { if (!value() || !ParseVersion(v, o)) return false; }
    else if (arg == "--ident") { if (!value()) return false; o->ident = v.substr(0, 255); }
    else if (arg == "--access") { if (!value() || !ParseHex(v, o->access.data(), 6)) return false; }
    else if (arg == "--pace") o->pace = true;
    else if (arg == "--hold-ms") {
      if (!value() || !ParseNumber(v, 0, 10000, &n)) return false;
      o->holdMs = static_cast<unsigned>(n);
    }
    else if (arg == "--action-ms") {
      if (!value() || !ParseNumber(v, 0, 600000, &n)) return false;
      o->actionMs = static_cast<unsigned>(n);
    }
    else if (arg == "--busy-polls") {
      if (!value() || !ParseNumber(v, 0, 100000, &n)) return false;
      o->busyPolls = static_cast<unsigned>(n);
    }
    else if (arg == "--silent") o->silent = true;
    else if (arg == "--wrong-ack") o->wrongAck = true;
    else if (arg == "--never-done") o->neverDone = true;
    else if (arg == "--refuse") {
      if (!value() || !ParseNumber(v, 1, 63, &n)) return false;
      o->refuse = static_cast<int>(n);
    }
    else if (arg == "--refuse-after") {
      if (!value() || !ParseNumber(v, 0, 1LL << 30, &n)) return false;
      o->refuseAfter = static_cast<unsigned>(n);
    }
    else if (arg == "--drop-byte") { if (!value() || !ParseDropBytes(v, &o->dropBytes)) return false; }
    else return false;
  }
  return o->linkPath.empty() != o->devicePath.empty();
}

constexpr LineFormat kDeviceLine{7200, 8, false, 1};

unsigned PaceMicros() {
  if (!device.options.pace || !device.line.pseudoTerminal) return 0;
  return CharacterMicros(ReadLineFormat(device.line, kDeviceLine));
}

void SaveMemory() {
  if (device.options.memoryPath.empty()) return;
  if (!SaveFileAtomically(device.options.memoryPath, device.memory.data(), device.memory.size()))
    fprintf(stderr, "devsim: cannot write %s\n", device.options.memoryPath.c_str());
}

// The memory file as it stands; a missing file is made, zero-filled.
void LoadMemory() {
  device.memory.assign(device.options.memoryBytes, 0x00);
  if (device.options.memoryPath.empty()) return;
  FILE* file = fopen(device.options.memoryPath.c_str(), "rb");
  if (!file) {
    SaveMemory();
    return;
  }
  size_t got = fread(device.memory.data(), 1, device.memory.size(), file);
  (void)got;  // a short file leaves the rest zero
  fclose(file);
}

bool AccessOpen() { return memcmp(device.access, device.options.access.data(), sizeof device.access) == 0; }

uint8_t SizeCode() {
  switch (device.options.memoryBytes) {
    case 128: return 0;
    case 512: return 1;
    default: return 2;
  }
}

void StartAction(uint8_t value) {
  PendingAction& a = device.action;
  a.active = true;
  a.value = value;
  a.block = device.block;
  a.busyPollsLeft = device.options.busyPolls;
  a.doneMicros = DeviceMicros() + device.options.actionMs * 1000ull;
  device.status = 0;
}

// The action's effect, at the moment it reports done.
void CompleteAction() {
  PendingAction& a = device.action;
  uint64_t start = DeviceMicros();
  size_t at = static_cast<size_t>(a.block) * kBlockBytes;
  uint8_t result = 0;
  switch (a.value) {
    case kaltune::kActionReportSize:
      result = SizeCode();
      break;
    case kaltune::kActionReadBlock:
      for (size_t i = 0; i < kBlockBytes; ++i)
        device.buffer[i] = at + i < device.memory.size() ? device.memory[at + i] : 0x00;
      break;
    case kaltune::kActionWriteBlock:
      for (size_t i = 0; i < kBlockBytes && at + i < device.memory.size(); ++i) device.memory[at + i] = device.buffer[i];
      SaveMemory();
      break;
    default:
      break;
  }
  // The time the action itself took (a memory write is saved to the file
  // before done is reported), so a timing can tell it from the line's.
  printf("action %02Xh block %u done, took %llu us\n", a.value, a.block,
         static_cast<unsigned long long>(DeviceMicros() - start));
  a.active = false;
  device.status = static_cast<uint8_t>(kaltune::kStatusDone | result);
}

uint8_t StatusByte() {
  PendingAction& a = device.action;
  if (a.active && !device.options.neverDone) {
    if (a.busyPollsLeft > 0) --a.busyPollsLeft;
    else if (DeviceMicros() >= a.doneMicros) CompleteAction();
  }
  return device.status;
}

// One register read; false when the register does not exist. A read of
// control address 0 is the status pair: the status byte, then 0.
bool ReadRegister(uint8_t space, uint16_t address, unsigned indexInRead, uint16_t firstAddress, uint8_t* value) {
  const DeviceOptions& o = device.options;
  switch (space) {
    case kaltune::kSpaceIdentity:
      if (address == kaltune::kIdMajor) *value = static_cast<uint8_t>(o.major);
      else if (address == kaltune::kIdMinor) *value = static_cast<uint8_t>(o.minor);
      else if (address == kaltune::kIdRevision) *value = static_cast<uint8_t>(o.revision);
      else if (address == kaltune::kIdTextLength) *value = static_cast<uint8_t>(o.ident.size());
      else if (address < kaltune::kIdMajor) *value = 0;
      else if (static_cast<size_t>(address - kaltune::kIdText) < o.ident.size()) *value = static_cast<uint8_t>(o.ident[address - kaltune::kIdText]);
      else return false;
      return true;
    case kaltune::kSpaceAccess:
      if (address >= 6) return false;
      *value = device.access[address];
      return true;
    case kaltune::kSpaceControl:
      if (firstAddress == kaltune::kCtlStatus && indexInRead < kaltune::kStatusBytes) {
        *value = indexInRead == 0 ? StatusByte() : 0;
      } else if (address == kaltune::kCtlBlockNumber) {
        *value = device.block;
      } else if (address >= kaltune::kCtlBlockBuffer && address < kaltune::kCtlBlockBuffer + kBlockBytes) {
        *value = device.buffer[address - kaltune::kCtlBlockBuffer];
      } else {
        return false;
      }
      return true;
    default:
      return false;
  }
}

bool ReadSpan(uint8_t space, uint16_t address, unsigned count, std::vector<uint8_t>* out) {
  for (unsigned i = 0; i < count; ++i) {
    uint8_t value = 0;
    if (!ReadRegister(space, static_cast<uint16_t>(address + i), i, address, &value)) return false;
    out->push_back(value);
  }
  return true;
}

uint8_t WriteRegister(uint8_t space, uint16_t address, uint8_t value) {
  switch (space) {
    case kaltune::kSpaceAccess:
      if (address >= 6) return kRefuseNoRegister;
      device.access[address] = value;
      return 0;
    case kaltune::kSpaceControl:
      if (address == kaltune::kCtlStatus) {
        bool memoryAction = value == kaltune::kActionReadBlock || value == kaltune::kActionWriteBlock;
        if (memoryAction && !AccessOpen()) return kRefuseNoAccess;
        StartAction(value);
        return 0;
      }
      if (address == kaltune::kCtlBlockNumber) {
        device.block = value;
        return 0;
      }
      if (address >= kaltune::kCtlBlockBuffer && address < kaltune::kCtlBlockBuffer + kBlockBytes) {
        device.buffer[address - kaltune::kCtlBlockBuffer] = value;
        return 0;
      }
      return kRefuseNoRegister;
    default:
      return kRefuseNoRegister;  // identity is read only
  }
}

// Sends the bytes of a reply. A data byte chosen by --drop-byte is lost on
// the line, and the reply ends with it, as when the device's transmitter
// gives up: the program has to ask again from that byte on.
void Send(const std::vector<uint8_t>& bytes, bool data) {
  if (device.options.silent) return;
  std::vector<uint8_t> out;
  for (uint8_t b : bytes) {
    if (data && device.options.dropBytes.count(device.dataBytesSent++)) {
      printf("data byte %lld dropped; the reply ends there\n", device.dataBytesSent - 1);
      break;
    }
    out.push_back(b);
  }
  WriteLine(device.line, out.data(), out.size(), PaceMicros());
}

uint8_t Acknowledge(uint8_t header, uint8_t code) {
  uint8_t ack = static_cast<uint8_t>(((header & 0xC0) ^ 0xC0) | (code & kSpaceMask));
  if (device.options.wrongAck && code == 0) ack ^= kWrongAckBits;
  return ack;
}

void HandleFrame(const std::vector<uint8_t>& f, unsigned count) {
  ++device.frames;
  uint8_t header = f[0];
  uint8_t space = header & kSpaceMask;
  uint16_t address = static_cast<uint16_t>(f[1] << 8 | f[2]);
  bool read = header & kReadBit;
  uint8_t code = device.frames > device.options.refuseAfter ? static_cast<uint8_t>(device.options.refuse) : 0;
  std::vector<uint8_t> data;
  if (code == 0) {
    if (read) {
      if (!ReadSpan(space, address, count, &data)) code = kRefuseNoRegister;
    } else {
      size_t start = f.size() - count;
      for (unsigned i = 0; i < count && code == 0; ++i)
        code = WriteRegister(space, static_cast<uint16_t>(address + i), f[start + i]);
    }
  }
  uint8_t ack = Acknowledge(header, code);
  printf("frame %u: %s space %u address %u count %u -> %s %02X\n", device.frames, read ? "read" : "write", space,
         address, count, device.options.silent ? "no answer (silent)" : code ? "refused" : "ack", ack);
  fflush(stdout);
  Send({ack}, false);
  if (read && code == 0) Send(data, true);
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

void DropPartFrame(const char* why) {
  if (device.frame.empty()) return;
  printf("resync (%s): dropped %zu bytes of an incomplete frame\n", why, device.frame.size());
  fflush(stdout);
  device.frame.clear();
}

// One byte of a frame, complete on the line at wireMicros.
void TakeByte(uint8_t byte, uint64_t wireMicros) {
  device.frame.push_back(byte);
  unsigned count = 0;
  size_t need = FrameLength(device.frame, &count);
  if (need > 0 && device.frame.size() == need) {
    std::vector<uint8_t> frame;
    frame.swap(device.frame);
    SleepUntil(wireMicros);
    HandleFrame(frame, count);
    device.lastWireMicros = std::max(device.lastWireMicros, DeviceMicros());
  }
}

// Bytes from a line without break marks, all read at arrivalMicros.
void TakeByIdleGap(const uint8_t* bytes, int n, uint64_t arrivalMicros) {
  unsigned pace = PaceMicros();
  for (int i = 0; i < n; ++i) {
    if (arrivalMicros > device.lastWireMicros + kResyncGapMs * 1000ull) DropPartFrame("idle line");
    uint64_t wire = pace ? std::max(arrivalMicros, device.lastWireMicros) + pace : arrivalMicros;
    device.lastWireMicros = wire;
    TakeByte(bytes[i], wire);
  }
}

// Bytes from a real device read with break marks: FFh FFh is a data FFh,
// FFh 00h 00h a break, FFh 00h x a byte with a framing or parity error.
void TakeWithBreakMarks(const uint8_t* bytes, int n, uint64_t arrivalMicros) {
  for (int i = 0; i < n; ++i) {
    uint8_t b = bytes[i];
    switch (device.markState) {
      case 0:
        if (b == 0xFF) device.markState = 1;
        else TakeByte(b, arrivalMicros);
        break;
      case 1:
        device.markState = b == 0x00 ? 2 : 0;
        if (b != 0x00) TakeByte(b, arrivalMicros);
        break;
      default:
        device.markState = 0;
        DropPartFrame(b == 0x00 ? "break" : "line error");
        break;
    }
  }
  device.lastWireMicros = arrivalMicros;
}

}  // namespace

// The fuzz target compiles this file without main and feeds the frame
// handling directly.
#ifndef DEVSIM_NO_MAIN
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
                    ? OpenSerialDevice(&device.line, device.options.devicePath, kDeviceLine, &error) &&
                          MarkBreaks(&device.line, &error)
                    : OpenPseudoTerminalLink(&device.line, device.options.linkPath, &error);
  if (!opened) {
    fprintf(stderr, "devsim: %s\n", error.c_str());
    return 1;
  }
  device.line.holdMicros = device.options.holdMs * 1000;
  CatchStopSignals();
#ifdef __linux__
  // Paced bytes are timed by sleeps; the kernel's default slack of 50 us a
  // sleep would add up to a noticeable share of each character time.
  if (device.options.pace) prctl(PR_SET_TIMERSLACK, 1000UL, 0, 0, 0);
#endif
  printf("devsim: %u-byte memory, version %d.%02d%s, serving on %s\n", device.options.memoryBytes,
         device.options.major, device.options.minor,
         device.options.revision ? std::string(1, static_cast<char>('A' + device.options.revision - 1)).c_str() : "",
         device.options.linkPath.empty() ? device.options.devicePath.c_str() : device.options.linkPath.c_str());
  fflush(stdout);
  uint8_t buffer[512];
  while (!StopRequested()) {
    int n = ReadLine(device.line, buffer, sizeof buffer, -1);
    if (n < 0) {
      fprintf(stderr, "devsim: the line is gone\n");
      break;
    }
    uint64_t now = DeviceMicros();
    if (device.line.breaksMarked) TakeWithBreakMarks(buffer, n, now);
    else TakeByIdleGap(buffer, n, now);
  }
  CloseLine(&device.line);
  return 0;
}
#endif
