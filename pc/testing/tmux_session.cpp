#include "pc/testing/tmux_session.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <thread>

#include "pc/testing/process_sample.h"

namespace pc::testing {

constexpr unsigned kPollIntervalMs = 20;

// Runs the command in the pane and, when it ends, says how on the screen
// and in the status file ($1), then stays: the pane keeps the modes the
// program left it in (a dead pane would not). The command runs in a shell
// of its own that first notes its process id in $1.pid and then becomes
// the program, so the test knows the program's id without searching.
static const char kWrapper[] =
    "status_file=$1; shift; "
    "sh -c 'echo $$ > \"$0.pid.new\" && mv \"$0.pid.new\" \"$0.pid\" && exec \"$@\"' \"$status_file\" \"$@\"; "
    "status=$?; printf '\\n[exited %d]\\n' \"$status\"; "
    "echo \"$status\" > \"$status_file.new\" && mv \"$status_file.new\" \"$status_file\"; "
    "exec sleep 86400";

// Must match what kWrapper prints: status 143 gives "[exited 143]".
std::string TmuxExitMarker(int status) { return "[exited " + std::to_string(status) + "]"; }

// Runs a program with the arguments, standard input from /dev/null,
// standard output (and with errorsToo its standard error) into *out when
// given. Returns its exit status, -1 when it could not run.
static int Run(const std::vector<std::string>& args, std::string* out, bool errorsToo = false) {
  // Built before fork: the child of a threaded test may not allocate.
  std::vector<char*> argv;
  // The pointers borrow from args, which outlives the exec; execvp does not change the strings.
  for (const std::string& arg : args) argv.push_back(const_cast<char*>(arg.c_str()));
  argv.push_back(nullptr);
  int pipeFds[2];
  // Close-on-exec keeps the pipe's own descriptors out of the program; the copies dup2 makes lack
  // the flag and stay open.
  if (pipe2(pipeFds, O_CLOEXEC) != 0) return -1;
  pid_t pid = fork();
  if (pid < 0) {
    close(pipeFds[0]);
    close(pipeFds[1]);
    return -1;
  }
  if (pid == 0) {
    int null = open("/dev/null", O_RDWR);
    dup2(null, STDIN_FILENO);
    dup2(pipeFds[1], STDOUT_FILENO);
    dup2(errorsToo ? pipeFds[1] : null, STDERR_FILENO);
    execvp(argv[0], argv.data());
    // _exit skips the exit handlers and buffered output copied from the test process. 127 is also
    // what a shell gives for a command not found.
    _exit(127);
  }
  // While the parent held this write end open, the read loop would never see end of file.
  close(pipeFds[1]);
  std::string text;
  char buffer[4096];
  for (;;) {
    ssize_t n = read(pipeFds[0], buffer, sizeof buffer);
    if (n > 0) {
      text.append(buffer, static_cast<size_t>(n));
    } else if (n == 0 || errno != EINTR) {
      break;
    }
  }
  close(pipeFds[0]);
  int status = 0;
  // Waiting comes after the pipe is drained; a child with more output than the pipe holds would
  // otherwise block in write and never end.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  if (out) *out = text;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

static int Tmux(const TmuxSession& session, std::vector<std::string> args, std::string* out = nullptr) {
  args.insert(args.begin(), {"tmux", "-u", "-L", session.socket});
  return Run(args, out);
}

static void SleepMs(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }

// The steady clock keeps a change of the system time from moving a deadline.
static uint64_t NowMs() {
  return static_cast<uint64_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                   std::chrono::steady_clock::now().time_since_epoch())
                                   .count());
}

bool TmuxAvailable() {
  std::string out;
  // With no tmux installed the exec fails and Run gives 127, so this is false.
  return Run({"tmux", "-V"}, &out) == 0 && out.rfind("tmux", 0) == 0;
}

static bool WriteConfig(const std::string& dir, const TmuxOptions& options) {
  std::ofstream file(dir + "/tmux.conf");
  // remain-on-exit keeps the pane when the wrapper itself dies, so TmuxWaitForExit can still ask
  // for its status. The two bell options let the alert-bell hook fire for the current window too,
  // and the hook adds one line to the bells file each time.
  file << "set -g escape-time 0\n"
       << "set -g status off\n"
       << "set -g remain-on-exit on\n"
       << "set -g default-terminal '" << options.term << "'\n"
       << "set -g history-limit 0\n"
       << "set -g monitor-bell on\n"
       << "set -g bell-action any\n"
       << "set-hook -g alert-bell 'run-shell \"echo bell >> " << dir << "/bells\"'\n";
  return static_cast<bool>(file);
}

