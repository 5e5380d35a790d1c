// A scripted programming box for tests: the master side of a real
// pseudo-terminal whose slave the program opens as COM1. It collects 8-byte
// frames and answers each with what the test's rule returns; it can also
// echo every byte it gets, trickle its answers, or flood the line.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace persprog::testing {

using Bytes = std::vector<uint8_t>;
using Clock = std::chrono::steady_clock;

class ScriptedBox {
 public:
  // The answer to a whole frame (empty: none).
  std::function<Bytes(const Bytes&)> answer;
  std::atomic<bool> echo{false};         // every byte received goes straight back
  std::atomic<unsigned> trickleMs{0};    // answers go out one byte every trickleMs
  std::atomic<bool> flood{false};        // random bytes, floodChunk every few milliseconds
  std::atomic<int> floodChunk{4};

  bool Open() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    if (master_ < 0 || grantpt(master_) != 0 || unlockpt(master_) != 0) return false;
    slavePath_ = ptsname(master_);
    fcntl(master_, F_SETFL, fcntl(master_, F_GETFL) | O_NONBLOCK);
    // Hold the slave so the master never sees a hang-up between opens.
    slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY);
    struct termios tio {};
    tcgetattr(slave_, &tio);
    cfmakeraw(&tio);
    tcsetattr(slave_, TCSANOW, &tio);
    thread_ = std::thread([this] { Serve(); });
    return true;
  }

  void Close() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (slave_ >= 0) close(slave_);
    if (master_ >= 0) close(master_);
    slave_ = master_ = -1;
  }

  const std::string& SlavePath() const { return slavePath_; }

  std::vector<Bytes> Frames() {
    std::lock_guard<std::mutex> guard(lock_);
    return frames_;
  }
  // When each frame's last byte came, and when each answer's last byte went.
  std::vector<Clock::time_point> FrameTimes() {
    std::lock_guard<std::mutex> guard(lock_);
    return frameTimes_;
  }
  std::vector<Clock::time_point> AnswerTimes() {
    std::lock_guard<std::mutex> guard(lock_);
    return answerTimes_;
  }

 private:
  // The master is non-blocking, so a full line never holds the box: what
  // does not fit is dropped (noise) or sent once there is room.
  bool Send(const uint8_t* bytes, size_t count, bool mayDrop = false) {
    size_t done = 0;
    while (done < count && !stop_) {
      ssize_t n = write(master_, bytes + done, count - done);
      if (n > 0) {
        done += static_cast<size_t>(n);
        continue;
      }
      if (n < 0 && errno != EAGAIN && errno != EINTR) return false;
      if (mayDrop) return true;
      struct pollfd pfd {master_, POLLOUT, 0};
      poll(&pfd, 1, 10);
    }
    return true;
  }

  // The answer's time is taken just before its last byte is written: the
  // program cannot see the answer complete any earlier, whereas a time taken
  // after the write may come late when this thread is preempted, and would
  // make the program's quiet time after it look shorter than it was.
  void Reply(const Bytes& reply) {
    Clock::time_point lastByte{};
    if (trickleMs == 0) {
      lastByte = Clock::now();
      Send(reply.data(), reply.size());
    } else {
      for (size_t i = 0; i < reply.size() && !stop_; ++i) {
        lastByte = Clock::now();
        Send(&reply[i], 1);
        std::this_thread::sleep_for(std::chrono::milliseconds(trickleMs));
      }
    }
    std::lock_guard<std::mutex> guard(lock_);
    answerTimes_.push_back(lastByte);
  }

  void Flood() {
    uint8_t noise[1024];
    size_t count = std::min(sizeof noise, static_cast<size_t>(floodChunk.load()));
    for (size_t i = 0; i < count; ++i) {
      seed_ = seed_ * 1103515245u + 12345u;
      noise[i] = static_cast<uint8_t>(seed_ >> 16);
      if (i % 4 == seed_ % 4) noise[i] = 0x03;  // plenty of ETX among them
    }
    Send(noise, count, true);
  }

  void Serve() {
    Bytes partial;
    while (!stop_) {
      struct pollfd pfd {master_, POLLIN, 0};
      if (flood) Flood();
      if (poll(&pfd, 1, flood ? 4 : 10) <= 0) continue;
      uint8_t buffer[64];
      ssize_t n = read(master_, buffer, sizeof buffer);
      if (n > 0 && echo) Send(buffer, static_cast<size_t>(n));
      for (ssize_t i = 0; i < n; ++i) {
        partial.push_back(buffer[i]);
        if (partial.size() < 8) continue;
        Bytes reply = answer ? answer(partial) : Bytes{};
        {
          std::lock_guard<std::mutex> guard(lock_);
          frames_.push_back(partial);
          frameTimes_.push_back(Clock::now());
        }
        partial.clear();
        if (!reply.empty()) Reply(reply);
      }
    }
  }

  int master_ = -1;
  int slave_ = -1;
  uint32_t seed_ = 1;
  std::string slavePath_;
  std::thread thread_;
  std::atomic<bool> stop_{false};
  std::mutex lock_;
  std::vector<Bytes> frames_;
  std::vector<Clock::time_point> frameTimes_;
  std::vector<Clock::time_point> answerTimes_;
};

}  // namespace persprog::testing
