/*
 * Starts gyrate2 through pc::run_executable and exits with the value it returns.
 */
#include "platform/host_main.h"
#include "programs/gyrate2/gyrate2.h"

int main(int argc, char** argv) { return pc::run_executable("gyrate2", gyrate2::run, argc, argv); }
