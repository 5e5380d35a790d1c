// Host serial devices: termios2 (any baud rate through BOTHER), exclusive
// open, break, modem lines and the SERIAL_TRACE line monitor.
//
// <asm/termbits.h> and <termios.h> cannot be used together; this file uses
// only the former, so every termios call here is an ioctl.
#include "pc/host/serial_device.h"

#include <asm/termbits.h>
#include <errno.h>
#include <fcntl.h>
#include <grp.h>
#include <linux/serial.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>

#include "pc/host/serial_line_break.h"
#include "pc/host/serial_trace.h"

namespace pc::host {

static_assert(sizeof(termios2) <= sizeof(SerialDevice::savedTermios));

// A rate within this many per mille of the one asked still frames bytes
// right: a frame of 11 or 12 bits shifts by half a bit at about 4 %, and
// the far end's error counts too.
constexpr uint32_t kRateTolerancePerMille = 20;
// What an FTDI chip's latency timer is set to for short replies.
constexpr int kLowLatencyTimerMs = 1;

static struct {
  std::string sysfsRoot = "/sys";
  uint32_t (*rateFilter)(uint32_t) = nullptr;
} hostSerial;

void SetSerialSysfsRoot(const std::string& root) { hostSerial.sysfsRoot = root.empty() ? "/sys" : root; }
void SetSerialRateFilterForTests(uint32_t (*filter)(uint32_t)) { hostSerial.rateFilter = filter; }

bool RateCloseEnough(uint32_t asked, uint32_t got) {
  uint64_t diff = asked > got ? asked - got : got - asked;
  return diff * 1000 <= static_cast<uint64_t>(asked) * kRateTolerancePerMille;
}


// ---- open and close ---------------------------------------------------

static std::string OwningGroup(const std::string& path) {
  struct stat st {};
  if (stat(path.c_str(), &st) != 0) return "dialout";
  char buffer[1024];
  group entry{};
  group* found = nullptr;
  if (getgrgid_r(st.st_gid, &entry, buffer, sizeof buffer, &found) != 0 || !found) return "dialout";
  return found->gr_name;
}

std::string SerialDeviceGroup(const std::string& path) { return OwningGroup(path); }

std::string SerialErrorReason(int osError) { return strerror(osError); }

static SerialError OpenFailure(int osError, const std::string& path, const std::string& label,
                               std::string* error) {
  std::string reason = strerror(osError);
  switch (osError) {
    case ENOENT:
    case ENODEV:
    case ENXIO:
      *error = "Serial device " + path + " not found (" + reason + "). Give the device with --port or " + label +
               "=, for example /dev/ttyUSB0 (--list-ports lists them).";
      return SerialError::notFound;
    case EACCES:
    case EPERM:
    case EROFS:
      *error = "No permission to open serial device " + path + " (" + reason +
               "). The usual fix: make your user a member of the group that owns it (\"" +
               OwningGroup(path) + "\"), then log in again.";
      return SerialError::noPermission;
    case EBUSY:
      *error = "Serial device " + path + " is in use by another program (" + reason + ").";
      return SerialError::inUse;
    default:
      *error = "Cannot open serial device " + path + " (" + reason + ").";
      return SerialError::failed;
  }
}

// ---- low latency -----------------------------------------------------

// The device's latency_timer in sysfs, for the tty the path resolves to.
static std::string LatencyTimerPath(const std::string& path) {
  std::error_code ec;
  std::filesystem::path real = std::filesystem::canonical(path, ec);
  if (ec) return "";
  return hostSerial.sysfsRoot + "/class/tty/" + real.filename().string() + "/device/latency_timer";
}

static bool ReadNumberFile(const std::string& path, int* value) {
  FILE* file = fopen(path.c_str(), "re");
  if (!file) return false;
  bool ok = fscanf(file, "%d", value) == 1;
  fclose(file);
  return ok;
}

// 0 or the errno of the failure.
static int WriteNumberFile(const std::string& path, int value) {
  FILE* file = fopen(path.c_str(), "we");
  if (!file) return errno;
  int failed = fprintf(file, "%d\n", value) < 0 ? errno : 0;
  if (fclose(file) != 0 && !failed) failed = errno;
  return failed;
}

// Replies of a few bytes otherwise wait in a USB adapter: ask for them at
// once where the driver allows, and say what came of it.
static void AskLowLatency(SerialDevice* device, int fd, std::string* note) {
  serial_struct serial{};
  if (ioctl(fd, TIOCGSERIAL, &serial) != 0) {
    *note = std::string("no low-latency flag (") + strerror(errno) + ")";
  } else if (serial.flags & ASYNC_LOW_LATENCY) {
    *note = "low-latency flag already on";
  } else {
    serial.flags |= ASYNC_LOW_LATENCY;
    serial_struct check{};
    if (ioctl(fd, TIOCSSERIAL, &serial) == 0 && ioctl(fd, TIOCGSERIAL, &check) == 0 &&
        (check.flags & ASYNC_LOW_LATENCY)) {
      device->setLowLatencyFlag = true;
      *note = "low-latency flag set";
    } else {
      *note = std::string("low-latency flag refused (") + strerror(errno) + ")";
    }
  }
  // Some drivers take the flag and still hold replies by their timer, so
  // the timer is looked at either way.
  std::string timer = LatencyTimerPath(device->path);
  int before = 0;
  if (timer.empty() || !ReadNumberFile(timer, &before)) {
    *note += "; no latency_timer";
    return;
  }
  if (before <= kLowLatencyTimerMs) {
    *note += "; latency_timer " + std::to_string(before) + " ms";
    return;
  }
  if (int failed = WriteNumberFile(timer, kLowLatencyTimerMs)) {
    *note += "; latency_timer " + std::to_string(before) + " ms, not writable (" + strerror(failed) + ")";
    return;
  }
  device->latencyTimerPath = timer;
  device->savedLatencyTimer = before;
  *note += "; latency_timer " + std::to_string(before) + " -> " + std::to_string(kLowLatencyTimerMs) + " ms";
}

static void GiveLowLatencyBack(SerialDevice* device, std::string* note) {
  if (device->setLowLatencyFlag) {
    serial_struct serial{};
    if (!device->hungUp && ioctl(device->fd, TIOCGSERIAL, &serial) == 0) {
      serial.flags &= ~ASYNC_LOW_LATENCY;
      ioctl(device->fd, TIOCSSERIAL, &serial);
      *note += "; low-latency flag cleared";
    }
    device->setLowLatencyFlag = false;
  }
  if (!device->latencyTimerPath.empty()) {
    // The adapter may be gone with its sysfs entry: nothing to give back then.
    if (WriteNumberFile(device->latencyTimerPath, device->savedLatencyTimer) == 0)
      *note += "; latency_timer back to " + std::to_string(device->savedLatencyTimer) + " ms";
    device->latencyTimerPath.clear();
    device->savedLatencyTimer = -1;
  }
}

SerialError OpenSerialDevice(SerialDevice* device, const std::string& path, const std::string& label,
                             std::string* error, int* osError) {
  CloseSerialDevice(device);
  *device = SerialDevice{};
  device->path = path;
  device->label = label;
  *osError = 0;
  error->clear();

  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) {
    *osError = errno;
    return OpenFailure(*osError, path, label, error);
  }
  termios2 settings{};
  if (ioctl(fd, TCGETS2, &settings) != 0) {
    *osError = errno;
    close(fd);
    *error = path + " is not a serial device (" + strerror(*osError) + ").";
    return SerialError::notSerial;
  }
  // flock binds root too, where TIOCEXCL does not; TIOCEXCL keeps out
  // programs that do not lock.
  if (flock(fd, LOCK_EX | LOCK_NB) != 0) {
    *osError = errno;
    close(fd);
    if (*osError == EWOULDBLOCK) {
      *error = "Serial device " + path + " is in use by another program (it holds the lock: " +
               strerror(*osError) + ").";
      return SerialError::inUse;
    }
    return OpenFailure(*osError, path, label, error);
  }
  ioctl(fd, TIOCEXCL);

