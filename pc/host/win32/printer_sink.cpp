// Printer sinks on Windows: a file appended to, or |COMMAND run by cmd.exe
// with the bytes on its standard input (its output goes to NUL). The pipe
// does not block: a reader that is slow makes a write report full, and the
// spooler tries again at a later pass (no handle tells when a pipe has room
// again, so the idle wait does not wait for it; the next tick wakes it).
#include "pc/host/printer_sink.h"
#include "pc/host/printer_mapping.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "pc/host/end_signals.h"
#include "pc/host/win32/text.h"

namespace pc::host {

constexpr DWORD kPipeBytes = 64 * 1024;
constexpr DWORD kFullRetryMs = 5;

struct PrinterSink {
  bool named = false;
  bool isPipe = false;
  std::string target;
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE process = nullptr;
  bool failed = false;
  std::string failure;  // why it failed, in the system's words
  bool opened = false;  // it was open since it was named
};

static struct {
  PrinterSink sinks[kPrinterSinkCount];
  bool exitHandlerInstalled = false;
} printerSinks;

static PrinterSink* SinkAt(int sink) {
  if (sink < 0 || sink >= kPrinterSinkCount) return nullptr;
  PrinterSink* s = &printerSinks.sinks[sink];
  if (!s->named) {
    PrinterMapping mapping = ReadPrinterMapping(sink);
    s->isPipe = mapping.isPipe;
    s->target = mapping.target;
    s->failed = !mapping.failure.empty();
    s->failure = mapping.failure;
    s->named = true;
  }
  return s;
}

static bool Absent(const PrinterSink* s) { return !s->isPipe && s->target.empty(); }

static bool OpenFile(PrinterSink* s) {
  s->handle = CreateFileW(WideText(s->target).c_str(), FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr,
                          OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  s->opened = s->handle != INVALID_HANDLE_VALUE;
  if (!s->opened) s->failure = SystemErrorText(GetLastError());
  return s->opened;
}

static bool OpenPipe(PrinterSink* s) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  HANDLE readEnd = nullptr, writeEnd = nullptr;
  if (!CreatePipe(&readEnd, &writeEnd, &inherit, kPipeBytes)) return false;
  SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
  HANDLE nul = CreateFileW(L"NUL", GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit, OPEN_EXISTING, 0,
                           nullptr);
  STARTUPINFOW start{};
  start.cb = sizeof start;
  start.dwFlags = STARTF_USESTDHANDLES;
  start.hStdInput = readEnd;
  start.hStdOutput = nul;
  start.hStdError = nul;
  std::wstring command = L"cmd.exe /d /c " + WideText(s->target);
  PROCESS_INFORMATION process{};
  // Its own process group keeps the console's Ctrl-C away from it.
  BOOL started = CreateProcessW(nullptr, command.data(), nullptr, nullptr, TRUE,
                                CREATE_NEW_PROCESS_GROUP | CREATE_NO_WINDOW, nullptr, nullptr, &start, &process);
  DWORD startError = started ? 0 : GetLastError();
  CloseHandle(readEnd);
  if (nul != INVALID_HANDLE_VALUE) CloseHandle(nul);
  if (!started) {
    CloseHandle(writeEnd);
    s->failure = "cmd.exe cannot be started: " + SystemErrorText(startError);
    return false;
  }
  s->opened = true;
  CloseHandle(process.hThread);
  DWORD mode = PIPE_NOWAIT;
  SetNamedPipeHandleState(writeEnd, &mode, nullptr, nullptr);
  s->handle = writeEnd;
  s->process = process.hProcess;
  if (!printerSinks.exitHandlerInstalled) {
    atexit(ClosePrinterSinks);
    printerSinks.exitHandlerInstalled = true;
  }
  return true;
}

static void CloseSink(PrinterSink* s) {
  if (s->handle != INVALID_HANDLE_VALUE) CloseHandle(s->handle);
  s->handle = INVALID_HANDLE_VALUE;
  if (s->process) {
    // The command has its input ended; let it write out what it has.
    WaitForSingleObject(s->process, kCommandExitWaitMs);
    CloseHandle(s->process);
  }
  s->process = nullptr;
}

static void Fail(PrinterSink* s, const std::string& why) {
  CloseSink(s);
  s->failed = true;
  if (s->failure.empty()) s->failure = why;
}

static bool CommandEnded(const PrinterSink* s) {
  return s->process && WaitForSingleObject(s->process, 0) == WAIT_OBJECT_0;
}

PrinterSinkState QueryPrinterSink(int sink) {
  PrinterSink* s = SinkAt(sink);
  if (!s || Absent(s)) return PrinterSinkState::absent;
  if (s->failed) return PrinterSinkState::failed;
  if (s->handle == INVALID_HANDLE_VALUE) {
    if (s->isPipe) return PrinterSinkState::ready;
    DWORD attributes = GetFileAttributesW(WideText(s->target).c_str());
    bool usable = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() == ERROR_FILE_NOT_FOUND
                                                         : !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    return usable ? PrinterSinkState::ready : PrinterSinkState::failed;
  }
  if (CommandEnded(s)) {
    Fail(s, "the command ended");
    return PrinterSinkState::failed;
  }
  return PrinterSinkState::ready;
}

size_t WritePrinterSink(int sink, const uint8_t* bytes, size_t count, unsigned waitMs) {
  PrinterSink* s = SinkAt(sink);
  if (!s || Absent(s) || s->failed || count == 0) return 0;
  if (s->handle == INVALID_HANDLE_VALUE && !(s->isPipe ? OpenPipe(s) : OpenFile(s))) {
    Fail(s, "it cannot be opened");
    return 0;
  }
  ULONGLONG deadline = GetTickCount64() + waitMs;
  size_t taken = 0;
  while (taken < count) {
    DWORD put = 0;
    if (!WriteFile(s->handle, bytes + taken, static_cast<DWORD>(count - taken), &put, nullptr)) {
      Fail(s, SystemErrorText(GetLastError()));  // the command ended, the disk is full
      return taken;
    }
    taken += put;
    if (put > 0) continue;
    if (CommandEnded(s)) {
      Fail(s, "the command ended");
      return taken;
    }
    // A pipe whose reader has not made room.
    if (GetTickCount64() >= deadline) {
      if (waitMs > 0) Fail(s, "the command took nothing for " + std::to_string(waitMs) + " ms");
      return taken;
    }
    if (WaitForSingleObject(reinterpret_cast<HANDLE>(WakeHandle()), kFullRetryMs) == WAIT_OBJECT_0 ||
        PendingEndSignal() != 0)
      return taken;
  }
  return taken;
}

PrinterSinkInfo DescribePrinterSink(int sink) {
  PrinterSink* s = SinkAt(sink);
  if (!s) return {};
  return PrinterSinkInfo{s->isPipe ? "|" + s->target : s->target, s->failed ? s->failure : "", s->opened};
}

PrinterSinkState OpenPrinterSink(int sink) {
  PrinterSink* s = SinkAt(sink);
  if (!s) return PrinterSinkState::absent;
  if (s->failed) {
    CloseSink(s);
    *s = PrinterSink{};
    s = SinkAt(sink);
  }
  if (!Absent(s) && !s->failed && s->handle == INVALID_HANDLE_VALUE) {
    if (s->isPipe) OpenPipe(s);
    else OpenFile(s);
    if (!s->opened) Fail(s, "it cannot be opened");
  }
  return QueryPrinterSink(sink);
}

void ClosePrinterSinks() {
  for (PrinterSink& s : printerSinks.sinks) {
    CloseSink(&s);
    s = PrinterSink{};
  }
}

void AddPrinterWaits(WaitSet*) {}
void FinishPrinterWaits(const WaitSet&) {}

}  // namespace pc::host
