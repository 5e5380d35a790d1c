// The simulators' line on Linux: pseudo-terminals and termios devices.
#include "tools/common/sim_line.h"

// termios2 (any baud rate) comes from the kernel's header, which cannot be
// mixed with <termios.h>; this file uses only the kernel's definitions.
#include <asm/termbits.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstdio>
#include <cstring>

// File-wide because a signal handler gets no argument through which it could reach a line. The
// shown code never clears stop and never reads the byte out of wake, so one stop request makes
// every later ReadLine return 0 at once.
static struct {
  volatile sig_atomic_t stop = 0;
  int wake[2] = {-1, -1};  // a byte in it ends the wait of ReadLine
} posixLine;

// Changes only the caller's copy; the line follows with TCSETS2. Left on, these flags would alter
// binary data: ICRNL turns 0Dh into 0Ah, IXON swallows 11h and 13h, ISIG can make a signal of 03h,
// and ICANON holds bytes back until a line end.
static void MakeRaw(struct termios2* tio) {
  tio->c_iflag &= ~(IGNBRK | BRKINT | PARMRK | ISTRIP | INLCR | IGNCR | ICRNL | IXON | IXOFF);
  tio->c_oflag &= ~OPOST;
  tio->c_lflag &= ~(ECHO | ECHONL | ICANON | ISIG | IEXTEN);
  tio->c_cflag |= CREAD | CLOCAL;
  tio->c_cc[VMIN] = 1;
  tio->c_cc[VTIME] = 0;
}

bool OpenPseudoTerminalLink(SimLine* line, const std::string& path, std::string* error) {
  // Only a link left by an earlier run is replaced: a device node or a file
  // given here by mistake (for --device) must not be deleted.
  struct stat st {};
  // lstat looks at the link itself, so a stale link whose terminal is gone still counts as a link
  // and gets replaced.
  if (lstat(path.c_str(), &st) == 0 && !S_ISLNK(st.st_mode)) {
    *error = path + " exists and is not a link; left as it is (a serial device is served with --device)";
    return false;
  }
  int master = posix_openpt(O_RDWR | O_NOCTTY);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    *error = std::string("cannot create a pseudo-terminal: ") + strerror(errno);
    if (master >= 0) close(master);
    return false;
  }
  const char* slaveName = ptsname(master);
  int slave = slaveName ? open(slaveName, O_RDWR | O_NOCTTY) : -1;
  if (slave < 0) {
    *error = std::string("cannot open the pseudo-terminal's slave: ") + strerror(errno);
    close(master);
    return false;
  }
  // The slave is made raw before the link appears, so whoever waits for the path never opens a
  // terminal that still echoes or translates.
  struct termios2 tio {};
  if (ioctl(slave, TCGETS2, &tio) == 0) {
    MakeRaw(&tio);
    ioctl(slave, TCSETS2, &tio);
  }
  // symlink fails if the name exists, so the stale link goes first. The result is ignored because
  // usually there is nothing to remove.
  unlink(path.c_str());
  if (symlink(slaveName, path.c_str()) != 0) {
    *error = "cannot link " + path + " to " + slaveName + ": " + strerror(errno);
    close(slave);
    close(master);
    return false;
  }
  // With a non-blocking master a full buffer gives EAGAIN, which WriteAll waits out, and a read
  // that finds nothing returns to ReadLine instead of hanging.
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  line->fd = master;
  line->slaveFd = slave;
  line->linkPath = path;
  line->pseudoTerminal = true;
  return true;
}

// Any count other than 5, 6 or 7 gives 8 data bits.
static tcflag_t DataBitsFlag(unsigned bits) {
  switch (bits) {
    case 5: return CS5;
    case 6: return CS6;
    case 7: return CS7;
    default: return CS8;
  }
}

