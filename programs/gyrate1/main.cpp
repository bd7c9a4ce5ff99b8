/*
 * Hands gyrate1::run to pc::run_executable, whose result becomes the exit status.
 */
#include "platform/host_main.h"
#include "programs/gyrate1/gyrate1.h"

int main(int argc, char** argv) { return pc::run_executable("gyrate1", gyrate1::run, argc, argv); }
