// What a display smaller than the PC screen shows instead of it, on every
// host: one sentence with both sizes, broken between words to fit the
// columns there are, and cut at the rows there are.
#pragma once

#include <string>
#include <vector>

namespace pc::host {

// display names what the user resizes ("terminal", "window"); cols and rows
// are its size now.
std::vector<std::string> TooSmallNotice(const char* display, int cols, int rows);

}  // namespace pc::host
