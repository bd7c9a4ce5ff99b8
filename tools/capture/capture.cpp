#include "tools/capture/capture.h"

#include <unistd.h>

#include <chrono>
#include <iomanip>
#include <iostream>
#include <memory>
#include <optional>
#include <sstream>

#include "hosts/caught_signal_stop.h"
#include "hosts/host_run.h"
#include "lib/command_line/tool_main.h"
#include "lib/output_file/output_file.h"
#include "machine/headless_backend.h"
#include "machine/input_script.h"
#include "programs/program_table.h"
#include "recording/ffmpeg_process.h"
#include "recording/image_files.h"
#include "recording/video_writer.h"
#include "tools/capture/capture_outputs.h"
#include "tools/capture/progress_line.h"

namespace capture {

// Capture is its recording layer run from a command line.
using namespace recording;

namespace {
// The headless machine, with a caught stop signal as its stop request.
class InterruptibleBackend : public pc::HeadlessBackend {
 public:
  // Both calls give the same answer, so wait_event does no waiting of its own. The stop request is
  // the only event that comes this way; the keys of --key go through InputScript instead.
  std::optional<pc::InputEvent> poll_event() override { return signal_stop_.take(); }
  std::optional<pc::InputEvent> wait_event() override { return signal_stop_.take(); }

 private:
  hosts::CaughtSignalStop signal_stop_;
};

// What a run needs beyond its options, found while checking them.
struct Prepared {
  pc::ProgramEntry entry = nullptr;
  std::vector<ScriptedKey> keys;
  std::string ffmpeg;  // where it is, when there is a video
};

bool records_anything(const Options& o) {
  return !(o.raw_dir.empty() && o.png_dir.empty() && o.gif_file.empty() && o.video_file.empty());
}

// The options checked as a run meets them; the line (after "capture: ")
// that refuses them, or empty.
std::string refusal(const Options& options, Prepared& run) {
  const programs::ProgramInfo* p = programs::find_program(options.program);
  if (!p) return "unknown program '" + options.program + "' (the programs are " + programs::program_names() + ")";
  run.entry = p->run;
  for (const std::string& text : options.keys) {
    auto key = parse_key(text);
    if (!key)
      return "bad --key '" + text + "': expected N:NAME, N a frame 1.." + std::to_string(kLastFrame) +
             ", NAME one of " + key_names();
    run.keys.push_back(*key);
  }
  if (options.frames < 1 || options.frames > kLastFrame)
    return "bad --frames '" + std::to_string(options.frames) + "': expected a frame count 1.." +
           std::to_string(kLastFrame);
  if (options.bench && records_anything(options))
    return "--bench records nothing; leave out --raw, --png, --gif and --video";
  if (std::string why_not = colliding_outputs(options); !why_not.empty()) return why_not + ", nothing written";
  if (options.video_file.empty()) return {};
  if (!video_format_for(options.video_file))
    return "--video " + options.video_file + ": the name must end in .mp4, .webm or .mkv";
  run.ffmpeg = find_ffmpeg();
  if (run.ffmpeg.empty()) return std::string("--video needs ffmpeg: ") + kNoFfmpeg;
  return {};
}

// GIFs up to 640x480 start without a word about their size.
constexpr std::int64_t kLargestQuietGif = 640 * 480;

// A large GIF is large: says how large before it starts.
void say_gif_size(const Options& options, std::ostream& err) {
  if (options.gif_file.empty() || options.bench ||
      std::int64_t{options.gif_size.width} * options.gif_size.height <= kLargestQuietGif)
    return;
  const double per_second = expected_gif_megabytes_a_second(options.gif_size, options.gif_rate);
  const double seconds = static_cast<double>(options.frames) * pc::kDotsPerRefresh / pc::kDotClockHz;
  err << "capture: " << options.gif_file << ": a " << options.gif_size.width << "x" << options.gif_size.height
      << " GIF, about " << std::fixed << std::setprecision(1) << per_second * seconds << " MB expected ("
      << per_second << " MB a second; --size 320x240 or a lower --fps for less)\n";
}

// The program's own lines stay out of a recording that goes to standard
// output; they go back to the console when the run is over.
class ConsoleAside {
 public:
  ConsoleAside(pc::Machine& m, const Options& options, std::ostream& err) : m_(m), console_(m.console()) {
    for (const std::string* file : {&options.gif_file, &options.video_file})
      if (!file->empty() && output_file::is_standard_output(*file)) m.set_console(&err);
  }
  ~ConsoleAside() { m_.set_console(&console_); }
  ConsoleAside(const ConsoleAside&) = delete;
  ConsoleAside& operator=(const ConsoleAside&) = delete;

