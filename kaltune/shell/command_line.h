// kaltune's command line, for batch work in a workshop. Without arguments
// that start with "--" the program is interactive, exactly as ever (the
// first argument "300" is its 300 mode, with or without the options); with
// a job it runs that one job without the screen, tells its progress and
// result on standard error (listings on standard output), and ends with
//   0  the job succeeded (--diff: the files are equal)
//   1  the job failed, with the reason: the port and the frame, the
//      device's refusal or the result's text, or the file (--diff: the
//      files differ)
//   2  a usage error: unknown option, missing or extra argument, a bad value
//
//   kaltune [300] --read FILE.DAT [--port P]
//   kaltune [300] --write FILE.DAT [--port P]
//   kaltune --show FILE.DAT
//   kaltune --diff A.DAT B.DAT
//   kaltune --report FILE.DAT [OUT] [--plain]
//   kaltune --export-csv FILE.DAT [OUT.csv]
//   kaltune --import-csv IN.csv FILE.DAT [--renumber]
//   kaltune [300] [--port P]          the interactive program on port P
//   kaltune --list-ports | --help | --version
//
// P is COM1, COM2 or the path of a serial device. The port, the tone
// display and the printer strings come from KALTUNE.CFG (read as the
// program reads it, never written by a job).
#pragma once

namespace kaltune {

// Returned when the interactive program should start (after --port has
// taken effect through ApplyInteractivePort).
constexpr int kStartInteractive = -1;

// The exit status of the job, or kStartInteractive.
int RunCommandLine(int argc, char** argv);

// After Startup read the configuration: the port --port named for an
// interactive run takes the configuration's place (unsaved).
void ApplyInteractivePort();

}  // namespace kaltune
