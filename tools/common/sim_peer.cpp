/*
 * Runs a simulator as a child process and plays the program at the other end of its
 * pseudo-terminal. StartPeer forks the child, waits for its link and opens it; PeerSend and
 * PeerReceive then move bytes over that descriptor. SimPeer carries the child's pid, the
 * descriptor and the directory from call to call. AskPeerToStop reaps the child and sets pid to
 * -1, which leaves StopPeer only the descriptor and the directory to clear up.
 */
#include "tools/common/sim_peer.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>

#include "tools/common/sim_line.h"

std::string MakePeerDir() {
  // mkdtemp fills in the X characters in place, so this must be a writable array.
  char templ[] = "/tmp/simpeerXXXXXX";
  const char* dir = mkdtemp(templ);
  return dir ? dir : "";
}

static speed_t SpeedOf(unsigned baud) {
  switch (baud) {
    case 1200: return B1200;
    case 9600: return B9600;
    default: return B38400;
  }
}

bool StartPeer(SimPeer* peer, const std::string& simulator, const std::vector<std::string>& args, unsigned baud,
               bool oddParityTwoStops) {
  // A directory already set is kept, so a caller can name files in it before the start and find
  // them again after a restart.
  if (peer->dir.empty()) peer->dir = MakePeerDir();
  peer->link = peer->dir + "/COM1";
  const char* bin = getenv("BIN_DIR");
  std::vector<std::string> argv = {std::string(bin ? bin : ".") + "/" + simulator, "--link", peer->link};
  argv.insert(argv.end(), args.begin(), args.end());
  std::string log = peer->dir + "/" + simulator + ".log";
  // Without this the wait below could end on the link of an earlier run.
  unlink(peer->link.c_str());
  peer->pid = fork();
  if (peer->pid == 0) {
    int out = open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    dup2(out, 1);
    dup2(out, 2);
    std::vector<char*> raw;
    // These pointers lead into the strings of argv, which must stay unchanged until execv.
    for (auto& a : argv) raw.push_back(a.data());
    raw.push_back(nullptr);
    execv(raw[0], raw.data());
    // _exit skips the exit handlers and stdio buffers that the child copied from its parent, so
    // nothing is written twice.
    _exit(127);
  }
  // Up to 500 waits of 10 ms, about 5 s. access follows the link, so the name counts only once its
  // terminal exists.
  for (int i = 0; i < 500 && access(peer->link.c_str(), F_OK) != 0; ++i) usleep(10000);
  peer->fd = open(peer->link.c_str(), O_RDWR | O_NOCTTY);
  if (peer->fd < 0) {
    fprintf(stderr, "cannot open %s: %s\n%s\n", peer->link.c_str(), strerror(errno), ReadTextFile(log).c_str());
    return false;
  }
  struct termios tio {};
  tcgetattr(peer->fd, &tio);
  cfmakeraw(&tio);
  cfsetspeed(&tio, SpeedOf(baud));
  // cfmakeraw clears parity and sets 8 data bits, so the parity has to be added after it.
  if (oddParityTwoStops) tio.c_cflag |= PARENB | PARODD | CSTOPB;
  tcsetattr(peer->fd, TCSANOW, &tio);
  return true;
}

// Waits without a limit for the child to end; AskPeerToStop is the variant with a deadline.
void StopPeer(SimPeer* peer, bool keepDir) {
  if (peer->fd >= 0) close(peer->fd);
  peer->fd = -1;
  if (peer->pid > 0) {
    kill(peer->pid, SIGTERM);
    int status = 0;
    waitpid(peer->pid, &status, 0);
    peer->pid = -1;
  }
  if (!keepDir && !peer->dir.empty()) {
    std::string cmd = "rm -rf '" + peer->dir + "'";
    if (system(cmd.c_str()) != 0) {
      // Best effort: a leftover temporary directory harms nobody.
    }
    peer->dir.clear();
  }
}

long PeerWakeUps(const SimPeer& peer) {
  std::string status = ReadTextFile("/proc/" + std::to_string(peer.pid) + "/status");
  long total = 0;
  // The leading newline keeps the first name from matching inside the second, which contains it.
  for (const char* field : {"\nvoluntary_ctxt_switches:", "\nnonvoluntary_ctxt_switches:"}) {
    size_t at = status.find(field);
    if (at == std::string::npos) return -1;
    total += strtol(status.c_str() + at + strlen(field), nullptr, 10);
  }
  return total;
}

long PeerWakeUpsInASecond(const SimPeer& peer) {
  long before = PeerWakeUps(peer);
  usleep(1000000);
  long after = PeerWakeUps(peer);
  return before < 0 || after < 0 ? -1 : after - before;
}

int AskPeerToStop(SimPeer* peer, int timeoutMs) {
  kill(peer->pid, SIGTERM);
  int status = 0;
  for (int waited = 0; waited <= timeoutMs; waited += 10) {
    // With WNOHANG waitpid returns 0 while the child still runs, so only its own pid means that it
    // ended.
    if (waitpid(peer->pid, &status, WNOHANG) == peer->pid) {
      peer->pid = -1;
      return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    usleep(10000);
  }
  // Out of time: the child is killed and reaped, and -1 tells this from an exit status.
  kill(peer->pid, SIGKILL);
  waitpid(peer->pid, &status, 0);
  peer->pid = -1;
  return -1;
}

bool PeerSend(const SimPeer& peer, const std::vector<uint8_t>& bytes) {
  return write(peer.fd, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
}

std::vector<uint8_t> PeerReceive(const SimPeer& peer, size_t want, int timeoutMs) {
  std::vector<uint8_t> got;
  uint64_t deadline = MonotonicMicros() + static_cast<uint64_t>(timeoutMs) * 1000u;
  while (got.size() < want && MonotonicMicros() < deadline) {
    struct pollfd pfd {peer.fd, POLLIN, 0};
    // Waits in slices of 5 ms, so the deadline is overrun only slightly. On time-out the caller
    // gets what has come so far, perhaps nothing.
    if (poll(&pfd, 1, 5) > 0) {
      // Never more than was asked for: what comes after belongs to the
      // next receive.
      uint8_t buf[512];
      ssize_t n = read(peer.fd, buf, std::min(sizeof buf, want - got.size()));
      if (n > 0) got.insert(got.end(), buf, buf + n);
    }
  }
  return got;
}

// A file that cannot be opened reads as empty, just like one without content.
std::vector<uint8_t> ReadBinaryFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

std::string ReadTextFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
