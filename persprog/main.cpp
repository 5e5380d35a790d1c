/*
 * Passes the command line to PersprogMain and returns its exit code.
 */
#include "persprog/program.h"

int main(int argc, char** argv) { return PersprogMain(argc, argv); }
