/*
 * Runs the interactive program from start to exit: RunShell starts the units and loads the setup
 * record, loops in the main menu, then saves the record and restores the screen. Settings travel
 * between these steps in shared globals, which UnpackSetup fills at the start and PackSetup
 * gathers up again before the save.
 */
#include "persprog/shell/main_menu.h"

#include "pc/crt.h"
#include "persprog/link/serial_port.h"
#include "persprog/personality/image.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"
#include "persprog/shell/setup_file.h"
#include "persprog/shell/setup_menu.h"

namespace persprog {

enum MainRow { kRowSetUp = 1, kRowExitProgram = 2 };

static struct {
  uint8_t startAttr = 0x07;  // text attribute found at start, restored at exit
  bool saveError = false;
} shell;

std::string GoodbyeLine() { return std::string(kGoodbyeText) + kVersionText; }

static int PickMainRow() {
  menuItems[0].clear();
  menuItems[1] = "i:  Set up Programming Parameters";
  menuItems[2] = "ii: Exit Program";
  CenterText(kHintRow, " Press <ESC> key to exit from TARVEX PROGRAMMER ");
  pc::crt::GotoXY(21, 20);
  // Codes 18h and 19h show as up and down arrows in the PC character set.
  pc::crt::Write("Press \x18 or \x19 to select, <CR> to accept");
  ScreenRegion* box = nullptr;
  int choice = PickMenu(kColumnCentre, 9, 35, 2, 1, menuItems, box, DoubleFrame);
  DiscardRegion(box);
  // Esc counts as the exit row, so MainMenu has one way out.
  return choice == kEscResult ? kRowExitProgram : choice;
}

void MainMenu() {
  for (;;) {
    extendedOptions = OptionLevelExtended();
    // Index 0 gives the digit '1', index 1 gives '2'.
    comDigit = static_cast<char>(portIndex + '1');
    ResetImage();
    linkFailed = false;
    DrawHeader();
    DrawStatusLine();
    int choice = PickMainRow();
    pc::crt::GotoXY(1, kHintRow);
    pc::crt::WriteLn(RuleLine());
    CenterText(kHintRow, " Press <ESC> to return to main menu ");
    if (choice != kRowSetUp) return;
    SetupMenu();
  }
}

static void StartUp() {
  // Taken before the screen kit starts, while the attribute is still the one found.
  shell.startAttr = pc::crt::TextAttr;
  StartScreenKit();
  StartSerialUnit();  // the units start in order: screen kit, then the serial unit
  linkFailed = false;
  shell.saveError = false;
  savedCursorShape = HideCursor();
  fileInfo = "No File Information";
  modelNumber.clear();
  DrawHeader();
  LoadSetupFile();
  UnpackSetup();
  // The model number is asked afresh every time the setup menu opens.
  modelNumber.clear();
  abortFlag = false;
}

static void ShutDown() {
  PackSetup();
  SaveSetupFile(true);
  // Must precede ClrScr, which fills the screen with the current attribute.
  pc::crt::TextAttr = shell.startAttr;
  pc::crt::ClrScr();
  SetCursorShape(savedCursorShape);
  pc::crt::GotoXY(1, 1);
  pc::crt::Write(GoodbyeLine());
}

int RunShell() {
  StartUp();
  MainMenu();
  ShutDown();
  return 0;
}

}  // namespace persprog
