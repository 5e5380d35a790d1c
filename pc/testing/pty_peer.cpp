/*
 * Opens a pseudo-terminal and moves bytes through a descriptor with poll, read and write. When
 * OpenPty fails late the master may already be open, so ClosePty is still needed. ReadPeer and
 * WritePeer keep no state between calls.
 */
#include "pc/testing/pty_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>

namespace pc::testing {

bool OpenPty(Pty* pty) {
  pty->master = posix_openpt(O_RDWR | O_NOCTTY);
  if (pty->master < 0 || grantpt(pty->master) != 0 || unlockpt(pty->master) != 0) return false;
  const char* name = ptsname(pty->master);
  if (!name) return false;
  pty->slave = name;
  return true;
}

void ClosePty(Pty* pty) {
  if (pty->master >= 0) close(pty->master);
  *pty = Pty{};
}

std::vector<uint8_t> ReadPeer(int fd, size_t count, int idleMs) {
  std::vector<uint8_t> bytes;
  uint8_t buffer[4096];
  while (bytes.size() < count) {
    pollfd p{fd, POLLIN, 0};
    // idleMs limits each gap, not the whole read; what came before a timeout is still returned.
    if (poll(&p, 1, idleMs) <= 0) break;
    ssize_t n = read(fd, buffer, std::min(sizeof buffer, count - bytes.size()));
    if (n <= 0) break;
    bytes.insert(bytes.end(), buffer, buffer + n);
  }
  return bytes;
}

bool WritePeer(int fd, const std::vector<uint8_t>& bytes) {
  size_t done = 0;
  while (done < bytes.size()) {
    ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
    if (n <= 0) return false;
    // write may take only part, so the next round goes on from there.
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace pc::testing
