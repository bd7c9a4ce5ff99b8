// A whole program run through capture on a fuzzed picture: the first byte
// picks the program, the rest is its file (the picture named on its command
// line, or plasma.dat). Beyond not crashing: the program fails, with its one
// line and exit code 1, exactly when its loader refuses the file; otherwise
// it draws its frames and ends with 0 and nothing written; either way it
// ends in text mode with every block freed, the timer and vector 1Ch as its
// description leaves them, and no memory outside the DOS arena and video
// memory changed.
#include <cstdint>
#include <iterator>
#include <sstream>
#include <string>

#include "fuzz/fuzz_support.h"
#include "machine/dos_memory.h"
#include "machine/machine.h"
#include "programs/gyrate4/tga.h"
#include "programs/program_table.h"
#include "support/pcx.h"
#include "tools/capture/capture.h"

namespace {

constexpr std::int64_t kFrames = 3;

// Whether the loader of the program's input takes the file.
bool loader_takes(support::Run& run, programs::Input input, const std::string& name) {
  support::Palette palette{};
  switch (input) {
    case programs::Input::pcx:
      return !support::load_pcx(run, name, palette).is_nil();
    case programs::Input::tga:
      return !gyrate4::tga::load_tga(run, name, palette).is_nil();
    case programs::Input::plasma_data:
      return true;  // a short plasma.dat is not detected
  }
  return false;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  static fuzz::PlasmaFolder folder(fuzz::input_file());
  const auto all = programs::all_programs();
  const programs::ProgramInfo& info = all[data[0] % all.size()];
  const std::string program(info.name);
  bool loads;
  {
    fuzz::FreshRun load(data + 1, size - 1, 0);
    loads = loader_takes(load.support_run(), info.input, load.file_name());
  }
  fuzz::FreshRun run(data + 1, size - 1, 0);
  pc::Machine& m = run.machine();
  const fuzz::MemorySnapshot before(m);
  capture::Options options;
  options.frames = kFrames;
  options.program = program;
  if (programs::named_by_argument(info.input)) options.args = {run.file_name()};
  std::ostringstream capture_lines;
  int code;
  {
    const fuzz::PlasmaFolder::Inside inside(folder);
    code = capture::run_capture(m, options, capture_lines);
  }

  auto says = [&program](const char* what) { return [&program, what] { return program + ": " + what; }; };
  if (loads) {
    fuzz::require(code == 0, [&] {
      return program + ": exit code " + std::to_string(code) + " for a file its loader takes; " +
             run.console_text() + capture_lines.str();
    });
    fuzz::require(run.console_text().empty(), [&] { return program + ": printed " + run.console_text(); });
    fuzz::require(m.retrace_waits() >= kFrames,
                  [&] { return program + ": drew " + std::to_string(m.retrace_waits()) + " frames"; });
  } else {
    fuzz::require(code == 1, [&] {
      return program + ": exit code " + std::to_string(code) + " for a file its loader refuses";
    });
    fuzz::require(run.console_text() == std::string(info.failure_line) + "\n",
                  [&] { return program + ": printed " + run.console_text(); });
    fuzz::require(m.retrace_waits() == 0, says("drew frames after its failure line"));
  }
  fuzz::require(m.video_mode() == pc::kTextMode, says("the run did not end in text mode"));
  fuzz::require(m.dos_memory().live_blocks() == 0, says("a block was left allocated"));
  fuzz::require(m.tick_vector() == pc::TickHandler{}, says("vector 1Ch was not put back"));
  const bool animated = program == "gyrate4" && loads;
  fuzz::require(m.timer_divisor() == (animated ? 65535u : 65536u),
                [&] { return program + ": the timer divisor is " + std::to_string(m.timer_divisor()); });
  constexpr std::uint32_t arena_start = std::uint32_t{pc::DosMemory::kDefaultFirst} << 4;
  constexpr std::uint32_t arena_end = std::uint32_t{pc::DosMemory::kDefaultEnd} << 4;
  before.require_unchanged_outside({{arena_start, arena_end - arena_start}, fuzz::video_range()},
                                   "the run wrote outside the DOS arena and video memory");
  return 0;
}
