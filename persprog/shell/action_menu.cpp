#include "persprog/shell/action_menu.h"

#include <cstring>
#include <string>

#include "pc/bios_serial.h"
#include "pc/crt.h"
#include "persprog/link/serial_port.h"
#include "persprog/link/transfer.h"
#include "persprog/personality/image.h"
#include "persprog/personality/number_entry.h"
#include "persprog/screenkit/screenkit.h"
#include "persprog/shell/channel_file.h"
#include "persprog/common/screen.h"
#include "persprog/common/settings.h"

namespace persprog {

namespace crt = pc::crt;

namespace {

enum ActionRow { kRowWrite = 1, kRowSave = 2, kRowChange = 3, kRowExit = 4 };
enum PrintRow { kRowPrintScreen = 1 };

constexpr char kEsc = 27;
constexpr int32_t kLargestSerial = 2147483647;
constexpr int kSerialDigits = 10;
constexpr int kPrintMarkRow = 2;

void ClearRow(int row) {
  crt::GotoXY(1, row);
  crt::ClrEol();
}

int PickAction() {
  menuItems[1] = "Write to Eeprom";
  menuItems[2] = "Save to File";
  menuItems[3] = "Change data";
  menuItems[4] = "Exit";
  ScreenRegion* box = nullptr;
  int choice = PickMenu(55, 15, 15, 4, 1, menuItems, box, DoubleFrame);
  RestoreRegion(box);
  return choice;
}

// The working data into the transfer buffer, as a save or write needs it.
void PackJob() {
  PackImage();
  PackSetup();
  SetChannelFileHead(channelFileRecord, setupRecord);
  SetChannelFileInfo(channelFileRecord, fileInfo);
  memcpy(channelFileRecord.bytes.data() + kCfImage, RawImage.data(), kCfImageSize);
}

// A key for a message box; an extended key is taken whole.
char ReadAnswer() {
  char key = crt::ReadKey();
  if (key == 0) crt::ReadKey();
  return key;
}

void PrintScreenUntilDone() {
  while (PrintScreen(kPrintMarkRow) == kPrinterNotReady) {
    AttentionChime();
    ScreenRegion* box = nullptr;
    MessageBox(58, 15, "Printer online?", box, DoubleFrame);
    char key = ReadAnswer();
    RestoreRegion(box);
    if (key == kEsc) return;
  }
}

void OfferPrintScreen() {
  menuItems[1] = "Printscreen";
  menuItems[2] = "Exit";
  ScreenRegion* box = nullptr;
  int choice = PickMenu(56, 14, 11, 2, 1, menuItems, box, DoubleFrame);
  RestoreRegion(box);
  if (choice == kRowPrintScreen) PrintScreenUntilDone();
}

// True when the write went through. The serial number is only shown; Esc
// at its prompt cancels the write before anything is sent.
bool WriteToRadio() {
  int32_t serial = LongEntry("Enter Radio Serial No ", 1, kStatusRow, kSerialDigits, 'N', kLargestSerial);
  if (abortFlag) {
    abortFlag = false;
    ClearRow(kStatusRow);
    return false;
  }
  crt::GotoXY(1, kBodyLastRow);
  crt::Write("Radio Serial Serial Number " + std::to_string(serial));
  crt::GotoXY(50, kHeaderRuleRow);
  crt::Write("Programmed at " + TimeText(false));
  // A failure of an earlier transfer must not make this one look failed.
  linkFailed = false;
  PreparePort();
  WriteImage();
  if (linkFailed) {
    abortFlag = false;
    return false;
  }
  return true;
}

}  // namespace

void PreparePort() {
  pc::BiosSerialInit(static_cast<uint8_t>(portIndex), setupRecord.bytes[kSetupLineSettings]);
  if (UartDataReady(portIndex)) UartReadByte(portIndex);
}

JobNext ActionMenu() {
  for (;;) {
    int choice = PickAction();
    if (choice == kRowChange) return JobNext::changeData;
    if (choice != kRowWrite && choice != kRowSave) return JobNext::endJob;
    PackJob();
    if (choice == kRowSave) {
      SaveChannelFile();
      if (!abortFlag) return JobNext::endJob;
      abortFlag = false;
      continue;
    }
    if (!WriteToRadio()) continue;
    OfferPrintScreen();
    PackSetup();
    return JobNext::endJob;
  }
}

}  // namespace persprog
