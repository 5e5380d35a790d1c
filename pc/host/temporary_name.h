// The names of the temporaries atomic saves write beside their files,
// ".LEAF.pid-n.tmp", the same on every host: built here for a new one and
// taken apart here for a directory listing or a clean-up.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace pc::host {

constexpr size_t kMaxTemporaryStem = 200;  // keeps ".stem.pid-n.tmp" under NAME_MAX
constexpr std::string_view kTemporarySuffix = ".tmp";

// dir + "." + leaf (cut to kMaxTemporaryStem) + "." + pid + "-"; the
// temporary's serial number and kTemporarySuffix follow.
std::string TemporaryPrefix(const std::string& dir, const std::string& leaf, long pid);

// True with *leaf and *pid (above 0) for a name ".LEAF.pid-n.tmp" whose pid
// and n are digits and whose LEAF is not empty.
bool SplitTemporaryName(std::string_view name, std::string* leaf, long* pid);

}  // namespace pc::host
