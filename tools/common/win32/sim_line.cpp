// The simulators' line on Windows: a COM port (\\.\COMn) opened for
// overlapped I/O. A read of one byte stays pending while the simulator
// waits (no time-outs on the port: it ends when the byte comes), and the
// wait on its event is what takes the time limit; the bytes queued behind
// that byte are then taken at once. WaitCommEvent spins under wine on a
// pseudo-terminal, and there a read with the "first byte" time-outs never
// ends, so neither is used.
//
// Breaks: ClearCommError's CE_BREAK says that one came, not where among
// the bytes, so nothing is marked and the idle gap resynchronises.
#include "tools/common/win32/sim_port.h"

#include <signal.h>

#include <algorithm>
#include <string>

#include "pc/host/atomic_file.h"
#include "pc/host/win32/com_port_path.h"
#include "pc/host/win32/text.h"

#ifndef CREATE_WAITABLE_TIMER_HIGH_RESOLUTION
#define CREATE_WAITABLE_TIMER_HIGH_RESOLUTION 0x00000002
#endif

constexpr DWORD kDriverQueueBytes = 4096;

static struct {
  LARGE_INTEGER frequency{};
  HANDLE timer = nullptr;
  volatile LONG stop = 0;
  HANDLE stopEvent = nullptr;  // set with stop: ends the wait of ReadLine
} winLine = {};

bool PseudoTerminalsOffered() { return false; }

std::string LineOptionsSynopsis() { return "--device COMn"; }

std::string LineOptionsHelp(const std::string& format) {
  return "  --device COMn    serve on COM port n, or \\\\.\\COMn (" + format + ");\n"
         "                   a null-modem cable or pair of ports joins it to the program's\n"
         "                   (Windows has no pseudo-terminals, so there is no --link)\n";
}

bool OpenPseudoTerminalLink(SimLine*, const std::string&, std::string* error) {
  *error = "Windows has no pseudo-terminals: serve a COM port with --device COMn";
  return false;
}

// "COM3" and "\\.\COM3" both name the port; COM10 and up need the long form.
static bool Refuse(HANDLE handle, std::string* error, const std::string& what) {
  *error = what + " (" + pc::host::SystemErrorText(GetLastError()) + ")";
  CloseHandle(handle);
  return false;
}

bool OpenSerialDevice(SimLine* line, const std::string& path, const LineFormat& format, std::string* error) {
  std::wstring device = pc::host::WideText(pc::host::ComPortDevicePath(path));
  HANDLE handle = CreateFileW(device.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr, OPEN_EXISTING,
                              FILE_FLAG_OVERLAPPED, nullptr);
  if (handle == INVALID_HANDLE_VALUE) {
    *error = path + ": " + pc::host::SystemErrorText(GetLastError());
    return false;
  }
  DCB saved{};
  saved.DCBlength = sizeof saved;
  if (!GetCommState(handle, &saved)) return Refuse(handle, error, path + ": not a serial port");
  // Binary, no flow control, no character replaced or dropped, errors not
  // stopping the line, DTR and RTS on as a box or device expects them.
  DCB dcb = saved;
  dcb.BaudRate = format.baud;
  dcb.ByteSize = static_cast<BYTE>(format.dataBits);
  dcb.Parity = format.parity ? ODDPARITY : NOPARITY;
  dcb.fParity = format.parity;
  dcb.StopBits = format.stopBits == 2 ? TWOSTOPBITS : ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fOutxCtsFlow = dcb.fOutxDsrFlow = dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = dcb.fInX = FALSE;
  dcb.fErrorChar = dcb.fNull = dcb.fAbortOnError = FALSE;
  dcb.fDtrControl = DTR_CONTROL_ENABLE;
  dcb.fRtsControl = RTS_CONTROL_ENABLE;
  char text[80];
  snprintf(text, sizeof text, "%s: the driver refused %u baud %u-%c-%u", path.c_str(), format.baud, format.dataBits,
           format.parity ? 'O' : 'N', format.stopBits);
  if (!SetCommState(handle, &dcb)) return Refuse(handle, error, text);
  // No time-outs: a read ends when its bytes have come.
  COMMTIMEOUTS timeouts{0, 0, 0, 0, 0};
  SetupComm(handle, kDriverQueueBytes, kDriverQueueBytes);
  if (!SetCommTimeouts(handle, &timeouts)) return Refuse(handle, error, path + ": cannot set up the port");
  PurgeComm(handle, PURGE_RXCLEAR | PURGE_TXCLEAR | PURGE_RXABORT | PURGE_TXABORT);

  AdoptPortHandle(line, handle, format);
  line->port->comPort = true;
  line->port->saved = saved;
  return true;
}

void AdoptPortHandle(SimLine* line, HANDLE handle, const LineFormat& format) {
  SimPort* port = new SimPort{};
  port->handle = handle;
  port->format = format;
  port->read.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  port->write.hEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  line->port = port;
  line->pseudoTerminal = false;
}

bool MarkBreaks(SimLine*, std::string*) { return true; }

void CloseLine(SimLine* line) {
  if (SimPort* port = line->port) {
    CancelIo(port->handle);
    DWORD ignored = 0;
    if (port->readPending) GetOverlappedResult(port->handle, &port->read, &ignored, TRUE);
    if (port->comPort) SetCommState(port->handle, &port->saved);
    CloseHandle(port->read.hEvent);
    CloseHandle(port->write.hEvent);
    CloseHandle(port->handle);
    delete port;
  }
  *line = SimLine{};
}