bool OpenSerialDevice(SimLine* line, const std::string& path, const LineFormat& format, std::string* error) {
  int fd = open(path.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK);
  if (fd < 0) {
    *error = path + ": " + strerror(errno);
    return false;
  }
  struct termios2 tio {};
  if (ioctl(fd, TCGETS2, &tio) != 0) {
    *error = path + ": not a serial device: " + strerror(errno);
    close(fd);
    return false;
  }
  MakeRaw(&tio);
  // CSIZE and CBAUD are fields of several bits, so the old values must be cleared first; setting
  // new ones on top would mix the two.
  tio.c_cflag &= ~(CSIZE | PARENB | PARODD | CSTOPB | CBAUD);
  // BOTHER makes the kernel take the rate as a plain number from c_ospeed, so any baud rate can be
  // asked for.
  tio.c_cflag |= DataBitsFlag(format.dataBits) | BOTHER;
  // Parity here means odd parity; LineFormat has no way to ask for even.
  if (format.parity) tio.c_cflag |= PARENB | PARODD;
  if (format.stopBits == 2) tio.c_cflag |= CSTOPB;
  tio.c_ispeed = tio.c_ospeed = format.baud;
  tio.c_cflag &= ~(CIBAUD);
  // The input rate has its own bits, IBSHIFT above those of the output rate, and needs BOTHER
  // there for c_ispeed to count.
  tio.c_cflag |= BOTHER << IBSHIFT;
  if (ioctl(fd, TCSETS2, &tio) != 0) {
    *error = path + ": cannot set the line format: " + strerror(errno);
    close(fd);
    return false;
  }
  line->fd = fd;
  line->pseudoTerminal = false;
  return true;
}

// Must come after OpenSerialDevice, since MakeRaw clears PARMRK.
bool MarkBreaks(SimLine* line, std::string* error) {
  struct termios2 tio {};
  if (ioctl(line->fd, TCGETS2, &tio) != 0) {
    *error = std::string("cannot read the line settings: ") + strerror(errno);
    return false;
  }
  // IGNBRK, BRKINT and IGNPAR take precedence over PARMRK and would drop the break or the bad
  // byte, or turn the break into a signal, instead of marking it.
  tio.c_iflag &= ~(IGNBRK | BRKINT | IGNPAR | ISTRIP);
  tio.c_iflag |= PARMRK;
  if (ioctl(line->fd, TCSETS2, &tio) != 0) {
    *error = std::string("cannot set break marks: ") + strerror(errno);
    return false;
  }
  line->breaksMarked = true;
  return true;
}

// The link goes before the descriptors, so the path never leads to a closed terminal. The reset to
// a default SimLine makes a second call do nothing.
void CloseLine(SimLine* line) {
  if (!line->linkPath.empty()) unlink(line->linkPath.c_str());
  if (line->slaveFd >= 0) close(line->slaveFd);
  if (line->fd >= 0) close(line->fd);
  *line = SimLine{};
}

LineFormat ReadLineFormat(const SimLine& line, const LineFormat& assumedWord) {
  LineFormat format = assumedWord;
  struct termios2 tio {};
  // The program sets its format on the slave, so that side is asked; a real device has no slave
  // and is asked directly.
  int fd = line.slaveFd >= 0 ? line.slaveFd : line.fd;
  if (ioctl(fd, TCGETS2, &tio) != 0) return format;
  // A rate of 0 says nothing about pacing, so the assumed baud stays.
  if (tio.c_ospeed > 0) format.baud = tio.c_ospeed;
  switch (tio.c_cflag & CSIZE) {
    case CS5: format.dataBits = 5; break;
    case CS6: format.dataBits = 6; break;
    case CS7: format.dataBits = 7; break;
    default: format.dataBits = 8; break;
  }
  if (line.pseudoTerminal) {
    format.dataBits = assumedWord.dataBits;
    format.parity = assumedWord.parity;
  } else {
    format.parity = (tio.c_cflag & PARENB) != 0;
  }
  format.stopBits = (tio.c_cflag & CSTOPB) ? 2 : 1;
  return format;
}

