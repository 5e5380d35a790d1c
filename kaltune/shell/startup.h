// Start and end of kaltune: the units in their start order, Startup (the
// message file, the "300" switch, the status bar, an empty radio data
// image, the band table and the configuration) and the shutdown.
//
// Files beside the program: when the program path holds "KALTUNE.EXE",
// its first occurrence is replaced by the file's name, as on DOS;
// otherwise the name goes into the program's directory. The message file
// is looked for there, then in the current directory; the configuration
// first in the current directory, then beside the program.
//
// The terminal is taken only once the message file has been found: without
// one the fatal text goes to standard output with no terminal codes, from
// a script as from a terminal.
//
// Callers may rely on: Startup returns false when no message file could
// be loaded, and then has written "Fatal Error: Message file not found" to
// standard output and changed nothing on the screen; or when the display
// cannot be opened after that, with the reason in *displayError.
#pragma once

#include <string>
#include <string_view>

namespace kaltune {

constexpr const char* kProgramFileName = "KALTUNE.EXE";
constexpr const char* kMessageFileName = "KALTUNE.MSG";
constexpr const char* kMessageFileMissing = "Fatal Error: Message file not found";
constexpr const char* kMode300Switch = "300";


// The name of a file beside the program at programPath.
std::string BesideProgram(std::string_view programPath, std::string_view fileName);

// Task switcher, window system, message unit, keyboard queue, serial
// driver, printer device, print spooler; and the shell's own state reset.
void StartUnits();

bool Startup(std::string* displayError = nullptr);

// What a job of the command line needs of Startup, without the screen:
// the message file (false without one), the "300" switch, an empty radio
// data image, the band table and the configuration, which is read as
// Startup reads it and never written. *configPath: the file that was read,
// empty when there was none.
bool StartupForJob(std::string* configPath);

// Writes the configuration when it changed, gives the yield vector back,
// hides the top window and clears the screen.
void Shutdown();

}  // namespace kaltune