bool StartTmux(TmuxSession* session, const TmuxOptions& options, std::string* error) {
  static std::atomic<unsigned> counter{0};
  char dir[] = "/tmp/pctmux-XXXXXX";
  if (!mkdtemp(dir)) {
    *error = std::string("cannot make a temporary folder: ") + strerror(errno);
    return false;
  }
  session->dir = dir;
  // Process id, counter and the random end of the folder name keep sockets apart between test
  // processes and between sessions of one process, as in pctest-4711-0-Ab3dEf.
  session->socket = "pctest-" + std::to_string(getpid()) + "-" + std::to_string(counter++) + "-" +
                    std::string(dir + strlen("/tmp/pctmux-"));
  session->target = "main:0.0";
  std::string config = session->dir + "/tmux.conf";
  if (!WriteConfig(session->dir, options)) {
    *error = "cannot write " + config;
    return false;
  }
  std::vector<std::string> args = {"tmux", "-u", "-L", session->socket, "-f", config,
                                   "new-session", "-d", "-s", "main",
                                   "-x", std::to_string(options.cols), "-y", std::to_string(options.rows)};
  if (!options.workDir.empty()) args.insert(args.end(), {"-c", options.workDir});
  for (const std::string& variable : options.environment) args.insert(args.end(), {"-e", variable});
  // A sanitizer build's messages go where the test run collects them.
  if (const char* log = getenv("PC_SANITIZER_LOG")) args.insert(args.end(), {"-e", std::string("PC_SANITIZER_LOG=") + log});
  // The words after kWrapper become the shell's parameters: "sh" is $0, the status file $1, and
  // after the shift "$@" is the command. Arguments with spaces or quotes therefore need no
  // escaping.
  args.insert(args.end(), {"sh", "-c", kWrapper, "sh", session->dir + "/status"});
  args.insert(args.end(), options.command.begin(), options.command.end());
  // A tmux of the test's own (a developer's session) must not be the one used.
  unsetenv("TMUX");
  std::string said;
  if (Run(args, &said, true) != 0) {
    *error = "tmux new-session failed: " + said;
    // In a fresh session running is still false, so this only removes the folder and its files.
    StopTmux(session);
    return false;
  }
  session->running = true;
  return true;
}

void StopTmux(TmuxSession* session) {
  if (session->running) {
    // The server leaves its socket file behind.
    std::string socketPath;
    Tmux(*session, {"display-message", "-p", "#{socket_path}"}, &socketPath);
    while (!socketPath.empty() && socketPath.back() == '\n') socketPath.pop_back();
    Tmux(*session, {"kill-server"});
    if (!socketPath.empty()) unlink(socketPath.c_str());
  }
  session->running = false;
  if (!session->dir.empty()) {
    for (const char* name : {"/tmux.conf", "/status", "/status.new", "/status.pid", "/status.pid.new", "/bells"}) unlink((session->dir + name).c_str());
    rmdir(session->dir.c_str());
    session->dir.clear();
  }
}

bool TmuxSendKeys(const TmuxSession& session, const std::vector<std::string>& keys) {
  for (const std::string& key : keys) {
    // Stops at the first key that fails; the keys before it have already been sent.
    if (Tmux(session, {"send-keys", "-t", session.target, key}) != 0) return false;
  }
  return true;
}

bool TmuxSendText(const TmuxSession& session, std::string_view text) {
  return Tmux(session, {"send-keys", "-t", session.target, "-l", std::string(text)}) == 0;
}

bool TmuxSendBytes(const TmuxSession& session, const std::vector<std::string>& hexBytes) {
  std::vector<std::string> args = {"send-keys", "-t", session.target, "-H"};
  args.insert(args.end(), hexBytes.begin(), hexBytes.end());
  return Tmux(session, args) == 0;
}

