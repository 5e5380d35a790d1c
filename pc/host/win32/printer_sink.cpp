// Printer sinks on Windows: a file appended to, a device written into, or
// |COMMAND run by cmd.exe with the bytes on its standard input (its output
// goes to NUL). The command reads a named pipe whose end here is written
// overlapped: a write the pipe has no room for stays pending until the
// reader takes its bytes, the sink reports full meanwhile, and the write's
// event is what the idle wait sleeps on, so a spooler goes on the moment
// the reader makes room. (An anonymous pipe has no such event.)
#include "pc/host/printer_sink.h"
#include "pc/host/printer_mapping.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "pc/host/end_signals.h"
#include "pc/host/win32/text.h"

namespace pc::host {

constexpr DWORD kPipeBytes = 64 * 1024;

// The target is a path (a file or a device) or a command for cmd.exe.
struct PrinterSink : PrinterSinkName {
  HANDLE handle = INVALID_HANDLE_VALUE;
  HANDLE process = nullptr;
  // A pipe's write that waits for the reader, and the bytes it holds.
  OVERLAPPED write{};
  bool writePending = false;
  std::string pendingBytes;
};

static struct {
  PrinterSink sinks[kPrinterSinkCount];
  bool exitHandlerInstalled = false;
  unsigned pipes = 0;  // makes each pipe's name new
} printerSinks;

static PrinterSink* SinkAt(int sink) {
  if (sink < 0 || sink >= kPrinterSinkCount) return nullptr;
  PrinterSink* s = &printerSinks.sinks[sink];
  NamePrinterSink(s, sink);
  return s;
}

static bool Absent(const PrinterSink* s) { return PrinterSinkAbsent(*s); }

// A device rather than a file: a DOS device name (LPT1, PRN, NUL; a colon
// may follow), a device path (\\.\NAME) or a share itself with nothing
// below it (\\HOST\PRINTER, a printer shared by a PC or a print server).
// One is opened as it is, to write into; there is no file to create or to
// append to, and nothing to ask before it is opened.
static bool IsDevice(const std::string& target) {
  auto separator = [](char c) { return c == '\\' || c == '/'; };
  if (target.size() > 4 && separator(target[0]) && separator(target[1]) && target[2] == '.' && separator(target[3]))
    return true;
  if (target.size() > 2 && separator(target[0]) && separator(target[1])) {
    size_t host = target.find_first_of("\\/", 2);
    if (host == std::string::npos || host == 2) return false;
    size_t below = target.find_first_of("\\/", host + 1);
    return host + 1 < target.size() && (below == std::string::npos || below + 1 == target.size());
  }
  std::string name;
  for (char c : target) name += static_cast<char>(toupper(static_cast<unsigned char>(c)));
  if (!name.empty() && name.back() == ':') name.pop_back();
  if (name == "PRN" || name == "NUL" || name == "AUX") return true;
  return name.size() == 4 && (name.starts_with("LPT") || name.starts_with("COM")) && name[3] >= '1' && name[3] <= '9';
}

static bool OpenFile(PrinterSink* s) {
  bool device = IsDevice(s->target);
  s->handle = CreateFileW(WideText(s->target).c_str(), device ? GENERIC_WRITE : FILE_APPEND_DATA,
                          FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, device ? OPEN_EXISTING : OPEN_ALWAYS,
                          FILE_ATTRIBUTE_NORMAL, nullptr);
  s->opened = s->handle != INVALID_HANDLE_VALUE;
  if (!s->opened) s->failure = SystemErrorText(GetLastError());
  return s->opened;
}

static bool OpenPipe(PrinterSink* s) {
  SECURITY_ATTRIBUTES inherit{sizeof(SECURITY_ATTRIBUTES), nullptr, TRUE};
  std::wstring name = L"\\\\.\\pipe\\radioprog-printer-" + std::to_wstring(GetCurrentProcessId()) + L"-" +
                      std::to_wstring(++printerSinks.pipes);
  // Our end is not inherited; the command's is.
  HANDLE writeEnd = CreateNamedPipeW(name.c_str(), PIPE_ACCESS_OUTBOUND | FILE_FLAG_OVERLAPPED | FILE_FLAG_FIRST_PIPE_INSTANCE,
                                     PIPE_TYPE_BYTE | PIPE_WAIT, 1, kPipeBytes, 0, 0, nullptr);
  if (writeEnd == INVALID_HANDLE_VALUE) {
    s->failure = "no pipe for the command: " + SystemErrorText(GetLastError());
    return false;
  }
  HANDLE readEnd = CreateFileW(name.c_str(), GENERIC_READ, 0, &inherit, OPEN_EXISTING, 0, nullptr);
  HANDLE written = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  if (readEnd == INVALID_HANDLE_VALUE || !written) {
    s->failure = "no pipe for the command: " + SystemErrorText(GetLastError());
    if (readEnd != INVALID_HANDLE_VALUE) CloseHandle(readEnd);
    if (written) CloseHandle(written);
    CloseHandle(writeEnd);
    return false;
  }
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
    CloseHandle(written);
    s->failure = "cmd.exe cannot be started: " + SystemErrorText(startError);
    return false;
  }
  s->opened = true;
  CloseHandle(process.hThread);
  s->handle = writeEnd;
  s->write = OVERLAPPED{};
  s->write.hEvent = written;
  s->process = process.hProcess;
  if (!printerSinks.exitHandlerInstalled) {
    atexit(ClosePrinterSinks);
    printerSinks.exitHandlerInstalled = true;
  }
  return true;
}

