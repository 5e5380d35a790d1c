/*
 * Numbers temporary names and keeps one process-wide list of unfinished saves, which they leave
 * singly or all together.
 */
#include "pc/host/open_temporaries.h"

#include <algorithm>

#include "pc/host/temporary_name.h"

namespace pc::host {

static struct {
  unsigned serial = 0;
  std::vector<OpenTemporary> open;  // saves begun and not yet ended
} temporaries = {};

std::string NextTemporaryPath(const std::string& prefix) {
  return prefix + std::to_string(++temporaries.serial) + std::string(kTemporarySuffix);
}

void RememberTemporary(int fd, const std::string& path) { temporaries.open.push_back(OpenTemporary{fd, path}); }

// Call before closing fd: the system reuses descriptor numbers, and an old entry left behind would
// be matched first.
void ForgetTemporary(int fd) {
  auto& open = temporaries.open;
  auto it = std::find_if(open.begin(), open.end(), [fd](const OpenTemporary& t) { return t.fd == fd; });
  if (it != open.end()) open.erase(it);
}

std::vector<OpenTemporary> TakeOpenTemporaries() {
  std::vector<OpenTemporary> taken;
  // The swap empties the list, so a second call returns nothing.
  taken.swap(temporaries.open);
  return taken;
}

}  // namespace pc::host