std::string TmuxCapture(const TmuxSession& session, bool escapes) {
  std::vector<std::string> args = {"capture-pane", "-p", "-N", "-t", session.target};
  if (escapes) args.push_back("-e");
  std::string out;
  // The result of the call is not checked: on failure the caller gets whatever was printed, often
  // nothing, and a polling caller simply looks again.
  Tmux(session, args, &out);
  return out;
}

bool TmuxWaitForText(const TmuxSession& session, std::string_view text, unsigned timeoutMs) {
  uint64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    // Looks before checking the time, so even a timeout of 0 gets one look. Rows are joined by
    // '\n', so text that wraps onto a second row is not found.
    if (TmuxCapture(session).find(text) != std::string::npos) return true;
    if (NowMs() >= deadline) return false;
    SleepMs(kPollIntervalMs);
  }
}

std::string TmuxFormat(const TmuxSession& session, std::string_view format) {
  std::string out;
  Tmux(session, {"display-message", "-p", "-t", session.target, std::string(format)}, &out);
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

bool TmuxResize(const TmuxSession& session, int cols, int rows) {
  return Tmux(session, {"resize-window", "-t", "main", "-x", std::to_string(cols), "-y",
                        std::to_string(rows)}) == 0;
}

// The process's state letter from /proc/PID/stat ("pid (name) state ...";
// the name may hold spaces and parentheses, so read after the last ')');
// 0 when the process is gone.
static char ProcessState(int pid) {
  std::string stat;
  if (!ReadProcText("/proc/" + std::to_string(pid) + "/stat", &stat)) return 0;
  size_t close = stat.rfind(')');
  return close != std::string::npos && close + 2 < stat.size() ? stat[close + 2] : 0;
}

int TmuxProgramPid(const TmuxSession& session) {
  // The wrapper notes the id just before the program starts; a test asks
  // after the program has shown something, so this wait is short.
  uint64_t deadline = NowMs() + 5000;
  int pid = 0;
  for (;;) {
    std::string text;
    if (ReadProcText(session.dir + "/status.pid", &text)) pid = atoi(text.c_str());
    if (pid > 0) break;
    if (NowMs() >= deadline) return 0;
    SleepMs(kPollIntervalMs);
  }
  // Ended: the wrapper has noted its status, or the process is gone or
  // not yet reaped.
  if (access((session.dir + "/status").c_str(), F_OK) == 0) return 0;
  char state = ProcessState(pid);
  return state == 0 || state == 'Z' || state == 'X' ? 0 : pid;
}

bool TmuxWaitForExit(const TmuxSession& session, int* status, unsigned timeoutMs) {
  uint64_t deadline = NowMs() + timeoutMs;
  for (;;) {
    std::ifstream file(session.dir + "/status");
    // The wrapper writes status.new and renames it, so a status file that can be opened already
    // holds the whole number.
    if (file >> *status) return true;
    // The wrapper itself was ended.
    std::string state = TmuxFormat(session, "#{pane_dead} #{pane_dead_status}");
    // A dead pane with exit status 3 reads "1 3"; the number starts after the first two
    // characters.
    if (state.rfind("1 ", 0) == 0) {
      *status = atoi(state.c_str() + 2);
      return true;
    }
    if (NowMs() >= deadline) return false;
    SleepMs(kPollIntervalMs);
  }
}

int TmuxBellCount(const TmuxSession& session) {
  std::ifstream file(session.dir + "/bells");
  int count = 0;
  // The hook creates the file at the first bell, so a missing file counts as 0.
  for (std::string line; std::getline(file, line);) ++count;
  return count;
}

// --- Reading a capture with escapes ---

static size_t Utf8Length(unsigned char lead) {
  // The high bits of the lead byte give the length: 0xC3 & 0xE0 is 0xC0, so two bytes.
  if (lead < 0x80) return 1;
  if ((lead & 0xE0) == 0xC0) return 2;
  if ((lead & 0xF0) == 0xE0) return 3;
  if ((lead & 0xF8) == 0xF0) return 4;
  // A stray continuation byte or invalid lead counts as one byte, so callers always move forward.
  return 1;
}

std::vector<std::string> SplitGlyphs(std::string_view row) {
  std::vector<std::string> glyphs;
  for (size_t i = 0; i < row.size();) {
    // A sequence cut off by the end of the row is clipped to the bytes that are left.
    size_t length = std::min(Utf8Length(static_cast<unsigned char>(row[i])), row.size() - i);
    glyphs.emplace_back(row.substr(i, length));
    i += length;
  }
  return glyphs;
}

// SGR parameters, as tmux writes them: 0 reset; 1, 4, 5, 7 on, 22, 24, 25,
// 27 off; 30-37 / 90-97 foreground, 40-47 / 100-107 background, 38;5;N and
// 48;5;N the 256 colours (38;2;R;G;B is kept as -2), 39 / 49 default.
static void ApplySgr(const std::vector<int>& params, StyledCell* style) {
  // Parameters act from left to right on the style in force: 0;1;31 clears everything, then sets
  // bold and colour 1.
  for (size_t i = 0; i < params.size(); ++i) {
    int p = params[i];
    if (p == 0) {
      *style = StyledCell{};
    } else if (p == 1) {
      style->bold = true;
    } else if (p == 4) {
      style->underline = true;
    } else if (p == 5) {
      style->blink = true;
    } else if (p == 7) {
      style->reverse = true;
    } else if (p == 22) {
      style->bold = false;
    } else if (p == 24) {
      style->underline = false;
    } else if (p == 25) {
      style->blink = false;
    } else if (p == 27) {
      style->reverse = false;
    } else if (p >= 30 && p <= 37) {
      style->foreground = p - 30;
    } else if (p >= 90 && p <= 97) {
      // Bright colours follow the eight normal ones: 94 becomes 12.
      style->foreground = p - 90 + 8;
    } else if (p >= 40 && p <= 47) {
      style->background = p - 40;
    } else if (p >= 100 && p <= 107) {
      style->background = p - 100 + 8;
    } else if (p == 39) {
      style->foreground = -1;
    } else if (p == 49) {
      style->background = -1;
    } else if (p == 38 || p == 48) {
      int* colour = p == 38 ? &style->foreground : &style->background;
      if (i + 2 < params.size() && params[i + 1] == 5) {
        *colour = params[i + 2];
        // Steps over the 5 and N, which would otherwise be read as attributes: in 38;5;1 they
        // would turn on blink and bold.
        i += 2;
      } else if (i + 4 < params.size() && params[i + 1] == 2) {
        *colour = -2;
        i += 4;
      }
    }
  }
}

// Goes through the capture once, keeping the style in force in one StyledCell. It carries over
// from cell to cell and from row to row until an SGR sequence changes it, and each glyph is stored
// with a copy.
StyledScreen ParseStyledScreen(std::string_view captured) {
  // Starts with one row so that screen.back() is valid from the first cell on.
  StyledScreen screen(1);
  StyledCell style;
  for (size_t i = 0; i < captured.size();) {
    char c = captured[i];
    if (c == '\n') {
      screen.emplace_back();
      ++i;
    } else if (c == '\033' && i + 1 < captured.size() && captured[i + 1] == '[') {
      // Looks for the final byte, 0x40 to 0x7E. If the capture ends before one comes, i moves past
      // the end and the loop stops.
      size_t end = i + 2;
      while (end < captured.size() && !(captured[end] >= 0x40 && captured[end] <= 0x7E)) ++end;
      if (end < captured.size() && captured[end] == 'm') {
        std::vector<int> params;
        std::string number;
        // Includes the final 'm', which closes the last number as ';' closes the others: "1;31m"
        // gives 1 and 31, and a bare "m" gives 0, a reset.
        for (size_t k = i + 2; k <= end; ++k) {
          char d = captured[k];
          if (d >= '0' && d <= '9') {
            number += d;
          } else {
            params.push_back(number.empty() ? 0 : atoi(number.c_str()));
            number.clear();
          }
        }
        ApplySgr(params, &style);
      }
      i = end + 1;
    } else if (c == '\033') {
      i += 2;  // some other escape: not a cell
    } else {
      size_t length = std::min(Utf8Length(static_cast<unsigned char>(c)), captured.size() - i);
      StyledCell cell = style;
      cell.glyph = std::string(captured.substr(i, length));
      screen.back().push_back(cell);
      i += length;
    }
  }
  // The newline after the last row has opened one row too many. Only that one is dropped, and an
  // empty capture gives no rows.
  if (screen.back().empty()) screen.pop_back();
  return screen;
}

}  // namespace pc::testing
