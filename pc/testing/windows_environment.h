// setenv, unsetenv, mkdtemp and mkdir with a mode for the tests of the Windows build, which set the
// environment the way the Linux tests do (the C run-time has _putenv_s).
#pragma once

#ifdef _WIN32
#include <direct.h>
#include <io.h>
#include <stdlib.h>
#include <string.h>

inline int setenv(const char* name, const char* value, int overwrite) {
  if (!overwrite && getenv(name)) return 0;
  return _putenv_s(name, value);
}

inline int unsetenv(const char* name) { return _putenv_s(name, ""); }

inline int mkdir(const char* path, int) { return _mkdir(path); }

// A new directory from a pattern ending in XXXXXX, as mkdtemp makes it.
inline char* mkdtemp(char* pattern) {
  size_t length = strlen(pattern) + 1;
  for (int attempt = 0; attempt < 100; ++attempt) {
    char* copy = static_cast<char*>(malloc(length));
    memcpy(copy, pattern, length);
    bool made = _mktemp_s(copy, length) == 0 && _mkdir(copy) == 0;
    if (made) memcpy(pattern, copy, length);
    free(copy);
    if (made) return pattern;
  }
  return nullptr;
}
#endif
