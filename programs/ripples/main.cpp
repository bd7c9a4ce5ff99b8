/*
 * Passes ripples::run and the command line to pc::run_executable, whose result becomes the exit
 * status.
 */
#include "platform/host_main.h"
#include "programs/ripples/ripples.h"

int main(int argc, char** argv) { return pc::run_executable("ripples", ripples::run, argc, argv); }
