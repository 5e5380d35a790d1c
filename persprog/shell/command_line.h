// persprog's command line, for batch work in a workshop. Started without
// arguments the program is interactive, exactly as ever; with arguments it
// runs one job without the screen, tells its progress and result on
// standard error (listings on standard output), and ends with
//   0  the job succeeded (--diff: the files are equal)
//   1  the job failed, with the reason: the device and frame, or the file
//      (--diff: the files differ)
//   2  a usage error: unknown option, missing or extra argument, a bad value
//
//   persprog [--port DEVICE]             (interactive, on that device)
//   persprog --read FILE.CHN [--port COM1|COM2|DEVICE] [--model NUMBER]
//   persprog --write FILE.CHN [--serial N] [--port COM1|COM2|DEVICE]
//   persprog --show FILE.CHN
//   persprog --diff A.CHN B.CHN
//   persprog --export-csv FILE.CHN [OUT.csv]
//   persprog --import-csv IN.csv FILE.CHN [--model NUMBER]
//   persprog --list-ports [--port DEVICE]
//   persprog --help | --version
//
// The port and radio come from TRV.INI (read, never written), or the
// defaults when it is missing; --port and --model choose them instead
// (--model as the model check does: version A, EEPROM 2). --port DEVICE
// maps both COM ports to DEVICE for the run (pc/serial_ports.h), so the
// port TRV.INI or the setup menu chooses is that device.
#pragma once

namespace persprog {

// RunCommandLine's answer when the arguments asked for no job, only a
// device for the interactive program (the mapping is then in place).
constexpr int kRunInteractive = -1;

// The exit status, or kRunInteractive.
int RunCommandLine(int argc, char** argv);

}  // namespace persprog
