// The command lines' shared argument reading: a table of argument lists to
// the request they give or the usage error (exit 2).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "pc/batch_job.h"

namespace {

enum : int { kRead = 1, kDiff = 2, kExport = 3 };

pc::JobSyntax Syntax(bool repeatReplaces) {
  return {"prog", "usage: prog\n",
          {{"--read", kRead, 1, 0}, {"--diff", kDiff, 2, 0}, {"--export", kExport, 1, 1}},
          {"--port"}, {"--plain"}, repeatReplaces};
}

TEST(JobArguments, ReadIntoARequestOrAUsageError) {
  struct Case {
    std::vector<std::string> args;
    bool repeatReplaces;
    int status;
    int command;
    std::vector<std::string> files;
    std::string port;  // --port's value
    bool plain;
  } cases[] = {
      {{"--read", "a"}, false, 0, kRead, {"a"}, "", false},
      {{"--port", "COM2", "--read", "a"}, false, 0, kRead, {"a"}, "COM2", false},
      {{"--export", "a", "b", "--plain"}, false, 0, kExport, {"a", "b"}, "", true},
      {{"--export", "a", "--plain"}, false, 0, kExport, {"a"}, "", true},  // the optional file stops at an option
      {{"--port", "x"}, false, 0, 0, {}, "x", false},                     // no job: the caller decides
      {{"--read"}, false, 2, 0, {}, "", false},
      {{"--diff", "a"}, false, 2, 0, {}, "", false},
      {{"--read", "a", "b"}, false, 2, 0, {}, "", false},                 // b is unexpected
      {{"--read", "a", "--diff", "b", "c"}, false, 2, 0, {}, "", false},  // one job at a time
      {{"--bogus"}, false, 2, 0, {}, "", false},
      {{"--read", "a", "--port"}, false, 2, 0, {}, "", false},            // --port needs a value
      {{"--port", "COM1", "--port", "COM2", "--read", "a"}, false, 2, 0, {}, "", false},
      {{"--port", "COM1", "--port", "COM2", "--read", "a"}, true, 0, kRead, {"a"}, "COM2", false},
      {{"--plain", "--plain", "--read", "a"}, true, 0, kRead, {"a"}, "", true},
  };
  for (const Case& c : cases) {
    std::string shown;
    for (const std::string& a : c.args) shown += a + " ";
    pc::JobRequest request;
    int status = pc::ParseJobArguments(Syntax(c.repeatReplaces), c.args, &request);
    EXPECT_EQ(status, c.status) << shown;
    if (status != 0) continue;
    EXPECT_EQ(request.command, c.command) << shown;
    EXPECT_EQ(request.files, c.files) << shown;
    EXPECT_EQ(request.Value("--port"), c.port) << shown;
    EXPECT_EQ(request.Has("--plain"), c.plain) << shown;
    EXPECT_EQ(request.options.size(), (c.port.empty() ? 0u : 1u) + (c.plain ? 1u : 0u)) << shown << "each option once";
  }
}

}  // namespace