  memcpy(device->savedTermios, &settings, sizeof settings);
  device->haveSavedTermios = true;

  // Raw: no echo, no line editing, no character translation either way, no
  // flow control; a received break is not turned into a zero byte.
  settings.c_iflag = IGNBRK;
  settings.c_oflag = 0;
  settings.c_lflag = 0;
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CRTSCTS);
  settings.c_cflag |= CS8 | CREAD | CLOCAL;
  // VMIN 1 keeps "nothing there" apart from "other end gone" (EAGAIN vs 0).
  settings.c_cc[VMIN] = 1;
  settings.c_cc[VTIME] = 0;
  if (ioctl(fd, TCSETS2, &settings) != 0) {
    *osError = errno;
    close(fd);
    *error = "Cannot set up serial device " + path + " (" + strerror(*osError) + ").";
    return SerialError::failed;
  }
  std::string latency;
  AskLowLatency(device, fd, &latency);
  ioctl(fd, TCFLSH, TCIOFLUSH);  // nothing left over from an earlier user

  device->fd = fd;
  TraceSerialEvent(*device, "open " + path);
  TraceSerialEvent(*device, latency);
  return SerialError::none;
}

void CloseSerialDevice(SerialDevice* device) {
  if (device->fd < 0) return;
  std::string givenBack;
  GiveLowLatencyBack(device, &givenBack);
  if (!givenBack.empty()) TraceSerialEvent(*device, "low latency given back:" + givenBack.substr(1));
  if (!device->hungUp) {
    if (device->breakOn) ioctl(device->fd, TIOCCBRK);
    if (device->haveSavedTermios) {
      termios2 saved{};
      memcpy(&saved, device->savedTermios, sizeof saved);
      ioctl(device->fd, TCSETS2, &saved);
    }
  }
  TraceSerialEvent(*device, "close");
  close(device->fd);  // also releases the lock
  device->fd = -1;
  device->breakOn = false;
  device->mayHoldOutput = false;
}

