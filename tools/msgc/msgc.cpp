// msgc SOURCE OUTPUT      compiles a message source into a message file
// msgc --dump FILE [OUT]  writes a message file back as source (stdout
//                         without OUT); problems found go to stderr
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "pc/host/atomic_file.h"
#include "radioprog_version.h"
#include "msg_file.h"
#include "msg_source.h"

namespace {

bool ReadFile(const std::string& path, std::string* bytes) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return false;
  bytes->assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  return true;
}

// Saved as the programs save: a temporary of its own beside the output,
// synced and renamed over it, so builds running at once never share a
// temporary and a reader never sees half a file.
bool WriteFile(const std::string& path, const void* data, size_t size) {
  int error = pc::host::SaveFileAtomically(path, data, size);
  if (error != 0) fprintf(stderr, "msgc: %s: %s\n", path.c_str(), strerror(error));
  return error == 0;
}

constexpr const char* kUsage = "usage: msgc SOURCE OUTPUT\n       msgc --dump FILE.MSG [OUTPUT]\n       msgc --help | --version\n";

int Usage() {
  fputs(kUsage, stderr);
  return 2;
}

int Compile(const std::string& sourcePath, const std::string& outPath) {
  std::string source;
  if (!ReadFile(sourcePath, &source)) {
    fprintf(stderr, "msgc: cannot read %s\n", sourcePath.c_str());
    return 1;
  }
  msgc::MessageSet messages;
  std::string error;
  std::vector<uint8_t> file;
  if (!msgc::ParseSource(source, &messages, &error) || !msgc::BuildMessageFile(messages, &file, &error)) {
    fprintf(stderr, "%s: %s\n", sourcePath.c_str(), error.c_str());
    return 1;
  }
  if (!WriteFile(outPath, file.data(), file.size())) {
    fprintf(stderr, "msgc: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return 0;
}

int Dump(const std::string& path, const std::string& outPath) {
  std::string bytes;
  if (!ReadFile(path, &bytes)) {
    fprintf(stderr, "msgc: cannot read %s\n", path.c_str());
    return 1;
  }
  std::vector<std::string> problems;
  msgc::MessageSet messages = msgc::ReadMessageFile(std::vector<uint8_t>(bytes.begin(), bytes.end()), &problems);
  for (const std::string& p : problems) fprintf(stderr, "%s: %s\n", path.c_str(), p.c_str());
  std::string source = msgc::FormatSource(messages);
  if (outPath.empty()) {
    fwrite(source.data(), 1, source.size(), stdout);
  } else if (!WriteFile(outPath, source.data(), source.size())) {
    fprintf(stderr, "msgc: cannot write %s\n", outPath.c_str());
    return 1;
  }
  return problems.empty() ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  if (args.size() == 1 && args[0] == "--help") {
    fputs(kUsage, stdout);
    return 0;
  }
  if (args.size() == 1 && args[0] == "--version") {
    printf("msgc (radioprog) %s\n", RADIOPROG_VERSION);
    return 0;
  }
  if (!args.empty() && args[0] == "--dump") {
    if (args.size() < 2 || args.size() > 3) return Usage();
    return Dump(args[1], args.size() == 3 ? args[2] : "");
  }
  if (args.size() != 2 || args[0].starts_with("--") || args[1].starts_with("--")) return Usage();
  return Compile(args[0], args[1]);
}
