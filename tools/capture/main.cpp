/*
 * Runs capture_main through run_tool under the name "capture".
 */
#include "lib/command_line/tool_main.h"
#include "tools/capture/capture.h"

int main(int argc, char** argv) {
  return command_line::run_tool("capture", [&] { return capture::capture_main(argc, argv); });
}
