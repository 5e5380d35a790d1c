/*
 * Forks and execs a program with its streams on files or a pseudo-terminal, then follows its
 * output and its end by polling. StartChild fills the Child that the other calls work on: pid goes
 * back to -1 as soon as waitpid has taken the status, so no later call signals or waits for a
 * number the kernel may have given to another process. The terminal's master side stays open until
 * KillChild, which therefore also closes a run that ended by itself. StartLogged and RunChild are
 * built from these steps.
 */
#include "pc/testing/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/inotify.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <sstream>

#include "pc/testing/process_sample.h"

extern char** environ;

namespace pc::testing {

namespace {

constexpr unsigned kTerminalCols = 80, kTerminalRows = 25;
// How long one wait lasts when the child's end cannot be waited on as a
// file descriptor (no pidfd): short, so an ended child is seen at once.
constexpr int kFallbackPollMs = 5;

// Inherited entries come first, without those that added names, then added's own. With FOO=1
// inherited and added holding FOO=2 and FOO=3, the inherited entry is dropped, FOO=2 is skipped
// for the later one, and FOO=3 alone reaches the child.
std::vector<std::string> ChildEnvironment(const std::vector<std::string>& added) {
  std::vector<std::string> env;
  for (char** e = environ; *e; ++e) {
    std::string_view entry = *e;
    std::string_view name = entry.substr(0, entry.find('='));
    bool replaced = false;
    // Without a '=' find gives npos and substr keeps the whole text, so a bare FOO matches an
    // inherited FOO=1 too.
    for (const std::string& a : added) replaced = replaced || std::string_view(a).substr(0, a.find('=')) == name;
    if (!replaced) env.emplace_back(entry);
  }
  // A bare name only removes; of two entries for one name the later wins.
  for (size_t i = 0; i < added.size(); ++i) {
    std::string_view name = std::string_view(added[i]).substr(0, added[i].find('='));
    bool later = false;
    for (size_t j = i + 1; j < added.size(); ++j)
      later = later || std::string_view(added[j]).substr(0, added[j].find('=')) == name;
    if (!later && added[i].find('=') != std::string::npos) env.push_back(added[i]);
  }
  return env;
}

// The pointers lead into the strings themselves, so the vector must outlive the result and stay
// unchanged. The null at the end is how execve finds the end of the list.
std::vector<char*> Pointers(std::vector<std::string>& strings) {
  std::vector<char*> raw;
  for (std::string& s : strings) raw.push_back(s.data());
  raw.push_back(nullptr);
  return raw;
}

// In the child, before exec: only async-signal-safe calls.
void Redirect(const char* path, int fd, int flags) {
  int opened = open(path, flags | O_CLOEXEC, 0644);
  if (opened < 0) _exit(126);
  // The copy that dup2 makes does not carry close-on-exec, so the program keeps fd while the extra
  // descriptor vanishes at exec.
  dup2(opened, fd);
}

int OpenTerminalPair(int* slave, std::string* error) {
  int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0 || grantpt(master) != 0 || unlockpt(master) != 0) {
    *error = std::string("no pseudo-terminal: ") + strerror(errno);
    if (master >= 0) close(master);
    return -1;
  }
  const char* name = ptsname(master);
  *slave = name ? open(name, O_RDWR | O_NOCTTY | O_CLOEXEC) : -1;
  if (*slave < 0) {
    *error = std::string("cannot open the pseudo-terminal's slave: ") + strerror(errno);
    close(master);
    return -1;
  }
  winsize size{};
  size.ws_col = kTerminalCols;
  size.ws_row = kTerminalRows;
  ioctl(*slave, TIOCSWINSZ, &size);
  return master;
}

// Reads what the terminal has without waiting; false once it is closed.
bool DrainTerminal(Child* child) {
  if (child->terminal < 0) return false;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(child->terminal, buffer, sizeof buffer);
    if (n > 0) {
      child->output.append(buffer, static_cast<size_t>(n));
      continue;
    }
    // EAGAIN only means there is nothing more for now. End of file, or an error such as the EIO
    // Linux gives once nobody holds the slave side, counts as closed.
    return n < 0 && (errno == EAGAIN || errno == EINTR);
  }
}

