/*
 * Builds the start of a temporary file's name and takes finished names apart; SplitTemporaryName
 * does all the parsing, and the two functions after it reuse its answer.
 */
#include "pc/host/temporary_name.h"

#include <cstdlib>

#include "pc/host/atomic_file.h"

namespace pc::host {

std::string TemporaryPrefix(const std::string& dir, const std::string& leaf, long pid) {
  return dir + "." + leaf.substr(0, kMaxTemporaryStem) + "." + std::to_string(pid) + "-";
}

bool SplitTemporaryName(std::string_view name, std::string* leaf, long* pid) {
  if (!name.starts_with('.') || !name.ends_with(kTemporarySuffix)) return false;
  // For ".tmp" alone this length wraps to npos, the body becomes "tmp", and the missing dot
  // rejects it.
  std::string_view body = name.substr(1, name.size() - 1 - kTemporarySuffix.size());
  // The last dot counts because the leaf may hold dots: ".a.txt.12-3.tmp" gives leaf "a.txt" and
  // pid 12.
  size_t dot = body.rfind('.');
  if (dot == std::string_view::npos || dot == 0) return false;
  std::string_view tail = body.substr(dot + 1);
  size_t dash = tail.find('-');
  if (dash == std::string_view::npos || dash == 0 || dash + 1 == tail.size()) return false;
  for (size_t i = 0; i < tail.size(); ++i) {
    if (i != dash && (tail[i] < '0' || tail[i] > '9')) return false;
  }
  *leaf = body.substr(0, dot);
  *pid = strtol(std::string(tail.substr(0, dash)).c_str(), nullptr, 10);
  return *pid > 0;
}

bool TemporaryLeaf(std::string_view name, std::string* leaf) {
  long pid = 0;
  return SplitTemporaryName(name, leaf, &pid);
}

bool IsTemporaryOf(std::string_view name, const std::string& leaf) {
  std::string found;
  // Names carry only the cut leaf, so the full one must be cut alike before comparing.
  return TemporaryLeaf(name, &found) && found == leaf.substr(0, kMaxTemporaryStem);
}

}  // namespace pc::host
