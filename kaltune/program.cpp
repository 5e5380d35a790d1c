#include "kaltune/program.h"

#include <cstdio>
#include <string>

#include "kaltune/data/channel_list.h"
#include "kaltune/data/parameter_editor.h"
#include "kaltune/link/serial_driver.h"
#include "kaltune/link/transfers.h"
#include "kaltune/data/frequency_coding.h"
#include "kaltune/print/print_spooler.h"
#include "kaltune/print/printer_check.h"
#include "kaltune/print/report.h"
#include "kaltune/screen/task_switcher.h"
#include "kaltune/shell/file_dialog.h"
#include "kaltune/shell/main_screen.h"
#include "kaltune/messages/messages.h"
#include "kaltune/shell/shell_hooks.h"
#include "kaltune/shell/command_line.h"
#include "kaltune/shell/read_backup.h"
#include "kaltune/shell/startup.h"
#include "kaltune/shell/status_bar.h"
#include "pc/machine.h"

namespace {

// The units above the shell's own reach it through its hooks; the editor
// hands its keys to the shell's dispatcher.
void ConnectUnits() {
  using namespace kaltune;
  shellHooks.parameterEditor = ParameterEditor;
  shellHooks.moveField = MoveField;
  shellHooks.moveGroup = MoveGroup;
  shellHooks.setMarkingMode = SetMarkingMode;
  shellHooks.setAllMarks = SetAllMarks;
  shellHooks.toggleMark = ToggleMark;
  shellHooks.channelList = ChannelList;
  // Data files and printing.
  shellHooks.packFrequencies = PackFrequencies;
  shellHooks.saveFileDialog = SaveFileDialog;
  shellHooks.loadCommand = LoadCommand;
  shellHooks.initPrinterDevice = InitPrinterDevice;
  shellHooks.initPrintSpooler = InitPrintSpooler;
  shellHooks.spoolerHasText = SpoolerPrinting;
  shellHooks.spoolerSendByte = SpoolerStep;
  shellHooks.printReport = PrintCommand;  // the report, when its printer can print
  shellHooks.tellLostReport = TellLostReport;
  fieldKeyDispatcher = DispatchFieldKey;
}

}  // namespace

// A job of the command line, or the units in their start order, Startup,
// the main screen, and the way out. The program ends with exit code 0 whether or not the message file
// was found; only a terminal that cannot be used ends it with 1. The
// terminal is opened after the message file was found (in Startup), so
// that the fatal text of a missing one needs no terminal.
int KaltuneMain(int argc, char** argv) {
  using namespace kaltune;
  int jobStatus = RunCommandLine(argc, argv);
  if (jobStatus != kStartInteractive) return jobStatus;
  std::string error;
  pc::MachineOptions options;
  options.openDisplayLater = true;
  if (!pc::StartMachine(argc, argv, options, &error)) {
    fprintf(stderr, "kaltune: %s\n", error.c_str());
    return 1;
  }
  shellHooks.initSerialDriver = InitSerial;
  shellHooks.clearTransferResult = ClearTransferResult;
  shellHooks.readFromDevice = ReadFromDevice;
  shellHooks.writeToDevice = WriteToDevice;
  transferHooks.imageRead = BackupAfterRead;
  ConnectUnits();
  StartUnits();
  if (Startup(&error)) {
    ApplyInteractivePort();
    MainScreen();
    Shutdown();
  } else {
    RestoreYieldVector();  // the task switcher took it in StartUnits
  }
  CloseSerial();  // the IRQ vectors and mask as the program found them
  CloseMessages();
  pc::StopMachine();
  if (!error.empty()) {
    fprintf(stderr, "kaltune: %s\n", error.c_str());
    return 1;
  }
  return 0;
}
