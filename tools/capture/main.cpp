#include "tools/capture/capture.h"

int main(int argc, char** argv) { return capture::capture_main(argc, argv); }
