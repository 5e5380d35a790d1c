/*
 * Passes the command line to KaltuneMain and returns its result.
 */
#include "kaltune/program.h"

int main(int argc, char** argv) { return KaltuneMain(argc, argv); }
