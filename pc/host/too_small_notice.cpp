/*
 * Formats one sentence with the needed and the actual size, then wraps it greedily at spaces into
 * at most rows lines of at most cols characters.
 */
#include "pc/host/too_small_notice.h"

#include <cstdio>

#include "pc/video.h"

namespace pc::host {

std::vector<std::string> TooSmallNotice(const char* display, int cols, int rows) {
  char text[160];
  snprintf(text, sizeof text, "This program needs a %s of at least %d x %d; this one is %d x %d.", display,
           kScreenCols, kScreenRows, cols, rows);
  std::vector<std::string> lines;
  // A width of 0 would cut nothing off a word, and the inner loop would never end.
  if (cols < 1 || rows < 1) return lines;
  const size_t width = static_cast<size_t>(cols);
  std::string line;
  for (const char* at = text; *at;) {
    std::string word;
    while (*at && *at != ' ') word += *at++;
    while (*at == ' ') ++at;
    // One word may take several passes: at width 5, "program" first pushes out "This", then leaves
    // "progr" as a line and "am" to start the next.
    while (!word.empty()) {
      if (!line.empty() && line.size() + 1 + word.size() > width) {
        lines.push_back(line);
        line.clear();
      }
      if (line.empty() && word.size() > width) {  // longer than a whole line: cut
        lines.push_back(word.substr(0, width));
        word.erase(0, width);
        continue;
      }
      if (!line.empty()) line += ' ';
      line += word;
      word.clear();
    }
  }
  if (!line.empty()) lines.push_back(line);
  if (lines.size() > static_cast<size_t>(rows)) lines.resize(static_cast<size_t>(rows));
  return lines;
}

}  // namespace pc::host
