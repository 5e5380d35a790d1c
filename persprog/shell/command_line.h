// persprog's command line, for batch work in a workshop. Started without
// arguments the program is interactive, exactly as ever; with arguments it
// runs one job without the screen, tells its progress and result on
// standard error (listings on standard output), and ends with
//   0  the job succeeded (--diff: the files are equal)
//   1  the job failed, with the reason: the device and frame, or the file
//      (--diff: the files differ)
//   2  a usage error: unknown option, missing or extra argument, a bad value
//
//   persprog --read FILE.CHN [--port COM1|COM2] [--model NUMBER]
//   persprog --write FILE.CHN [--serial N] [--port COM1|COM2]
//   persprog --show FILE.CHN
//   persprog --diff A.CHN B.CHN
//   persprog --export-csv FILE.CHN [OUT.csv]
//   persprog --import-csv IN.csv FILE.CHN [--model NUMBER]
//   persprog --help | --version
//
// The port and radio come from TRV.INI (read, never written), or the
// defaults when it is missing; --port and --model choose them instead
// (--model as the model check does: version A, EEPROM 2).
#pragma once

namespace persprog {

// The exit status.
int RunCommandLine(int argc, char** argv);

}  // namespace persprog
