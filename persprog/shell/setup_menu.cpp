#include "persprog/shell/setup_menu.h"

#include "pc/crt.h"
#include "pc/serial_ports.h"
#include "pc/video.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/shell/data_source_menu.h"
#include "persprog/shell/model_check.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace persprog {

// The values double as list rows and PickMenu results, so they must keep the order in which
// PickSetupRow fills menuItems.
enum SetupRow { kRowPort = 1, kRowVersionOrEeprom = 2, kRowReadWrite = 3, kRowExit = 4 };

static constexpr int kPromptColumn = 10;
static constexpr int kPromptRow = 5;

static void Prompt(const std::string& text) {
  pc::crt::GotoXY(kPromptColumn, kPromptRow);
  pc::crt::Write(text);
}

static bool HasSoftwareVersion() { return radioType == '3' || radioType == '4'; }

// A two-row list under the setup menu. Esc discards its box and gives 0;
// a choice is applied by the caller, then the status line is redrawn and
// the box restored.
static int PickSecondList(const char* first, const char* second, int width, int bar,
                          ScreenRegion*& box) {
  menuItems[1] = first;
  menuItems[2] = second;
  int choice = PickMenu(kColumnCentre, 10, width, 2, bar, menuItems, box, SingleFrame);
  // Rows count from 1, which leaves 0 free to mean Esc. After a real choice the box is still open,
  // and the caller must pass it to CloseSecondList.
  if (choice == kEscResult) {
    DiscardRegion(box);
    return 0;
  }
  return choice;
}

static void CloseSecondList(ScreenRegion*& box) {
  DrawStatusLine();
  RestoreRegion(box);
}

// The host device behind the port, after the prompt where the row has
// room for all of it (a part of a path would name another device); the
// last column stays free, so the write does not move on to the next row.
static std::string DeviceNote(const std::string& prompt) {
  std::string note = "  " + pc::PortDevicePath(portIndex + 1);
  size_t lastColumn = kPromptColumn - 1 + prompt.size() + note.size();
  return lastColumn < static_cast<size_t>(pc::kScreenCols) ? note : "";
}

// Each returns false when its list was left with Esc.
static bool ChoosePort() {
  std::string prompt = std::string("Comms now set on COM") + static_cast<char>(portIndex + '1') + ":";
  Prompt(prompt + DeviceNote(prompt));
  ScreenRegion* box = nullptr;
  int choice = PickSecondList("1:COM1", "2:COM2", 6, portIndex + 1, box);
  if (choice == 0) return false;
  portIndex = static_cast<int16_t>(choice - 1);
  CloseSecondList(box);
  return true;
}

static bool ChooseSoftwareVersion() {
  // Set before the list opens, so it holds even when the list is left with Esc.
  eepromType = '2';
  Prompt("Select software version");
  ScreenRegion* box = nullptr;
  // Any value but 'B', including the 0 that ChooseEeprom stores, starts the bar on "A".
  int choice = PickSecondList("A", "B", 3, swVersion == 'B' ? 2 : 1, box);
  if (choice == 0) return false;
  swVersion = choice == 2 ? 'B' : 'A';
  CloseSecondList(box);
  return true;
}

static bool ChooseEeprom() {
  swVersion = 0;
  Prompt("Select the EEPROM to program");
  ScreenRegion* box = nullptr;
  int choice = PickSecondList("1", "2", 3, eepromType - '0', box);
  if (choice == 0) return false;
  eepromType = choice == 2 ? '2' : '1';
  CloseSecondList(box);
  return true;
}

// Draws the setup list and returns the row chosen (Esc counts as Exit).
static int PickSetupRow(int bar) {
  for (int i = 1; i <= kMenuRows; ++i) SetRowMark(menuItems, i, ' ');
  pc::crt::GotoXY(kPromptColumn, kPromptRow);
  pc::crt::ClrEol();
  menuItems[0] = " Setup ";
  menuItems[1] = "1.  Select Comm's Port";
  menuItems[2] = HasSoftwareVersion() ? "2.  Select Software Version" : "2.  Select Eeprom to program";
  menuItems[3] = "3.  Read/Write Eeprom";
  menuItems[4] = "4.  Exit";
  ScreenRegion* box = nullptr;
  int choice = PickMenu(kColumnCentre, 9, 32, 4, bar, menuItems, box, DoubleFrame);
  // The title is cleared so that a second list, which sets only rows 1 and 2, does not show it.
  menuItems[0].clear();
  DiscardRegion(box);
  return choice == kEscResult ? kRowExit : choice;
}

void SetupMenu() {
  ClearBody();
  UnpackSetup();
  modelNumber = ModelCheck();
  DrawHeader();
  DrawStatusLine();
  if (abortFlag) return;
  int bar = kRowVersionOrEeprom;
  for (;;) {
    int choice = PickSetupRow(bar);
    bar = choice + 1;
    switch (choice) {
      case kRowPort:
        if (!ChoosePort()) return;
        break;
      case kRowVersionOrEeprom:
        if (!(HasSoftwareVersion() ? ChooseSoftwareVersion() : ChooseEeprom())) return;
        break;
      case kRowReadWrite:
        PackSetup();
        DataSourceMenu();
        if (linkFailed) {
          LinkFailureNotice();
          linkFailed = false;
        }
        abortFlag = false;
        // The header clears row 23; the settings the job leaves (a channel
        // file brings its own radio) are shown again, as on the way in.
        DrawHeader();
        DrawStatusLine();
        break;
      default:
        PackSetup();
        return;
    }
  }
}

}  // namespace persprog