int ReadLine(const SimLine& line, uint8_t* buffer, size_t size, int timeoutMs) {
  if (posixLine.stop) return 0;
  struct pollfd pfds[2] = {{line.fd, POLLIN, 0}, {posixLine.wake[0], POLLIN, 0}};
  // A stop that comes between the check above and this wait is not lost: its byte is already in
  // the pipe, and poll returns at once. Without a pipe only the line is watched.
  int ready = poll(pfds, posixLine.wake[0] >= 0 ? 2 : 1, timeoutMs);
  if (ready < 0) return errno == EINTR ? 0 : -1;
  // revents is 0 when just the pipe woke the wait; reading the line then would be pointless.
  if (ready == 0 || posixLine.stop || pfds[0].revents == 0) return 0;
  ssize_t n = read(line.fd, buffer, size);
  if (n > 0) return static_cast<int>(n);
  if (n < 0 && (errno == EAGAIN || errno == EINTR)) return 0;
  // A pseudo-terminal whose other end is closed reads EIO; we hold the
  // slave open, so this is a real loss of the line.
  if (n < 0 && errno == EIO && line.pseudoTerminal) {
    // A poll without descriptors serves as a sleep. EIO comes back immediately, so a caller that
    // loops would otherwise spin: a time-out of 250 waits 250 ms, no limit waits 100 ms, and 0
    // waits 1 ms.
    poll(nullptr, 0, timeoutMs > 0 ? timeoutMs : timeoutMs < 0 ? 100 : 1);
    return 0;
  }
  return -1;
}

void SleepMicros(uint64_t micros) {
  // For example, 1360000 microseconds become 1 s and 360000000 ns.
  struct timespec ts {static_cast<time_t>(micros / 1000000), static_cast<long>(micros % 1000000) * 1000};
  // nanosleep writes the time left back into ts, so a signal interrupts the sleep without
  // shortening it.
  while (nanosleep(&ts, &ts) != 0 && errno == EINTR) {
  }
}

bool WriteAll(const SimLine& line, const uint8_t* bytes, size_t count) {
  size_t sent = 0;
  while (sent < count) {
    ssize_t n = write(line.fd, bytes + sent, count - sent);
    if (n > 0) {
      sent += static_cast<size_t>(n);
      continue;
    }
    // A full buffer or a signal is no failure: the loop waits up to 10 ms for room and tries the
    // rest again.
    if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
    struct pollfd pfd {line.fd, POLLOUT, 0};
    poll(&pfd, 1, 10);
  }
  return true;
}

bool SaveFileAtomically(const std::string& path, const uint8_t* bytes, size_t count) {
  // The temporary file sits beside the target because rename works only within one file system.
  std::string temp = path + ".tmpXXXXXX";
  int fd = mkstemp(temp.data());
  if (fd < 0) return false;
  // A short write counts as failure. The fsync comes before the rename, so the final name does not
  // get to point at data that is not yet on disk.
  bool ok = write(fd, bytes, count) == static_cast<ssize_t>(count) && fsync(fd) == 0;
  // close stands first in the condition so that it runs even after a failed write.
  ok = close(fd) == 0 && ok;
  if (ok) ok = rename(temp.c_str(), path.c_str()) == 0;
  if (!ok) unlink(temp.c_str());
  return ok;
}

uint64_t MonotonicMicros() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<uint64_t>(ts.tv_sec) * 1000000u + static_cast<uint64_t>(ts.tv_nsec) / 1000u;
}

// Runs in the middle of other code, so it restores errno, which that code may be about to test.
// The flag is set before the byte is written, so a woken ReadLine already sees it.
static void OnStop(int) {
  int saved = errno;
  posixLine.stop = 1;
  // A full pipe has a byte for the wait already.
  ssize_t ignored = posixLine.wake[1] >= 0 ? write(posixLine.wake[1], "", 1) : 0;
  (void)ignored;
  errno = saved;
}

void CatchStopSignals() {
  // The pipe is made before the handlers are installed, and a repeated call keeps the one it has.
  if (posixLine.wake[0] < 0 && pipe(posixLine.wake) == 0) {
    for (int fd : posixLine.wake) {
      // A handler must not block, so the write to a full pipe has to fail instead of waiting.
      fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
      fcntl(fd, F_SETFD, FD_CLOEXEC);
    }
  }
  signal(SIGINT, OnStop);
  signal(SIGTERM, OnStop);
  signal(SIGHUP, OnStop);
}

bool StopRequested() { return posixLine.stop != 0; }

bool PseudoTerminalsOffered() { return true; }

std::string LineOptionsSynopsis() { return "(--link PATH | --device PATH)"; }

std::string LineOptionsHelp(const std::string& format) {
  return "  --link PATH      create a pseudo-terminal and link its slave to PATH\n"
         "  --device PATH    serve on a real serial device (" + format + ")\n";
}
