/*
 * Runs the probe under the window host and returns its result.
 */
#include "hosts/window/host_main.h"
#include "window_probe.h"

int main(int argc, char** argv) { return window::run_executable("window_probe", window_probe::run, argc, argv); }
