// Host display backends: where video memory is shown and keys come from.
//
// A backend is a table of functions (no virtual classes): the terminal one
// (ncursesw, terminal.cpp) for users, the headless one (headless.cpp) for
// tests. The machine calls present() when the screen is due and whenever
// the program waits, and readKey() when it polls the keyboard.
#pragma once

#include <cstdint>
#include <string>

#include "pc/host/wait_set.h"

namespace pc::host {

struct DisplayFrame {
  const uint8_t* cells;  // 80 x 25 (character, attribute), row-major
  int cursorRow;         // 0-based
  int cursorCol;
  bool cursorVisible;
  bool cursorBlock;      // shape covers most of the cell (insert-style)
  bool monochrome;       // mode 7: attributes are underline/intense/reverse
};

struct DisplayOps {
  const char* name;
  // Takes over the host's display. False with the reason in *error.
  bool (*open)(std::string* error);
  // Gives the display back as it was. Safe to call when not open, and from
  // an exit handler.
  void (*close)();
  // Shows a frame; cheap when nothing changed.
  void (*present)(const DisplayFrame& frame);
  // Waits up to timeoutMs (0 = just look) for a key; true with the BIOS key
  // word (scan code << 8 | character) when one came.
  bool (*readKey)(unsigned timeoutMs, uint16_t* biosKey);
  // Rings the bell (the speaker started a tone).
  void (*bell)();
  // What becomes ready for input when keys come (for the machine's idle
  // sleep, which then calls readKey(0)); kNoWaitHandle when there is none.
  WaitHandle (*inputHandle)();
};

extern const DisplayOps terminalDisplay;
extern const DisplayOps headlessDisplay;

}  // namespace pc::host