int StatusOf(int raw) {
  if (WIFEXITED(raw)) return WEXITSTATUS(raw);
  // A child ended by SIGKILL (9) gives 137.
  if (WIFSIGNALED(raw)) return 128 + WTERMSIG(raw);
  return -1;
}

int MsLeft(std::chrono::steady_clock::time_point end) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

// Waits up to ms for terminal output or the child's end.
void WaitForEvent(const Child& child, int pidfd, int ms) {
  pollfd fds[2];
  nfds_t count = 0;
  if (child.terminal >= 0) fds[count++] = pollfd{child.terminal, POLLIN, 0};
  if (pidfd >= 0) fds[count++] = pollfd{pidfd, POLLIN, 0};
  // Without a pidfd nothing wakes poll when the child ends, so a wait of 2000 ms is cut to 5 and
  // the caller's loop looks again.
  if (pidfd < 0 && ms > kFallbackPollMs) ms = kFallbackPollMs;
  poll(fds, count, ms);
}

}  // namespace

bool StartChild(const ChildOptions& options, Child* child, std::string* error) {
  *child = Child{};
  if (options.command.empty()) {
    *error = "no command";
    return false;
  }
  int slave = -1;
  if (options.terminal) {
    child->terminal = OpenTerminalPair(&slave, error);
    if (child->terminal < 0) return false;
  }
  // All strings and pointer lists are built before the fork: in the child of a process with
  // several threads another thread may have held the allocator's lock, so nothing there may
  // allocate.
  std::vector<std::string> args = options.command;
  std::vector<std::string> env = ChildEnvironment(options.environment);
  std::vector<char*> argv = Pointers(args), envp = Pointers(env);
  std::string in = options.stdinPath.empty() ? "/dev/null" : options.stdinPath;
  std::string out = options.stdoutPath.empty() ? "/dev/null" : options.stdoutPath;
  std::string err = options.stderrPath.empty() ? "/dev/null" : options.stderrPath;
  // Without a terminal each stream is redirected, to /dev/null if it has no path; with one, only a
  // stream whose path was given leaves the terminal.
  bool ownIn = !options.terminal || !options.stdinPath.empty();
  bool ownOut = !options.terminal || !options.stdoutPath.empty();
  bool ownErr = !options.terminal || !options.stderrPath.empty();
  bool logged = !options.terminal && !options.logPath.empty();
  const std::string& log = options.logPath;

  child->pid = fork();
  if (child->pid < 0) {
    *error = std::string("fork: ") + strerror(errno);
    KillChild(child);
    return false;
  }
  if (child->pid == 0) {
    // Only a session leader without a controlling terminal can take one, so this must come before
    // TIOCSCTTY.
    setsid();
    if (options.terminal) {
      ioctl(slave, TIOCSCTTY, 0);
      dup2(slave, STDIN_FILENO);
      dup2(slave, STDOUT_FILENO);
      dup2(slave, STDERR_FILENO);
    }
    if (ownIn) Redirect(in.c_str(), STDIN_FILENO, O_RDONLY);
    if (logged) {
      Redirect(log.c_str(), STDOUT_FILENO, O_WRONLY | O_CREAT | (options.appendLog ? O_APPEND : O_TRUNC));
      // A duplicate shares the file offset, so the two streams follow each other in the log;
      // opening the file twice would let them overwrite each other.
      dup2(STDOUT_FILENO, STDERR_FILENO);
    } else {
      if (ownOut) Redirect(out.c_str(), STDOUT_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
      if (ownErr) Redirect(err.c_str(), STDERR_FILENO, O_WRONLY | O_CREAT | O_TRUNC);
    }
    // The streams are already open here, so their relative paths count from the test's folder,
    // while a relative command path counts from workDir.
    if (!options.workDir.empty() && chdir(options.workDir.c_str()) != 0) _exit(126);
    execve(argv[0], argv.data(), envp.data());
    // Reached only when execve fails. StartChild has returned true in the parent by then, so a
    // program that cannot be run shows up as status 127 from WaitChild.
    _exit(127);
  }
  // The parent must not keep the slave open, or the master would never report that the child's
  // side is closed.
  if (slave >= 0) close(slave);
  if (child->terminal >= 0) fcntl(child->terminal, F_SETFL, fcntl(child->terminal, F_GETFL) | O_NONBLOCK);
  return true;
}

bool ReadChildUntil(Child* child, std::string_view text, unsigned timeoutMs) {
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  for (;;) {
    bool open = DrainTerminal(child);
    if (!text.empty() && child->output.find(text) != std::string::npos) return true;
    int left = MsLeft(end);
    // The text was searched for after the last drain, so output written just before the terminal
    // closed still counts. An empty text ends here with true.
    if (!open || left == 0) return text.empty();
    WaitForEvent(*child, -1, left);
  }
}

bool WaitChild(Child* child, unsigned timeoutMs, int* status) {
  if (child->pid <= 0) return false;
  int pidfd = static_cast<int>(syscall(SYS_pidfd_open, child->pid, 0));
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
  bool ended = false;
  for (;;) {
    // Draining on each turn keeps a child that writes a lot from blocking on a full terminal and
    // never ending.
    DrainTerminal(child);
    int raw = 0;
    if (waitpid(child->pid, &raw, WNOHANG) == child->pid) {
      *status = StatusOf(raw);
      child->pid = -1;
      ended = true;
      break;
    }
    int left = MsLeft(end);
    // The time is checked after waitpid, so a timeout of 0 still collects a child that has already
    // ended.
    if (left == 0) break;
    WaitForEvent(*child, pidfd, left);
  }
  if (pidfd >= 0) close(pidfd);
  DrainTerminal(child);
  return ended;
}

void SignalChild(const Child& child, int sig) {
  // kill with a pid of -1 would signal every process the user may signal, hence the test.
  if (child.pid > 0) kill(child.pid, sig);
}

void KillChild(Child* child) {
  if (child->pid > 0) {
    kill(child->pid, SIGKILL);
    int raw = 0;
    waitpid(child->pid, &raw, 0);
    child->pid = -1;
  }
  if (child->terminal >= 0) close(child->terminal);
  child->terminal = -1;
}

bool ReadCpuTicks(pid_t pid, unsigned long* ticks) {
  *ticks = 0;
  std::string stat;
  if (!ReadProcText("/proc/" + std::to_string(pid) + "/stat", &stat)) return false;
  // The name in parentheses may itself hold spaces or a ')', so the last one is taken: in "42 (a)
  // b) S 1" the fields go on at S, two characters after it.
  size_t close = stat.rfind(')');
  if (close == std::string::npos) return false;
  std::istringstream fields(stat.substr(close + 2));
  std::string field;
  unsigned long utime = 0, stime = 0;
  // After the name: state is field 3; utime and stime are fields 14 and 15.
  int i = 3;
  for (; i <= 15 && fields >> field; ++i) {
    if (i == 14) utime = strtoul(field.c_str(), nullptr, 10);
    if (i == 15) stime = strtoul(field.c_str(), nullptr, 10);
  }
  // i gets to 16 only when field 15 was read; a shorter line leaves *ticks at 0.
  if (i <= 15) return false;
  *ticks = utime + stime;
  return true;
}

unsigned long CpuTicks(pid_t pid) {
  unsigned long ticks = 0;
  ReadCpuTicks(pid, &ticks);
  return ticks;
}

void StopChild(Child* child, unsigned timeoutMs) {
  if (child->pid > 0) {
    SignalChild(*child, SIGTERM);
    int status = 0;
    WaitChild(child, timeoutMs, &status);
  }
  // If WaitChild saw the end, pid is -1 and this only closes the terminal; otherwise it kills and
  // reaps the child.
  KillChild(child);
}

bool StartLogged(const ChildOptions& options, const std::string& readyPath, unsigned readyMs, Child* child,
                 std::string* error) {
  if (readyPath.empty()) return StartChild(options, child, error);
  // Watch the folder before the start, so the link's creation is never
  // missed; woken by it or by the helper's end.
  size_t slash = readyPath.rfind('/');
  // "/tmp/a/link" gives "/tmp/a", "/link" gives "/" and a bare "link" gives ".".
  std::string dir = slash == std::string::npos ? "." : slash == 0 ? "/" : readyPath.substr(0, slash);
  int watch = inotify_init1(IN_CLOEXEC | IN_NONBLOCK);
  if (watch >= 0 && inotify_add_watch(watch, dir.c_str(), IN_CREATE | IN_MOVED_TO) < 0) {
    close(watch);
    watch = -1;
  }
  bool ready = StartChild(options, child, error);
  int pidfd = ready ? static_cast<int>(syscall(SYS_pidfd_open, child->pid, 0)) : -1;
  auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(readyMs);
  while (ready && access(readyPath.c_str(), F_OK) != 0) {
    int raw = 0;
    if (waitpid(child->pid, &raw, WNOHANG) == child->pid) {
      child->pid = -1;
      *error = options.command[0] + " ended with " + std::to_string(StatusOf(raw)) + " before " + readyPath +
               " appeared";
      ready = false;
    } else if (MsLeft(end) == 0) {
      *error = readyPath + " did not appear within " + std::to_string(readyMs) + " ms";
      // The helper still runs with its pid in child, so after this failure the caller has to end
      // it with StopChild or KillChild.
      ready = false;
    } else {
      pollfd fds[2] = {{watch, POLLIN, 0}, {pidfd, POLLIN, 0}};
      int ms = watch < 0 || pidfd < 0 ? std::min(MsLeft(end), kFallbackPollMs) : MsLeft(end);
      poll(fds, 2, ms);  // negative descriptors are skipped
      char events[4096];
      // Events left unread would keep the descriptor readable, and poll would return at once on
      // every turn.
      while (watch >= 0 && read(watch, events, sizeof events) > 0) {
      }
    }
  }
  if (pidfd >= 0) close(pidfd);
  if (watch >= 0) close(watch);
  return ready;
}

bool RunChild(ChildOptions options, unsigned timeoutMs, ChildRun* run, std::string* error) {
  *run = ChildRun{};
  std::string captured[2];
  std::string* paths[2] = {&options.stdoutPath, &options.stderrPath};
  for (int i = 0; i < 2; ++i) {
    // captured stays empty for a stream the caller sent elsewhere, which keeps the loop at the end
    // from reading or deleting the caller's file.
    if (!paths[i]->empty()) continue;
    char name[] = "/tmp/child-run-XXXXXX";
    int fd = mkstemp(name);
    if (fd < 0) {
      *error = std::string("mkstemp: ") + strerror(errno);
      for (const std::string& p : captured) if (!p.empty()) unlink(p.c_str());
      return false;
    }
    close(fd);
    captured[i] = *paths[i] = name;
  }
  options.terminal = false;
  // A log path would take both streams and leave the capture files empty.
  options.logPath.clear();
  auto start = std::chrono::steady_clock::now();
  Child child;
  bool started = StartChild(options, &child, error);
  if (started && !WaitChild(&child, timeoutMs, &run->status)) run->status = -1;
  KillChild(&child);
  run->seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::string* texts[2] = {&run->out, &run->err};
  for (int i = 0; i < 2; ++i) {
    if (captured[i].empty()) continue;
    if (started) {
      int fd = open(captured[i].c_str(), O_RDONLY | O_CLOEXEC);
      char buffer[4096];
      for (ssize_t n; fd >= 0 && (n = read(fd, buffer, sizeof buffer)) > 0;) texts[i]->append(buffer, size_t(n));
      if (fd >= 0) close(fd);
    }
    unlink(captured[i].c_str());
  }
  return started;
}

}  // namespace pc::testing
