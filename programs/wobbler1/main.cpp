/*
 * Hands the command line to wobbler1::run through run_executable and returns its result.
 */
#include "platform/host_main.h"
#include "programs/wobbler1/wobbler1.h"

int main(int argc, char** argv) { return pc::run_executable("wobbler1", wobbler1::run, argc, argv); }
