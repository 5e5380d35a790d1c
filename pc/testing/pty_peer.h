// The far end of a serial line for tests: a pseudo-terminal whose slave the
// program opens as its COM port (name it in the COM1 or COM2 variable) and
// whose master the test reads and writes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace pc::testing {

struct Pty {
  int master = -1;
  std::string slave;  // path of the slave device
};

// Opens a new pseudo-terminal; false when the host has none to give.
bool OpenPty(Pty* pty);
void ClosePty(Pty* pty);

// Reads from fd until count bytes came or nothing came for idleMs.
std::vector<uint8_t> ReadPeer(int fd, size_t count, int idleMs);
// Writes every byte; false when the line refuses them.
bool WritePeer(int fd, const std::vector<uint8_t>& bytes);

}  // namespace pc::testing
