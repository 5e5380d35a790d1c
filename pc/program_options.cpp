/*
 * Scans the arguments from left to right; the first one that settles the outcome ends the scan, so
 * --help before an unknown option gives 0, after it 2.
 */
#include "pc/program_options.h"

#include <cstdio>

#include "radioprog_version.h"

namespace pc {

int StandardOptions(int argc, char** argv, const ProgramDescription& program,
                    std::initializer_list<std::string_view> ownOptions) {
  for (int i = 1; i < argc; ++i) {
    std::string_view arg = argv[i];
    if (!arg.starts_with("--")) continue;
    if (arg == "--help") {
      fputs(program.usage, stdout);
      return 0;
    }
    if (arg == "--version") {
      printf("%s %s (radioprog %s)\n", program.name, program.versionText, RADIOPROG_VERSION);
      return 0;
    }
    bool own = false;
    // The whole argument must match: with --log listed, --log=x is still unknown.
    for (std::string_view o : ownOptions) own = own || arg == o;
    if (!own) {
      fprintf(stderr, "%s: unknown option %.*s\n%s", program.name, int(arg.size()), arg.data(), program.usage);
      return 2;
    }
  }
  return kGoOn;
}

}  // namespace pc