// ---- line settings, break, modem lines --------------------------------

uint32_t SerialControlFlags(const SerialLine& line) {
  uint32_t flags = CREAD | CLOCAL | BOTHER | (BOTHER << IBSHIFT);
  switch (line.dataBits) {
    case 5: flags |= CS5; break;
    case 6: flags |= CS6; break;
    case 7: flags |= CS7; break;
    default: flags |= CS8; break;
  }
  switch (line.parity) {
    case 'O': flags |= PARENB | PARODD; break;
    case 'E': flags |= PARENB; break;
    case 'M': flags |= PARENB | CMSPAR | PARODD; break;
    case 'S': flags |= PARENB | CMSPAR; break;
    default: break;
  }
  if (line.stopBits == 2) flags |= CSTOPB;
  return flags;
}

SerialLineResult SetSerialLine(SerialDevice* device, const SerialLine& line, uint32_t* actualBaud) {
  if (actualBaud) *actualBaud = 0;
  if (device->fd < 0) return SerialLineResult::refused;
  termios2 settings{};
  if (ioctl(device->fd, TCGETS2, &settings) != 0) return SerialLineResult::refused;
  settings.c_cflag &= ~static_cast<tcflag_t>(CSIZE | PARENB | PARODD | CMSPAR | CSTOPB | CBAUD | (CBAUD << IBSHIFT));
  settings.c_cflag |= SerialControlFlags(line);
  settings.c_ospeed = line.baud;
  settings.c_ispeed = line.baud;
  char text[64];
  snprintf(text, sizeof text, "line %u %u-%c-%u", line.baud, line.dataBits, line.parity, line.stopBits);
  if (ioctl(device->fd, TCSETS2, &settings) != 0) {
    TraceSerialEvent(*device, std::string(text) + " refused (" + strerror(errno) + ")");
    return SerialLineResult::refused;
  }
  unsigned bits = 1u + line.dataBits + (line.parity == 'N' ? 0u : 1u) + line.stopBits;
  device->charUs = static_cast<uint32_t>((bits * 1000000ull + line.baud - 1) / (line.baud ? line.baud : 1));
  // Drivers round to the nearest rate their chip can make, some far off.
  termios2 actual{};
  uint32_t got = ioctl(device->fd, TCGETS2, &actual) == 0 ? actual.c_ospeed : line.baud;
  if (hostSerial.rateFilter) got = hostSerial.rateFilter(line.baud);
  if (actualBaud) *actualBaud = got;
  std::string note = got != line.baud ? " (driver set " + std::to_string(got) + ")" : "";
  bool close = RateCloseEnough(line.baud, got);
  TraceSerialEvent(*device, text + note + (close ? "" : ": more than 2 % off, refused"));
  return close ? SerialLineResult::set : SerialLineResult::rateOff;
}