// The format as set: a driver's read-back is not what the wire carries
// everywhere (wine sets a rate no termios constant names through a
// divisor, and reads back 38400 for 7200).
LineFormat ReadLineFormat(const SimLine& line, const LineFormat& assumedWord) {
  return line.port ? line.port->format : assumedWord;
}

// The bytes the driver holds behind the first, without waiting.
static size_t TakeQueued(SimPort* port, uint8_t* buffer, size_t size) {
  COMSTAT status{};
  DWORD errors = 0;
  if (size == 0 || !port->comPort || !ClearCommError(port->handle, &errors, &status) || status.cbInQue == 0)
    return 0;
  DWORD want = static_cast<DWORD>(std::min<size_t>(status.cbInQue, size));
  ResetEvent(port->read.hEvent);
  DWORD got = 0;
  if (!ReadFile(port->handle, buffer, want, &got, &port->read)) {
    if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(port->handle, &port->read, &got, TRUE)) return 0;
  }
  return got;
}

int ReadLine(const SimLine& line, uint8_t* buffer, size_t size, int timeoutMs) {
  SimPort* port = line.port;
  if (!port) return -1;
  if (size == 0) return 0;
  DWORD got = 0;
  if (!port->readPending) {
    ResetEvent(port->read.hEvent);
    if (!ReadFile(port->handle, &port->first, 1, &got, &port->read)) {
      if (GetLastError() != ERROR_IO_PENDING) return -1;
      port->readPending = true;
    }
  }
  if (port->readPending) {
    if (winLine.stop) return 0;
    HANDLE events[2] = {port->read.hEvent, winLine.stopEvent};
    DWORD waited = WaitForMultipleObjects(winLine.stopEvent ? 2 : 1, events, FALSE,
                                          timeoutMs < 0 ? INFINITE : static_cast<DWORD>(timeoutMs));
    if (waited == WAIT_TIMEOUT || waited == WAIT_OBJECT_0 + 1) return 0;
    if (waited != WAIT_OBJECT_0) return -1;
    if (!GetOverlappedResult(port->handle, &port->read, &got, FALSE)) {
      if (GetLastError() == ERROR_IO_INCOMPLETE) return 0;
      port->readPending = false;
      return -1;
    }
    port->readPending = false;
  }
  if (got == 0) return 0;
  buffer[0] = port->first;
  return static_cast<int>(1 + TakeQueued(port, buffer + 1, size - 1));
}

bool WriteAll(const SimLine& line, const uint8_t* bytes, size_t count) {
  SimPort* port = line.port;
  if (!port) return false;
  while (count > 0) {
    DWORD want = static_cast<DWORD>(std::min<size_t>(count, 1u << 16));
    DWORD put = 0;
    ResetEvent(port->write.hEvent);
    if (!WriteFile(port->handle, bytes, want, &put, &port->write)) {
      if (GetLastError() != ERROR_IO_PENDING || !GetOverlappedResult(port->handle, &port->write, &put, TRUE))
        return false;
    }
    if (put == 0) return false;
    bytes += put;
    count -= put;
  }
  return true;
}

bool SaveFileAtomically(const std::string& path, const uint8_t* bytes, size_t count) {
  return pc::host::SaveFileAtomically(path, bytes, count) == 0;
}

uint64_t MonotonicMicros() {
  if (winLine.frequency.QuadPart == 0) QueryPerformanceFrequency(&winLine.frequency);
  LARGE_INTEGER now{};
  QueryPerformanceCounter(&now);
  uint64_t ticks = static_cast<uint64_t>(now.QuadPart), perSecond = static_cast<uint64_t>(winLine.frequency.QuadPart);
  return ticks / perSecond * 1000000u + ticks % perSecond * 1000000u / perSecond;
}

// A waitable timer, of high resolution where the system has one: Sleep
// counts in the system's timer ticks, up to 15.6 ms, longer than a
// character at 1200 baud.
void SleepMicros(uint64_t micros) {
  if (!winLine.timer) {
    winLine.timer = CreateWaitableTimerExW(nullptr, nullptr, CREATE_WAITABLE_TIMER_HIGH_RESOLUTION, TIMER_ALL_ACCESS);
    if (!winLine.timer) winLine.timer = CreateWaitableTimerW(nullptr, TRUE, nullptr);
  }
  LARGE_INTEGER due{};
  due.QuadPart = -static_cast<LONGLONG>(micros * 10);  // relative, in 100 ns
  if (winLine.timer && SetWaitableTimer(winLine.timer, &due, 0, nullptr, nullptr, FALSE)) {
    WaitForSingleObject(winLine.timer, INFINITE);
    return;
  }
  Sleep(static_cast<DWORD>((micros + 999) / 1000));
}

// The C run-time calls this from the console's control handler thread.
static void OnStop(int) {
  winLine.stop = 1;
  if (winLine.stopEvent) SetEvent(winLine.stopEvent);
}

void CatchStopSignals() {
  if (!winLine.stopEvent) winLine.stopEvent = CreateEventW(nullptr, TRUE, FALSE, nullptr);
  signal(SIGINT, OnStop);
  signal(SIGTERM, OnStop);
  signal(SIGBREAK, OnStop);
}

bool StopRequested() { return winLine.stop != 0; }