static void CloseSink(PrinterSink* s) {
  if (s->writePending) {
    // What the command has not read yet gets the moment a quick one needs.
    if (WaitForSingleObject(s->write.hEvent, kCommandExitWaitMs) != WAIT_OBJECT_0) CancelIoEx(s->handle, &s->write);
    DWORD put = 0;
    GetOverlappedResult(s->handle, &s->write, &put, TRUE);
    s->writePending = false;
  }
  if (s->handle != INVALID_HANDLE_VALUE) CloseHandle(s->handle);
  s->handle = INVALID_HANDLE_VALUE;
  if (s->write.hEvent) CloseHandle(s->write.hEvent);
  s->write.hEvent = nullptr;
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

// True once the pipe's pending write (if any) has ended: its bytes are
// with the reader, or the sink failed.
static bool WriteDone(PrinterSink* s) {
  if (!s->writePending) return true;
  DWORD put = 0;
  if (GetOverlappedResult(s->handle, &s->write, &put, FALSE)) {
    s->writePending = false;
    return true;
  }
  DWORD error = GetLastError();
  if (error == ERROR_IO_INCOMPLETE) return false;
  s->writePending = false;
  Fail(s, error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? "the command stopped reading" : SystemErrorText(error));
  return true;
}

// Waits until the pipe has no pending write, at most until deadline; false
// when one is still pending then, or a signal that ends the program came.
static bool WaitForWrite(PrinterSink* s, ULONGLONG deadline) {
  while (!WriteDone(s)) {
    ULONGLONG now = GetTickCount64();
    if (now >= deadline) return false;
    HANDLE waits[2] = {s->write.hEvent, reinterpret_cast<HANDLE>(WakeHandle())};
    DWORD woke = WaitForMultipleObjects(2, waits, FALSE, static_cast<DWORD>(deadline - now));
    if (woke == WAIT_OBJECT_0 + 1 || PendingEndSignal() != 0) return false;
  }
  return true;
}

// The bytes go to the pipe as one overlapped write. A caller that allows a
// wait gets back what the reader has taken when the call returns, as from
// a blocking pipe. One that allows none (a byte at the strobe) has it taken
// at once; if the pipe has no room, it stays pending, the sink is full
// until the reader takes it, and the idle wait sleeps on its event.
static size_t WritePipe(PrinterSink* s, const uint8_t* bytes, size_t count, unsigned waitMs) {
  ULONGLONG deadline = GetTickCount64() + waitMs;
  // A reader that made no room for the whole wait is stuck; a caller that
  // allowed no wait merely found the printer busy.
  auto stuck = [&] {
    if (waitMs > 0 && PendingEndSignal() == 0) Fail(s, "it took nothing for " + std::to_string(waitMs / 1000) + " s");
  };
  if (!WaitForWrite(s, deadline)) {
    stuck();
    return 0;
  }
  if (s->failed) return 0;
  if (CommandEnded(s)) {
    Fail(s, "the command ended");
    return 0;
  }
  s->pendingBytes.assign(reinterpret_cast<const char*>(bytes), count);
  ResetEvent(s->write.hEvent);
  if (!WriteFile(s->handle, s->pendingBytes.data(), static_cast<DWORD>(count), nullptr, &s->write) &&
      GetLastError() != ERROR_IO_PENDING) {
    DWORD error = GetLastError();
    Fail(s, error == ERROR_BROKEN_PIPE || error == ERROR_NO_DATA ? "the command stopped reading" : SystemErrorText(error));
    return 0;
  }
  s->writePending = true;  // done or not, WriteDone collects it
  if (waitMs == 0) return count;
  if (WaitForWrite(s, deadline)) return s->failed ? 0 : count;
  // What the reader took by now is taken; the rest is not.
  CancelIoEx(s->handle, &s->write);
  DWORD put = 0;
  GetOverlappedResult(s->handle, &s->write, &put, TRUE);
  s->writePending = false;
  stuck();
  return put;
}

PrinterSinkState QueryPrinterSink(int sink) {
  PrinterSink* s = SinkAt(sink);
  if (!s || Absent(s)) return PrinterSinkState::absent;
  if (s->failed) return PrinterSinkState::failed;
  if (s->handle == INVALID_HANDLE_VALUE) {
    if (s->isPipe || IsDevice(s->target)) return PrinterSinkState::ready;
    DWORD attributes = GetFileAttributesW(WideText(s->target).c_str());
    bool usable = attributes == INVALID_FILE_ATTRIBUTES ? GetLastError() == ERROR_FILE_NOT_FOUND
                                                         : !(attributes & (FILE_ATTRIBUTE_DIRECTORY | FILE_ATTRIBUTE_READONLY));
    return usable ? PrinterSinkState::ready : PrinterSinkState::failed;
  }
  if (!WriteDone(s)) return PrinterSinkState::full;
  if (s->failed) return PrinterSinkState::failed;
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
  if (s->isPipe) return WritePipe(s, bytes, count, waitMs);
  size_t taken = 0;
  while (taken < count) {
    DWORD put = 0;
    if (!WriteFile(s->handle, bytes + taken, static_cast<DWORD>(count - taken), &put, nullptr)) {
      Fail(s, SystemErrorText(GetLastError()));  // a full disk, a device gone
      return taken;
    }
    if (put == 0) {
      Fail(s, "it took nothing");
      return taken;
    }
    taken += put;
  }
  return taken;
}

PrinterSinkInfo DescribePrinterSink(int sink) {
  PrinterSink* s = SinkAt(sink);
  return s ? DescribePrinterSinkName(*s) : PrinterSinkInfo{};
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

void AddPrinterWaits(WaitSet* set) {
  for (PrinterSink& s : printerSinks.sinks)
    if (s.writePending && !s.failed) AddWait(set, reinterpret_cast<WaitHandle>(s.write.hEvent), kWaitOutput);
}

// The next query or write collects the write the wait saw end.
void FinishPrinterWaits(const WaitSet&) {}

}  // namespace pc::host
