// A whole program in a real terminal (tmux, 80 x 25) waiting at its first
// screen: how often it wakes while nothing happens, and that a SIGTERM
// arriving while it sleeps ends it the usual way with the terminal given
// back. Both programs' idle tests run this with their own first-screen text.
#pragma once

#include <string>

namespace pc::testing {

// Far above what a sleeping program needs (none, or one a second for a
// clock) and far below the hundreds a second of a program that polls on a
// short timer, so a loaded machine does not fail it and a regression does.
constexpr double kMostIdleWakeupsPerSecond = 100;

// Starts BIN_DIR/program with COM1 and COM2 pointing nowhere, waits for
// firstScreenText, measures it for two seconds (recorded as test
// properties), then sends SIGTERM. Reports failures through GoogleTest.
void CheckIdleProgram(const std::string& program, const std::string& firstScreenText);

}  // namespace pc::testing
