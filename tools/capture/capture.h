#pragma once
// capture [options] PROGRAM [ARG...]: runs a program on the headless machine,
// exactly as its executable would, and records what the display shows.

#include <iosfwd>

#include "machine/machine.h"
#include "tools/capture/capture_options.h"

namespace capture {

// Runs one capture on machine as it stands (freshly made, or one the caller
// has powered on), with a headless backend of its own. The
// program's output goes to the machine's console (to err when the GIF goes
// to standard output); capture's own lines go to err. Returns the program's
// exit code, 1 when capture itself failed, or 128 + the signal when a stop
// signal caught by a StopSignals interrupted it (the GIF and the video are
// then dropped, whole frames stay). A video needs ffmpeg on PATH.
int run_capture(pc::Machine& machine, const Options& options, std::ostream& err);

// The command line: parses, then run_capture; interrupted, ends by the signal.
int capture_main(int argc, char** argv);

}  // namespace capture
