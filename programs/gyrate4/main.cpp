/*
 * Hands gyrate4::run and the command line, whose first argument names the picture, to
 * pc::run_executable.
 */
#include "platform/host_main.h"
#include "programs/gyrate4/gyrate4.h"

int main(int argc, char** argv) { return pc::run_executable("gyrate4", gyrate4::run, argc, argv); }
