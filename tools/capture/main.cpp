#include "platform/standard_descriptors.h"
#include "tools/capture/capture.h"

int main(int argc, char** argv) {
  pc::open_missing_standard_descriptors();
  return capture::capture_main(argc, argv);
}
