#include "pc/host/printer_sink.h"
#include "pc/host/printer_mapping.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/syscall.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <string>

#include "pc/host/end_signals.h"

extern char** environ;

namespace pc::host {

// The target is a file path or a shell command.
struct PrinterSink : PrinterSinkName {
  int fd = -1;                // -1 until the first write
  pid_t pid = -1;             // the command behind a pipe
  bool awaitingRoom = false;  // found full; an idle sleep waits for room
};

static struct {
  PrinterSink sinks[kPrinterSinkCount];
  bool exitHandlerInstalled = false;
} printerSinks;

static PrinterSink* SinkAt(int sink) {
  if (sink < 0 || sink >= kPrinterSinkCount) return nullptr;
  PrinterSink* s = &printerSinks.sinks[sink];
  NamePrinterSink(s, sink);
  return s;
}

static bool Absent(const PrinterSink* s) { return PrinterSinkAbsent(*s); }

// A closed pipe or a full disk must come back as an error code, not end
// the program; a program that installed its own handler keeps it.
static void IgnoreIfDefault(int sig) {
  struct sigaction current {};
  if (sigaction(sig, nullptr, &current) == 0 && current.sa_handler == SIG_DFL) signal(sig, SIG_IGN);
}

// Why a command behind a pipe ended, from its wait status.
static std::string CommandEnded(int status) {
  if (WIFSIGNALED(status)) return "the command was ended by signal " + std::to_string(WTERMSIG(status));
  int code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  if (code == 127) return "the command was not found (exit status 127)";
  if (code == 126) return "the command could not be run (exit status 126)";
  return "the command ended (exit status " + std::to_string(code) + ")";
}

// Waits until the command has ended, at most ms; true once it is reaped.
static bool ReapCommand(pid_t pid, unsigned ms, int* status) {
  pid_t done = waitpid(pid, status, WNOHANG);
  if (done == pid || (done < 0 && errno == ECHILD)) return true;
  if (ms == 0) return false;
  int handle = static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
  if (handle < 0) return false;  // an old kernel: the command finishes on its own
  // The handle reads ready when the command has ended; a signal that ends
  // the program ends this wait too.
  WaitSet ended;
  AddWait(&ended, handle, kWaitInput);
  AddWait(&ended, WakeHandle(), kWaitInput);
  WaitOnSet(&ended, static_cast<int>(ms));
  close(handle);
  done = waitpid(pid, status, WNOHANG);
  return done == pid || (done < 0 && errno == ECHILD);
}

static void CloseSink(PrinterSink* s) {
  if (s->fd >= 0) close(s->fd);
  s->fd = -1;
  // Closing the pipe ends the command's input; a quick command has then
  // written out what it has when we return. One that takes longer is left
  // to finish on its own (its own process group, nothing of ours held).
  if (s->pid > 0) {
    int status = 0;
    ReapCommand(s->pid, kCommandExitWaitMs, &status);
  }
  s->pid = -1;
}

static void Fail(PrinterSink* s, std::string why) {
  CloseSink(s);
  s->failed = true;
  s->failure = std::move(why);
}

static std::string OsReason(int error) { return strerror(error); }

// Whether a file that is not open yet could be opened for appending,
// without creating it.
static bool FileLooksWritable(const std::string& path) {
  struct stat info {};
  if (stat(path.c_str(), &info) == 0) return !S_ISDIR(info.st_mode) && access(path.c_str(), W_OK) == 0;
  if (errno != ENOENT) return false;
  size_t slash = path.find_last_of('/');
  std::string folder = slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
  return access(folder.c_str(), W_OK | X_OK) == 0;
}

// With noReaderIsOffLine, a FIFO that has no reader yet is left closed
// (the caller reports it busy, as a printer that is off line) instead of
// failing.
static bool OpenFile(PrinterSink* s, bool noReaderIsOffLine = false) {
  // A FIFO or a device can lose its reader too.
  IgnoreIfDefault(SIGPIPE);
  IgnoreIfDefault(SIGXFSZ);
  // Non-blocking so that a printer device file (or a FIFO) that is busy
  // reports full like a pipe instead of stopping the program.
  s->fd = open(s->target.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (s->fd < 0 && !(noReaderIsOffLine && errno == ENXIO)) Fail(s, OsReason(errno));
  s->opened = s->opened || s->fd >= 0;
  return s->fd >= 0;
}

// A FIFO or a device file can be full, or have no reader, before its first
// byte: only an open one can say. Opening it creates nothing.
static bool IsSpecialFile(const std::string& path) {
  struct stat info {};
  return stat(path.c_str(), &info) == 0 && !S_ISREG(info.st_mode) && !S_ISDIR(info.st_mode);
}

static bool OpenPipe(PrinterSink* s) {
  IgnoreIfDefault(SIGPIPE);
  int ends[2];
  if (pipe2(ends, O_CLOEXEC) != 0) {
    Fail(s, OsReason(errno));
    return false;
  }

  posix_spawn_file_actions_t actions;
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_init(&actions);
  posix_spawnattr_init(&attributes);
  // The command reads the pipe and nothing else of ours: its output would
  // land on the program's screen, and it must not hold a serial port open.
  posix_spawn_file_actions_adddup2(&actions, ends[0], STDIN_FILENO);
  posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
  posix_spawn_file_actions_addclosefrom_np(&actions, STDERR_FILENO + 1);
  // Its own process group keeps the terminal's Ctrl-C away from it; the
  // signals we ignore are its defaults again.
  sigset_t defaults, none;
  sigemptyset(&defaults);
  sigaddset(&defaults, SIGPIPE);
  sigaddset(&defaults, SIGXFSZ);
  sigemptyset(&none);
  posix_spawnattr_setsigdefault(&attributes, &defaults);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setpgroup(&attributes, 0);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETPGROUP);

  std::string command = s->target;
  char shell[] = "/bin/sh";
  char name[] = "sh";
  char option[] = "-c";
  char* argv[] = {name, option, command.data(), nullptr};
  pid_t pid = -1;
  int rc = posix_spawn(&pid, shell, &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  close(ends[0]);
  if (rc != 0) {
    close(ends[1]);
    Fail(s, "the command could not be started (" + OsReason(rc) + ")");
    return false;
  }
  fcntl(ends[1], F_SETFL, fcntl(ends[1], F_GETFL) | O_NONBLOCK);
  s->fd = ends[1];
  s->pid = pid;
  s->opened = true;
  // A program that ends without closing its printers still lets the
  // command finish the job.
  if (!printerSinks.exitHandlerInstalled) {
    atexit(ClosePrinterSinks);
    printerSinks.exitHandlerInstalled = true;
  }
  return true;
}


PrinterSinkState QueryPrinterSink(int sink) {
  PrinterSink* s = SinkAt(sink);
  if (!s || Absent(s)) return PrinterSinkState::absent;
  if (s->failed) return PrinterSinkState::failed;
  if (s->fd < 0 && !s->isPipe && IsSpecialFile(s->target)) {
    if (!OpenFile(s, true)) return s->failed ? PrinterSinkState::failed : PrinterSinkState::full;
  }
  if (s->fd < 0) return s->isPipe || FileLooksWritable(s->target) ? PrinterSinkState::ready : PrinterSinkState::failed;
  // A command that has ended takes nothing more, even while its pipe
  // still has room (the bytes would only fill the pipe).
  int status = 0;
  if (s->pid > 0 && ReapCommand(s->pid, 0, &status)) {
    s->pid = -1;
    Fail(s, CommandEnded(status));
    return PrinterSinkState::failed;
  }
  pollfd entry{s->fd, POLLOUT, 0};
  int n = poll(&entry, 1, 0);
  if (n > 0 && (entry.revents & (POLLERR | POLLHUP | POLLNVAL))) {
    // The reading end closes as a command ends, a moment before its exit
    // status is there to be told.
    if (s->pid > 0 && ReapCommand(s->pid, kCommandExitWaitMs, &status)) {
      s->pid = -1;
      Fail(s, CommandEnded(status));
    } else {
      Fail(s, s->isPipe ? "the command stopped reading" : "the device or its reader went away");
    }
    return PrinterSinkState::failed;
  }
  bool room = n > 0 && (entry.revents & POLLOUT);
  s->awaitingRoom = !room;
  return room ? PrinterSinkState::ready : PrinterSinkState::full;
}

size_t WritePrinterSink(int sink, const uint8_t* bytes, size_t count, unsigned waitMs) {
  PrinterSink* s = SinkAt(sink);
  if (!s || Absent(s) || s->failed || count == 0) return 0;
  if (s->fd < 0 && !(s->isPipe ? OpenPipe(s) : OpenFile(s))) return 0;
  using Clock = std::chrono::steady_clock;
  Clock::time_point deadline = Clock::now() + std::chrono::milliseconds(waitMs);
  size_t taken = 0;
  while (taken < count) {
    ssize_t n = write(s->fd, bytes + taken, count - taken);
    if (n > 0) {
      taken += static_cast<size_t>(n);
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && errno == EAGAIN) {
      auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
      if (left <= 0) {
        // A reader that made no room for the whole wait is stuck; a caller
        // that allowed no wait merely found the printer busy.
        if (waitMs > 0) Fail(s, "it took nothing for " + std::to_string(waitMs / 1000) + " s");
        s->awaitingRoom = !s->failed;
        return taken;
      }
      WaitSet room;
      AddWait(&room, s->fd, kWaitOutput);
      AddWait(&room, WakeHandle(), kWaitInput);
      WaitOnSet(&room, static_cast<int>(left));
      // The program is to end: the rest is not waited for.
      if (PendingEndSignal() != 0) return taken;
      continue;
    }
    // The command ended (EPIPE), the disk is full, the device failed.
    int error = n < 0 ? errno : EIO;
    int status = 0;
    if (error == EPIPE && s->pid > 0 && ReapCommand(s->pid, kCommandExitWaitMs, &status)) {
      s->pid = -1;
      Fail(s, CommandEnded(status));
    } else {
      Fail(s, OsReason(error));
    }
    return taken;
  }
  s->awaitingRoom = false;
  return taken;
}

void AddPrinterWaits(WaitSet* set) {
  for (PrinterSink& s : printerSinks.sinks)
    if (s.awaitingRoom && s.fd >= 0 && !s.failed) AddWait(set, s.fd, kWaitOutput);
}

void FinishPrinterWaits(const WaitSet& set) {
  // Room, or an error the next query reports.
  for (PrinterSink& s : printerSinks.sinks)
    if (s.awaitingRoom && s.fd >= 0 && WaitReadiness(set, s.fd) != 0) s.awaitingRoom = false;
}

PrinterSinkInfo DescribePrinterSink(int sink) {
  PrinterSink* s = SinkAt(sink);
  return s ? DescribePrinterSinkName(*s) : PrinterSinkInfo{};
}

static void ForgetSink(PrinterSink* s) {
  CloseSink(s);
  *s = PrinterSink{};
}

PrinterSinkState OpenPrinterSink(int sink) {
  PrinterSink* s = SinkAt(sink);
  if (!s) return PrinterSinkState::absent;
  if (s->failed) {
    ForgetSink(s);
    s = SinkAt(sink);
  }
  if (!Absent(s) && !s->failed && s->fd < 0) {
    if (s->isPipe) OpenPipe(s);
    else OpenFile(s);
  }
  return QueryPrinterSink(sink);
}

void ClosePrinterSinks() {
  for (PrinterSink& s : printerSinks.sinks) ForgetSink(&s);
}

}  // namespace pc::host
