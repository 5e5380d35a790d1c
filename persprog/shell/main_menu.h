// The program from start-up to goodbye, as the machine runs it.
#pragma once

#include <string>

namespace persprog {

constexpr const char* kGoodbyeText = "Goodbye from TARVEX RADIO PERSONALITY PROGRAMMER ";

// Unit start-up, setup file, main menu until the user leaves, setup file
// saved, screen cleared and the goodbye line written on row 1. Returns the
// exit code (0).
int RunShell();

// The main menu loop alone (start-up done).
void MainMenu();

// The goodbye line as written at exit ("Goodbye from ... V4.30  17 07 91").
std::string GoodbyeLine();

}  // namespace persprog
