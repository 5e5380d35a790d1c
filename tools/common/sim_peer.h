// Test side of a simulator: runs it as a process on a linked
// pseudo-terminal in a temporary directory and talks to it the way a
// program does.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

struct SimPeer {
  std::string dir;   // temporary directory, removed by StopPeer
  std::string link;  // dir + "/COM1"
  pid_t pid = -1;
  int fd = -1;
};

// Starts BIN_DIR/<simulator> --link dir/COM1 <args> with its output in
// dir/<simulator>.log and opens the link raw at the given baud rate.
bool StartPeer(SimPeer* peer, const std::string& simulator, const std::vector<std::string>& args, unsigned baud,
               bool oddParityTwoStops);
// Stops the simulator and closes the link; keepDir leaves the directory.
void StopPeer(SimPeer* peer, bool keepDir = false);
// How often the simulator has slept and woken since it started (its
// context switches, from /proc), -1 when they cannot be read.
long PeerWakeUps(const SimPeer& peer);
// How often the peer woke in one second of waiting here; -1 when /proc
// cannot tell.
long PeerWakeUpsInASecond(const SimPeer& peer);
// Sends SIGTERM and waits up to timeoutMs for the simulator to end: its
// exit code, or -1 when it did not end (then it is killed).
int AskPeerToStop(SimPeer* peer, int timeoutMs);
// A fresh temporary directory for a peer that is started later.
std::string MakePeerDir();

bool PeerSend(const SimPeer& peer, const std::vector<uint8_t>& bytes);
// Collects up to want bytes within timeoutMs.
std::vector<uint8_t> PeerReceive(const SimPeer& peer, size_t want, int timeoutMs);
std::vector<uint8_t> ReadBinaryFile(const std::string& path);
std::string ReadTextFile(const std::string& path);
