// End-to-end tests in a real terminal: a program run in tmux, typed at with
// send-keys and read back with capture-pane.
//
// StartTmux starts a private tmux server (its own socket, no user
// configuration, status line off, Esc passed on at once) with one window of
// the chosen size, and runs the command in it through a small shell wrapper
// that, when the program ends, prints TmuxExitMarker(status), notes the
// status in a file and then waits in the pane; so after the program has
// gone the test can still read the screen, the exit status and the pane's
// modes (alternate screen, cursor) as the program left them.
// Every call is a tmux client run by fork and exec; nothing here uses a
// shell of the test's own. StopTmux ends the server and removes its files.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pc::testing {

struct TmuxOptions {
  std::vector<std::string> command;       // the program and its arguments
  std::string term = "tmux-256color";     // TERM inside the window
  std::vector<std::string> environment;   // "NAME=value" for the program
  std::string workDir;                    // empty: the test's current folder
  int cols = 80;
  int rows = 25;
};

struct TmuxSession {
  std::string socket;  // tmux -L name, unique to this session
  std::string dir;     // private folder: the server's configuration, the exit status
  std::string target;  // the window's pane
  bool running = false;
};

// True when a tmux client can be run here.
bool TmuxAvailable();

bool StartTmux(TmuxSession* session, const TmuxOptions& options, std::string* error);
void StopTmux(TmuxSession* session);

// Keys by tmux name ("Enter", "Escape", "F1", "M-w", "C-q", "BSpace", ...),
// each sent as one send-keys call.
bool TmuxSendKeys(const TmuxSession& session, const std::vector<std::string>& keys);
// Text typed as it stands (send-keys -l).
bool TmuxSendText(const TmuxSession& session, std::string_view text);
// Bytes given in hex ("7f", "08"), sent as they are (send-keys -H).
bool TmuxSendBytes(const TmuxSession& session, const std::vector<std::string>& hexBytes);

// The pane's screen, one line per row joined by '\n', trailing blanks kept.
// With escapes, the SGR sequences of each cell's colours and attributes too
// (capture-pane -e); ParseStyledScreen reads that form.
std::string TmuxCapture(const TmuxSession& session, bool escapes = false);
// Polls the screen about every 20 ms until text is on it.
bool TmuxWaitForText(const TmuxSession& session, std::string_view text, unsigned timeoutMs);

// A tmux format for the pane, e.g. "#{alternate_on} #{cursor_flag}".
std::string TmuxFormat(const TmuxSession& session, std::string_view format);
bool TmuxResize(const TmuxSession& session, int cols, int rows);

// The program's process id, as the wrapper noted it just before starting
// the program (waited for up to 5 s); 0 once the program has ended.
int TmuxProgramPid(const TmuxSession& session);
// Waits until the program has ended and the wrapper with it; the status is
// the program's exit code, or 128 + the signal that ended it.
bool TmuxWaitForExit(const TmuxSession& session, int* status, unsigned timeoutMs);
// Bells the pane has rung so far (tmux's alert-bell hook; bells that come
// in one burst of output count once).
int TmuxBellCount(const TmuxSession& session);

// What the wrapper prints when the program has ended.
std::string TmuxExitMarker(int status);

// One cell of a screen captured with escapes. Colours are terminal colour
// numbers (0-7 normal, 8-15 bright, up to 255), -1 the terminal's default.
struct StyledCell {
  std::string glyph;  // UTF-8
  int foreground = -1;
  int background = -1;
  bool bold = false;
  bool underline = false;
  bool blink = false;
  bool reverse = false;
};
using StyledScreen = std::vector<std::vector<StyledCell>>;

StyledScreen ParseStyledScreen(std::string_view captured);

// The UTF-8 characters of one row of a plain capture.
std::vector<std::string> SplitGlyphs(std::string_view row);

}  // namespace pc::testing