 private:
  pc::Machine& m_;
  std::ostream& console_;
};

// The summary line of a run that ended (without "capture: PROGRAM: ").
std::string summary(const Options& options, const Outputs& outputs, const Recorder& recorder, int code,
                    int interrupted_by) {
  std::int64_t frames = recorder.frames_recorded();
  std::ostringstream line;
  if (interrupted_by) {
    line << "interrupted by " << stop_signals::signal_name(interrupted_by) << " after frame "
         << (options.bench ? frames : outputs.last_written()) << ", "
         << (options.bench ? "nothing recorded" : outputs.where());
  } else if (options.bench) {
    double seconds = std::chrono::duration<double>(recorder.real_time()).count();
    line << frames << " frames in " << std::fixed << std::setprecision(3) << seconds << " s of real time: ";
    if (frames > 0 && seconds > 0)
      line << std::setprecision(1) << frames / seconds << " frames/s, " << std::setprecision(3)
           << seconds * 1000 / frames << " ms per frame";
    else
      line << "no frame loop to measure";
    line << ", exit code " << code;
  } else {
    line << frames << " frames recorded, exit code " << code << ", " << outputs.where();
  }
  return line.str();
}

// Runs the program with its outputs open, to capture's exit code.
int record(pc::Machine& m, const Options& options, const Prepared& run, Outputs& outputs, std::ostream& err) {
  ConsoleAside console_aside(m, options, err);
  pc::InputScript script(m);
  for (const ScriptedKey& key : run.keys) schedule_key(script, key);
  std::optional<ProgressLine> progress;
  if (options.progress && !options.bench) progress.emplace(err, options.program, options.frames);
  Recorder::Sink sink;
  if (!options.bench)
    sink = [&outputs, &progress](const Frame& frame) {
      if (stop_signals::StopSignals::caught()) return;  // interrupted: no more frames
      outputs.write(frame);
      if (progress) progress->frames_done(frame.number);
    };
  Recorder recorder(m, options.frames, sink);

  // As the program's executable runs it. A failure's line waits until the
  // progress line is gone.
  pc::Dots ended_at = 0;
  std::ostringstream held_failure;
  const hosts::HostedRunEnd end = hosts::run_on_host(
      m, std::make_unique<InterruptibleBackend>(), pc::Ticks::in_retrace_waits,
      {options.program, run.entry, options.args}, progress ? held_failure : err, "capture: ", [&] {
        recorder.finish();
        ended_at = m.backend().now();
      });
  if (end.failed) {
    if (progress) progress->clear();
    err << held_failure.str();
    return 1;
  }
  const int interrupted_by = stop_signals::StopSignals::caught();
  if (interrupted_by)
    outputs.abandon();
  else
    outputs.finish(ended_at);
  if (progress) progress->clear();
  if (!outputs.error().empty()) {
    err << "capture: " << outputs.error() << "\n";
    return 1;
  }
  err << "capture: " << options.program << ": " << summary(options, outputs, recorder, end.exit_code, interrupted_by)
      << "\n";
  return interrupted_by ? 128 + interrupted_by : end.exit_code;
}
}  // namespace

int run_capture(pc::Machine& m, const Options& options, std::ostream& err) {
  Prepared run;
  if (std::string why_not = refusal(options, run); !why_not.empty()) {
    err << "capture: " << why_not << "\n";
    return 1;
  }
  say_gif_size(options, err);
  Outputs outputs(m, options, run.ffmpeg);
  if (!options.bench)
    if (std::string why_not = outputs.open(); !why_not.empty()) {
      if (int sig = stop_signals::StopSignals::caught())  // opening a FIFO gave up on the signal
        err << "capture: " << options.program << ": interrupted by " << stop_signals::signal_name(sig)
            << " before the first frame, nothing written\n";
      else
        err << "capture: " << why_not << "\n";
      return 1;
    }
  return record(m, options, run, outputs, err);
}

int capture_main(int argc, char** argv) {
  Words words;
  std::unique_ptr<CLI::App> app = make_app(words);
  if (auto code = command_line::parse(*app, argc, argv)) return *code;
  if (words.list) {
    for (const programs::ProgramInfo& p : programs::all_programs())
      std::cout << p.name << " " << programs::input_name(p.input) << "\n";
    return 0;
  }
  words.rest = app->remaining();
  words.frames_given = app->count("--frames") > 0;
  std::variant<Options, std::string> checked = options_from(words);
  if (const std::string* why_not = std::get_if<std::string>(&checked)) return command_line::fail("capture", *why_not);
  Options& options = std::get<Options>(checked);

  // As ffmpeg and curl do: a progress line on a terminal, never into a pipe or a file.
  options.progress = ::isatty(STDERR_FILENO) == 1;
  stop_signals::StopSignals signals;
  pc::Machine machine;
  int code = run_capture(machine, options, std::cerr);
  if (int sig = stop_signals::StopSignals::caught()) {
    std::cout.flush();
    stop_signals::StopSignals::end_by(sig);
  }
  return code;
}

}  // namespace capture
