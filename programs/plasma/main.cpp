/*
 * Hands plasma::run, which ignores its arguments, to pc::run_executable, whose result becomes the
 * exit status.
 */
#include "platform/host_main.h"
#include "programs/plasma/plasma.h"

int main(int argc, char** argv) { return pc::run_executable("plasma", plasma::run, argc, argv); }
