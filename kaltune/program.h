// The whole program as one procedure, so that screen tests can run it
// headless exactly as main runs it in a terminal.
#pragma once

int KaltuneMain(int argc, char** argv);
