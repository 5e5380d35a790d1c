// The serial line of a simulator. On Linux: a pseudo-terminal whose slave
// is linked to a path the program opens as its COM port, or a real serial
// device (for a null-modem test of a cable). On Windows, which has no
// pseudo-terminals: a COM port, joined to the program's port by a
// null-modem cable or a virtual null-modem pair.
//
// A pseudo-terminal carries no baud rate, but its master sees the termios
// the program set on the slave, so a simulator can pace its bytes at the
// program's line rate and see its word format.
//
// The host's part is tools/common/posix/ or tools/common/win32/; the
// pacing and the option parsing (sim_line.cpp) are the same on both.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

struct SimPort;  // Windows: the open COM port and its pending read

struct SimLine {
  int fd = -1;           // POSIX: master side, or the device
  int slaveFd = -1;      // POSIX: held open so the master never sees a hang-up
  SimPort* port = nullptr;
  std::string linkPath;  // symlink to remove at exit
  bool pseudoTerminal = false;
  // Breaks come in the byte stream as marks (MarkBreaks); otherwise an
  // idle gap is all a simulator has to fall back into step by.
  bool breaksMarked = false;
  // As a USB adapter's latency timer (--hold-ms): bytes sent are handed
  // over in packets of kHeldPacketBytes, a packet that does not fill at
  // holdMicros after its first byte. 0: at once.
  unsigned holdMicros = 0;
};

// An FTDI chip's USB packet: 64 bytes, two of them its status.
constexpr size_t kHeldPacketBytes = 62;

struct LineFormat {
  unsigned baud;
  unsigned dataBits;
  bool parity;
  unsigned stopBits;
};

// What this host offers for a usage text: the line options' synopsis and
// their help lines (format: the device's line format, "1200 baud 8-O-2").
bool PseudoTerminalsOffered();
std::string LineOptionsSynopsis();
std::string LineOptionsHelp(const std::string& format);

// Creates a pseudo-terminal in raw mode and links its slave to path
// (replacing a stale link; anything else at path is refused and kept).
// False with the reason in *error (always on Windows).
bool OpenPseudoTerminalLink(SimLine* line, const std::string& path, std::string* error);
// Opens a real serial device in raw mode at the given format (on Windows
// "COMn" or "\\.\COMn").
bool OpenSerialDevice(SimLine* line, const std::string& path, const LineFormat& format, std::string* error);
// A real device: a received break reads as FFh 00h 00h, a byte with a
// framing or parity error as FFh 00h and the byte, and a data FFh as FFh
// FFh, so a simulator can tell a break from a zero byte; sets breaksMarked.
// Windows cannot say where in the bytes a break came: there it marks
// nothing and succeeds.
bool MarkBreaks(SimLine* line, std::string* error);
void CloseLine(SimLine* line);

// The line format the program set (pseudo-terminal) or the device's. A
// pseudo-terminal keeps the baud rate and stop bits the program set but
// forces 8 data bits without parity, so there the word format is taken as
// assumedWord's (data bits and parity).
LineFormat ReadLineFormat(const SimLine& line, const LineFormat& assumedWord);

// Microseconds one character takes on the wire in this format.
unsigned CharacterMicros(const LineFormat& format);

// Waits up to timeoutMs (< 0: without a limit) for input; reads what is
// there. Returns the number of bytes read, 0 on time-out or when a stop is
// requested (at once, also when it comes during the wait), -1 when the
// line is gone.
int ReadLine(const SimLine& line, uint8_t* buffer, size_t size, int timeoutMs);

// Sends bytes; with paceMicros > 0 one at a time, each after that long.
// With the line's holdMicros, the bytes reach the far end in held packets
// instead (a packet's bytes still take their paced time to fill it).
bool WriteLine(const SimLine& line, const uint8_t* bytes, size_t count, unsigned paceMicros);
// Sends all the bytes at once (the host's part of WriteLine).
bool WriteAll(const SimLine& line, const uint8_t* bytes, size_t count);

// Replaces a file's contents atomically (temporary file, then rename).
bool SaveFileAtomically(const std::string& path, const uint8_t* bytes, size_t count);

// Microseconds on a monotonic clock, and a sleep of that many.
uint64_t MonotonicMicros();
void SleepMicros(uint64_t micros);

// From now on Ctrl-C and the host's other stop signals request a stop:
// StopRequested() is true and a ReadLine waiting ends, so a simulator
// waits for its next byte without waking to look.
void CatchStopSignals();
bool StopRequested();

// A decimal option value in low..high; false for anything else (empty,
// not all digits, out of range), which the simulators refuse as usage.
bool ParseNumber(const std::string& text, long long low, long long high, long long* out);
