// The program's two sounds on the PC speaker.
#pragma once

namespace persprog {

// 200 Hz for 50 ms, then silence.
void ErrorBeep();
// 813, 1083 and 1354 Hz for 50 ms each, then silence.
void AttentionChime();

}  // namespace persprog
