// What both msgc targets check of a message set they got: written as
// source it parses back to the same set, and built into a file it reads
// back to the same set with no problem.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "tools/msgc/msg_file.h"
#include "tools/msgc/msg_source.h"

namespace msgc_fuzz {

inline void Fail(const char* what, const std::string& detail) {
  fprintf(stderr, "msgc fuzz: %s: %s\n", what, detail.c_str());
  abort();
}

inline bool Same(const msgc::MessageSet& a, const msgc::MessageSet& b) {
  if (a.size() != b.size()) return false;
  for (auto i = a.begin(), j = b.begin(); i != a.end(); ++i, ++j)
    if (i->first != j->first || i->second.isLong != j->second.isLong || i->second.text != j->second.text) return false;
  return true;
}

inline void CheckRoundTrips(const msgc::MessageSet& messages) {
  std::string source = msgc::FormatSource(messages);
  msgc::MessageSet again;
  std::string error;
  if (!msgc::ParseSource(source, &again, &error)) Fail("its own source does not parse", error);
  if (!Same(messages, again)) Fail("its own source parses to other texts", source.substr(0, 200));

  std::vector<uint8_t> file;
  if (!msgc::BuildMessageFile(messages, &file, &error)) return;  // too long a text, a number out of range
  std::vector<std::string> problems;
  msgc::MessageSet read = msgc::ReadMessageFile(file, &problems);
  if (!problems.empty()) Fail("a built file reads with a problem", problems[0]);
  if (!Same(messages, read)) Fail("a built file reads back other texts", source.substr(0, 200));
}

}  // namespace msgc_fuzz
