// The options every program takes before it starts its screen: --help and
// --version print to standard output and end with 0; any other argument
// that starts with "--" and is not one of the program's own prints the
// usage to standard error and ends with 2. Other arguments (kaltune's
// "300") are left to the program.
//
// Callers may rely on: nothing is written and the machine is not touched
// when no argument starts with "--".
#pragma once

#include <initializer_list>
#include <string_view>

namespace pc {

struct ProgramDescription {
  const char* name;         // "kaltune"
  const char* versionText;  // the program's own version, "V2.08"
  const char* usage;        // whole lines, each ending in a line feed
};

constexpr int kGoOn = -1;

// kGoOn when the program should start; otherwise its exit code, the text
// written. Options in ownOptions are the caller's and pass untouched.
int StandardOptions(int argc, char** argv, const ProgramDescription& program,
                    std::initializer_list<std::string_view> ownOptions = {});

}  // namespace pc
