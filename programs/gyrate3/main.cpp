/*
 * Passes gyrate3::run, uncalled, to pc::run_executable; its return value ends the process.
 */
#include "platform/host_main.h"
#include "programs/gyrate3/gyrate3.h"

int main(int argc, char** argv) { return pc::run_executable("gyrate3", gyrate3::run, argc, argv); }