bool SerialDeviceUsable(const SerialDevice& device) { return device.fd >= 0; }

void SetLineBreak(SerialDevice* device, bool on) { ioctl(device->fd, on ? TIOCSBRK : TIOCCBRK); }

void SetSerialModemLines(SerialDevice* device, bool dtr, bool rts) {
  if (device->fd < 0) return;
  int bits = TIOCM_DTR;
  ioctl(device->fd, dtr ? TIOCMBIS : TIOCMBIC, &bits);
  bits = TIOCM_RTS;
  ioctl(device->fd, rts ? TIOCMBIS : TIOCMBIC, &bits);
}

uint8_t SerialModemInputs(SerialDevice* device) {
  int bits = 0;
  if (device->fd < 0 || ioctl(device->fd, TIOCMGET, &bits) != 0) return 0;
  uint8_t msr = 0;
  if (bits & TIOCM_CTS) msr |= kMsrCts;
  if (bits & TIOCM_DSR) msr |= kMsrDsr;
  if (bits & TIOCM_RNG) msr |= kMsrRi;
  if (bits & TIOCM_CAR) msr |= kMsrDcd;
  return msr;
}

// ---- bytes ------------------------------------------------------------

static void MarkHungUp(SerialDevice* device, int osError) {
  if (device->hungUp) return;
  device->hungUp = true;
  TraceSerialEvent(*device, std::string("hung up (") + (osError ? strerror(osError) : "end of file") + ")");
}

size_t ReadSerial(SerialDevice* device, uint8_t* buffer, size_t size) {
  if (device->fd < 0 || device->hungUp || size == 0) return 0;
  ssize_t n = read(device->fd, buffer, size);
  if (n > 0) {
    TraceSerialBytes(*device, 'R', buffer, static_cast<size_t>(n));
    return static_cast<size_t>(n);
  }
  if (n == 0) {
    MarkHungUp(device, 0);
  } else if (errno != EAGAIN && errno != EINTR) {
    MarkHungUp(device, errno);
  }
  return 0;
}

SerialWriteResult WriteSerial(SerialDevice* device, uint8_t byte) {
  if (device->fd < 0 || device->hungUp) return SerialWriteResult::failed;
  ssize_t n = write(device->fd, &byte, 1);
  if (n == 1) {
    TraceSerialBytes(*device, 'T', &byte, 1);
    device->mayHoldOutput = true;
    if (device->breakOn) ++device->bytesInBreak;
    return SerialWriteResult::sent;
  }
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return SerialWriteResult::full;
  MarkHungUp(device, n < 0 ? errno : 0);
  return SerialWriteResult::failed;
}

bool SerialOutputDrained(SerialDevice* device) {
  if (device->fd < 0 || !device->mayHoldOutput) return true;
  int queued = 0;
  if (ioctl(device->fd, TIOCOUTQ, &queued) == 0 && queued > 0) return false;
  unsigned lsr = 0;
  if (ioctl(device->fd, TIOCSERGETLSR, &lsr) == 0 && !(lsr & TIOCSER_TEMT)) return false;
  device->mayHoldOutput = false;
  return true;
}

void AddSerialDeviceWait(WaitSet* set, const SerialWait& wait) {
  if (wait.device->fd < 0 || wait.device->hungUp) return;
  AddWait(set, wait.device->fd, static_cast<uint8_t>((wait.input ? kWaitInput : 0) | (wait.output ? kWaitOutput : 0)));
}

void FinishSerialDeviceWait(SerialDevice* device, const WaitSet& set) {
  if (device->fd < 0) return;
  // A device in error with nothing to read would wake every wait at once:
  // it is gone, whatever a read would say.
  uint8_t ready = WaitReadiness(set, device->fd);
  if ((ready & kWaitGone) && !(ready & kWaitInput)) MarkHungUp(device, EIO);
}

}  // namespace pc::host
