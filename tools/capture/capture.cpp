#include "tools/capture/capture.h"

#include <unistd.h>

#include <CLI/CLI.hpp>
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <iomanip>
#include <iostream>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <thread>

#include "hosts/caught_signal_stop.h"
#include "hosts/host_run.h"
#include "lib/command_line/tool_main.h"
#include "lib/command_line/usage_line.h"
#include "lib/output_file/colliding_files.h"
#include "lib/output_file/output_file.h"
#include "machine/headless_backend.h"
#include "machine/input_script.h"
#include "machine/machine.h"
#include "programs/program_table.h"
#include "recording/ffmpeg_process.h"
#include "recording/frame_recorder.h"
#include "recording/image_files.h"
#include "recording/png_frames.h"
#include "recording/video_writer.h"
#include "tools/capture/progress_line.h"

namespace capture {

// Capture is its recording layer run from a command line.
using namespace recording;

namespace {
// The headless machine, with a caught stop signal as its stop request.
class InterruptibleBackend : public pc::HeadlessBackend {
 public:
  std::optional<pc::InputEvent> poll_event() override { return signal_stop_.take(); }
  std::optional<pc::InputEvent> wait_event() override { return signal_stop_.take(); }

 private:
  pc::CaughtSignalStop signal_stop_;
};

// --help's list of the programs: each with its argument, what it shows and
// how its keys end it.
std::string program_help() {
  std::string text = "The programs, what each shows and how its keys end it:\n";
  for (const programs::ProgramInfo& p : programs::all_programs()) {
    text += "  " + std::string(p.name);
    if (p.input == programs::Input::pcx) text += " PICTURE.pcx";
    if (p.input == programs::Input::tga) text += " TEXTURE.tga";
    text += "\n      " + std::string(p.description) + "\n      " +
            std::string(programs::keys_sentence(p.ending)) + "\n";
  }
  return text;
}

// The program's entry, or a message saying why there is none.
pc::ProgramEntry find_program(const std::string& name, std::string& why) {
  if (const programs::ProgramInfo* p = programs::find_program(name)) return p->run;
  why = "unknown program '" + name + "' (the programs are " + programs::program_names() + ")";
  return nullptr;
}

// Creates dir if needed; a message when it cannot be written to.
std::string prepare_directory(const std::string& dir) {
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error) return "cannot create directory " + dir + ": " + error.message();
  if (!std::filesystem::is_directory(dir)) return dir + " is not a directory";
  if (::access(dir.c_str(), W_OK | X_OK) != 0) return "cannot write to directory " + dir;
  return {};
}

// One animated file being written (the GIF or the video), and what became
// of it for the summary line.
template <typename Writer>
class Animation {
 public:
  Animation(const char* kind, const char* frames) : kind_(kind), frames_(frames) {}

  template <typename... Args>
  std::string open(const std::string& path, Args&&... args) {
    path_ = path;
    try {
      writer_ = std::make_unique<Writer>(path, std::forward<Args>(args)...);
    } catch (const std::bad_alloc&) {
      throw;  // the tool's own line, at its top
    } catch (const std::exception& e) {
      return e.what();
    }
    return {};
  }
  void add(const Frame& frame) {
    if (writer_) writer_->add(frame);
  }
  // Completes it at time end; throws what the writer throws.
  void finish(pc::Dots end) {
    if (!writer_) return;
    if (writer_->empty()) {  // the program showed nothing: no file rather than an empty one
      writer_.reset();
      skipped_ = true;
      return;
    }
    writer_->finish(end);
  }
  // A recording cut short would look whole: there is none.
  void abandon() {
    if (!writer_) return;
    writer_.reset();  // removes its temporary file
    abandoned_ = true;
  }
  void drop() { writer_.reset(); }
  void describe(std::vector<std::string>& parts) const {
    if (skipped_) parts.push_back(std::string("no ") + kind_ + " (no frames to show)");
    if (abandoned_) parts.push_back(std::string("no ") + kind_ + " (interrupted)");
    if (writer_)
      parts.push_back(std::string(kind_) + " " + path_ + " (" + std::to_string(writer_->frames_written()) +
                      " " + frames_ + ")");
  }

 private:
  const char* kind_;
  const char* frames_;
  std::string path_;
  std::unique_ptr<Writer> writer_;
  bool skipped_ = false;
  bool abandoned_ = false;
};

// Writes each recorded frame to every output asked for. The first failure
// stops the program (through its normal end) and is kept for the report.
class Outputs {
 public:
  Outputs(pc::Machine& machine, const Options& options, std::string ffmpeg)
      : machine_(machine), options_(options), ffmpeg_(std::move(ffmpeg)) {}

  std::string open() {
    for (const std::string* dir : {&options_.raw_dir, &options_.png_dir})
      if (!dir->empty())
        if (std::string why = prepare_directory(*dir); !why.empty()) return why;
    if (!options_.png_dir.empty()) png_ = std::make_unique<PngFrames>(options_.png_dir, std::thread::hardware_concurrency(), options_.png_size);
    if (!options_.gif_file.empty())
      if (std::string why = gif_.open(options_.gif_file, std::thread::hardware_concurrency(), options_.gif_size,
                                      options_.gif_rate);
          !why.empty())
        return why;
    if (!options_.video_file.empty())
      if (std::string why = video_.open(options_.video_file, *video_format_for(options_.video_file),
                                        options_.video_size, EncoderPace::smallest_file, ffmpeg_,
                                        OnStopSignal::give_up,
                                        options_.video_rate.value_or(
                                            default_video_rate(*video_format_for(options_.video_file))));
          !why.empty())
        return why;
    return {};
  }

  void write(const Frame& frame) {
    if (!error_.empty()) return;
    if (png_)
      if (auto failed = png_->failure(); failed.frame) return fail(failed.line, failed.frame);
    try {
      if (!options_.raw_dir.empty()) write_raw_frame(options_.raw_dir, frame);
      if (png_) png_->add(frame);
      gif_.add(frame);
      video_.add(frame);
      last_shown_ = frame.shown_at;
      last_written_ = frame.number;
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      // A wait for a stalled ffmpeg given up on a signal: the interrupted
      // run's own line says what is left.
      if (pc::StopSignals::caught()) return;
      fail(e.what(), frame.number);
    }
  }

  // The recording is over at time now: completes the PNG files, the GIF and
  // the video.
  void finish(pc::Dots now) {
    finish_png();
    if (!error_.empty()) return;
    try {
      pc::Dots end = std::max(now, last_shown_ + pc::kDotsPerRefresh);
      gif_.finish(end);
      video_.finish(end);
    } catch (const std::bad_alloc&) {
      throw;
    } catch (const std::exception& e) {
      fail(e.what(), kAfterEveryFrame);
    }
  }

  // The recording was interrupted. Frames already written are whole and stay.
  void abandon() {
    finish_png();
    gif_.abandon();
    video_.abandon();
  }

  const std::string& error() const { return error_; }
  // The last frame written to every output, with every frame before it.
  std::int64_t last_written() const {
    return png_ ? std::min(last_written_, png_->written_through()) : last_written_;
  }

  std::string where() const {
    std::vector<std::string> parts;
    if (!options_.raw_dir.empty()) parts.push_back("raw frames in " + options_.raw_dir);
    if (!options_.png_dir.empty()) parts.push_back("PNG files in " + options_.png_dir);
    gif_.describe(parts);
    video_.describe(parts);
    if (parts.empty()) return "nothing written (no --raw, --png, --gif or --video)";
    std::string text;
    for (const auto& part : parts) text += (text.empty() ? "" : ", ") + part;
    return text;
  }

 private:
  // Waits for the PNG files still being written; a failure among them is
  // the run's.
  void finish_png() {
    if (!png_) return;
    png_->finish();
    if (auto failed = png_->failure(); failed.frame) fail(failed.line, failed.frame);
  }
  // The run's failure is that of the earliest frame, whichever output and
  // whenever it was found: the one a frame-by-frame run would have met.
  static constexpr std::int64_t kAfterEveryFrame = INT64_MAX;
  void fail(const std::string& why, std::int64_t frame) {
    if (error_.empty() || frame < error_frame_) {
      error_ = why;
      error_frame_ = frame;
    }
    gif_.drop();  // removes its temporary file
    video_.drop();
    machine_.request_stop(0);
  }

  pc::Machine& machine_;
  const Options& options_;
  std::string ffmpeg_;
  std::unique_ptr<PngFrames> png_;
  Animation<GifWriter> gif_{"GIF", "GIF frames"};
  Animation<VideoWriter> video_{"video", "video frames"};
  std::string error_;
  std::int64_t error_frame_ = 0;
  pc::Dots last_shown_ = 0;
  std::int64_t last_written_ = 0;
};

// The GIF and the video must be files of their own, and neither the file
// the program reads (plasma.dat in the current folder, or the picture its
// first argument names).
std::string colliding_outputs(const Options& options) {
  std::vector<output_file::NamedFile> outputs, inputs;
  if (!options.gif_file.empty()) outputs.push_back({"--gif", options.gif_file});
  if (!options.video_file.empty()) outputs.push_back({"--video", options.video_file});
  const std::string input = options.program + "'s input";
  if (const programs::ProgramInfo* p = programs::find_program(options.program)) {
    if (!programs::named_by_argument(p->input))
      inputs.push_back({input, std::string(programs::built_in_name(p->input))});
    else if (!options.args.empty())
      inputs.push_back({input, options.args.front()});
  }
  return output_file::colliding_files(outputs, inputs);
}

std::string size_name(PictureSize size) {
  return std::to_string(size.width) + "x" + std::to_string(size.height);
}

// GIFs up to 640x480 start without a word about their size.
constexpr std::int64_t kLargestQuietGif = 640 * 480;

std::string bad_frames_line(const std::string& text) {
  return "capture: bad --frames '" + text + "': expected a frame count 1.." +
         std::to_string(kLastFrame) + "\n";
}
}  // namespace

int run_capture(pc::Machine& m, const Options& options, std::ostream& err) {
  std::string why;
  pc::ProgramEntry entry = find_program(options.program, why);
  if (!entry) {
    err << "capture: " << why << "\n";
    return 1;
  }
  std::vector<ScriptedKey> keys;
  for (const std::string& text : options.keys) {
    auto key = parse_key(text);
    if (!key) {
      err << "capture: bad --key '" << text << "': expected N:NAME, N a frame 1.." << kLastFrame
          << ", NAME one of " << key_names() << "\n";
      return 1;
    }
    keys.push_back(*key);
  }
  if (options.frames < 1 || options.frames > kLastFrame) {
    err << bad_frames_line(std::to_string(options.frames));
    return 1;
  }
  if (options.bench && !(options.raw_dir.empty() && options.png_dir.empty() && options.gif_file.empty() &&
                         options.video_file.empty())) {
    err << "capture: --bench records nothing; leave out --raw, --png, --gif and --video\n";
    return 1;
  }
  if (std::string why_not = colliding_outputs(options); !why_not.empty()) {
    err << "capture: " << why_not << ", nothing written\n";
    return 1;
  }
  std::string ffmpeg;
  if (!options.video_file.empty()) {
    if (!video_format_for(options.video_file)) {
      err << "capture: --video " << options.video_file << ": the name must end in .mp4, .webm or .mkv\n";
      return 1;
    }
    ffmpeg = find_ffmpeg();
    if (ffmpeg.empty()) {
      err << "capture: --video needs ffmpeg: " << kNoFfmpeg << "\n";
      return 1;
    }
  }

  // A large GIF is large: say how large before it starts.
  if (!options.gif_file.empty() && !options.bench &&
      std::int64_t{options.gif_size.width} * options.gif_size.height > kLargestQuietGif) {
    const double per_second = expected_gif_megabytes_a_second(options.gif_size, options.gif_rate);
    const double seconds = static_cast<double>(options.frames) * pc::kDotsPerRefresh / pc::kDotClockHz;
    err << "capture: " << options.gif_file << ": a " << size_name(options.gif_size) << " GIF, about "
        << std::fixed << std::setprecision(1) << per_second * seconds << " MB expected (" << per_second
        << " MB a second; --size 320x240 or a lower --fps for less)\n";
  }

  Outputs outputs(m, options, ffmpeg);
  if (!options.bench)
    if (std::string why_not = outputs.open(); !why_not.empty()) {
      if (int sig = pc::StopSignals::caught())  // opening a FIFO gave up on the signal
        err << "capture: " << options.program << ": interrupted by " << pc::signal_name(sig)
            << " before the first frame, nothing written\n";
      else
        err << "capture: " << why_not << "\n";
      return 1;
    }

  // The program's own lines stay out of a recording that goes to standard output.
  std::ostream& console = m.console();
  for (const std::string* file : {&options.gif_file, &options.video_file})
    if (!file->empty() && output_file::is_standard_output(*file)) m.set_console(&err);
  struct ConsoleBack {
    pc::Machine& m;
    std::ostream& console;
    ~ConsoleBack() { m.set_console(&console); }
  } console_back{m, console};

  pc::InputScript script(m);
  for (const ScriptedKey& key : keys) schedule_key(script, key);
  std::optional<ProgressLine> progress;
  if (options.progress && !options.bench) progress.emplace(err, options.program, options.frames);
  Recorder::Sink sink;
  if (!options.bench)
    sink = [&outputs, &progress](const Frame& frame) {
      if (pc::StopSignals::caught()) return;  // interrupted: no more frames
      outputs.write(frame);
      if (progress) progress->frames_done(frame.number);
    };
  Recorder recorder(m, options.frames, sink);

  // As the program's executable runs it. A failure's line waits until the
  // progress line is gone.
  auto backend = std::make_unique<InterruptibleBackend>();
  pc::Dots ended_at = 0;
  std::ostringstream held_failure;
  const pc::HostedRunEnd end = pc::run_on_host(
      m, std::move(backend), pc::Ticks::in_retrace_waits, {options.program, entry, options.args},
      progress ? held_failure : err, "capture: ", [&] {
        recorder.finish();
        ended_at = m.backend().now();
      });
  if (end.failed) {
    if (progress) progress->clear();
    err << held_failure.str();
    return 1;
  }
  int code = end.exit_code;
  int interrupted_by = pc::StopSignals::caught();
  if (interrupted_by)
    outputs.abandon();
  else
    outputs.finish(ended_at);
  if (progress) progress->clear();
  if (!outputs.error().empty()) {
    err << "capture: " << outputs.error() << "\n";
    return 1;
  }

  std::int64_t frames = recorder.frames_recorded();
  std::ostringstream line;
  line << "capture: " << options.program << ": ";
  if (interrupted_by) {
    line << "interrupted by " << pc::signal_name(interrupted_by) << " after frame "
         << (options.bench ? frames : outputs.last_written()) << ", "
         << (options.bench ? "nothing recorded" : outputs.where());
    code = 128 + interrupted_by;
  } else if (options.bench) {
    double seconds = std::chrono::duration<double>(recorder.real_time()).count();
    line << frames << " frames in " << std::fixed << std::setprecision(3) << seconds
         << " s of real time: ";
    if (frames > 0 && seconds > 0)
      line << std::setprecision(1) << frames / seconds << " frames/s, " << std::setprecision(3)
           << seconds * 1000 / frames << " ms per frame";
    else
      line << "no frame loop to measure";
    line << ", exit code " << code;
  } else {
    line << frames << " frames recorded, exit code " << code << ", " << outputs.where();
  }
  err << line.str() << "\n";
  return code;
}

int capture_main(int argc, char** argv) {
  CLI::App app{"Runs PROGRAM on the headless machine, exactly as its executable would, and\n"
               "records what the display shows. ARG... go to the program. PROGRAM is one of\n" +
                   programs::program_names() + ", each described below.",
               "capture"};
  command_line::show_usage_line_first(app, "capture [options] PROGRAM [ARG...]");
  app.get_formatter()->column_width(24);
  app.footer(
      program_help() +
      "\nFrame k is the program's k-th pass through its frame loop, ending with its key\n"
      "check. Its image is the screen as the next retrace wait begins (for the last\n"
      "frame: as the program leaves graphics mode). Virtual time moves only inside\n"
      "retrace waits, each to the next refresh (70.086 Hz), so every run draws the same\n"
      "frames.\n\n"
      "One summary line goes to standard error; the program's own output goes to\n"
      "standard output. While it works, when standard error is a terminal (and not\n"
      "--bench), one line there shows the frames done, frames a second and the time\n"
      "left, and goes before the summary. The exit code is the program's (1 when\n"
      "capture itself fails).\n\n"
      "A file appears under its name only when it is whole; a FIFO or a character\n"
      "device is written as it is. SIGINT, SIGTERM or SIGHUP ends the program through its\n"
      "normal end: frames already written stay, the GIF and the video are dropped,\n"
      "and capture then ends by that signal.\n");
  Options options;
  std::string frames_text = std::to_string(options.frames);
  app.add_option("--frames", frames_text,
                 "Frames to record, 1.." + std::to_string(kLastFrame) +
                     ", a frame a refresh (from frame N's key\n"
                     "check on, every key check reports a key, so the program ends\n"
                     "as it normally does)")
      ->type_name("N")
      ->capture_default_str();
  app.add_option("--key", options.keys,
                 "Press NAME just before frame N's key check, N 1.." + std::to_string(kLastFrame) +
                     "\n(make code into port 60h, keystroke into the BIOS buffer); it\n"
                     "comes up at the next retrace wait. Repeatable. NAME is one of\n" +
                     wrapped_key_names())
      ->type_name("N:NAME")
      ->allow_extra_args(false);
  app.add_option("--raw", options.raw_dir,
                 "Write frame k as DIR/NNNNN.vram (64000 bytes of video memory)\n"
                 "and DIR/NNNNN.dac (768 bytes of 6-bit DAC values), NNNNN = k;\n"
                 "a frame is both files or neither")
      ->type_name("DIR");
  app.add_option("--png", options.png_dir, "Write frame k as DIR/NNNNN.png")->type_name("DIR");
  app.add_option("--gif", options.gif_file,
                 "Write one looping animated GIF, " + std::to_string(kGifRate.per_second) +
                     " frames a second unless --fps\n"
                     "says otherwise; its frame delays add up to the recording's real\n"
                     "time. FILE - is standard output (the program's own lines then\n"
                     "go to standard error)")
      ->type_name("FILE");
  app.add_option("--video", options.video_file,
                 "Write a video through ffmpeg, each frame scaled 4:3 and sharp:\n"
                 "FILE.mp4 (H.264) or FILE.webm (VP9), " + std::to_string(kSiteVideoRate.per_second) +
                     " frames a second\n"
                     "unless --fps says otherwise, or FILE.mkv (FFV1, lossless), one\n"
                     "frame per refresh at the VGA's rate (25175000/359200 = 70.086\n"
                     "frames a second)")
      ->type_name("FILE");
  std::string seconds_text;
  app.add_option("--seconds", seconds_text,
                 "Record for S seconds instead (decimal, more than 0, at most\n" +
                     std::string(kLongestSeconds) +
                     "): round(S x 25175000 / 359200) frames, a frame a refresh")
      ->type_name("S");
  std::string size_text;
  app.add_option("--size,--video-size", size_text,
                 "The size of the GIF, the PNG files and the video, the picture\n"
                 "4:3 and sharp in it: W and H even, " +
                     std::to_string(kSmallestVideo.width) + "x" + std::to_string(kSmallestVideo.height) +
                     " to " + std::to_string(kLargestVideo.width) + "x" +
                     std::to_string(kLargestVideo.height) +
                     "\n(not 4:3: black bars, or --fill; a GIF must be 4:3 or filled),\n"
                     "or 320x200, the exact frame (GIF and PNG).\n"
                     "Defaults: GIF " + size_name(options.gif_size) +
                     " (every column kept, one row in five twice:\n"
                     "about as small as the exact frame), PNG " + size_name(options.png_size) +
                     " (a size people\n"
                     "post), video " + std::to_string(options.video_size.width) + "x" +
                     std::to_string(options.video_size.height))
      ->type_name("WxH");
  bool fill = false;
  app.add_flag("--fill", fill,
               "Fill a --size that is not 4:3 (1080x1080, 1080x1920, ...) with\n"
               "the picture cropped, centred, instead of black bars (a GIF\n"
               "then takes any size)");
  std::string fps_text;
  app.add_option("--fps", fps_text,
                 "Frames a second of the video, 1.." + std::to_string(kHighestVideoRate) +
                     ", and of the GIF, 1.." + std::to_string(kHighestGifRate) +
                     "\n(defaults above), or vga: a frame per refresh, the VGA's 70.086\n"
                     "(a GIF then drops the refreshes under its 2 cs). Frame k (from\n"
                     "0) shows the screen at k/N s: refresh floor(k x 25175000 / (N x\n"
                     "359200)) of the recording. --frames or --seconds still says how\n"
                     "long the program runs; the file holds every instant k/N within\n"
                     "that")
      ->type_name("N");
  app.add_flag("--bench", options.bench,
               "Record nothing; report frames per second and milliseconds\n"
               "per frame of the frame loop, on the real clock");
  bool list = false;
  app.add_flag("--list", list,
               "Print the programs, one a line: the name and what it reads\n"
               "(pcx, tga or plasma.dat)");
  command_line::add_version_flag(app);
  app.prefix_command();  // PROGRAM and everything after it belong to the program
  if (auto code = command_line::parse(app, argc, argv)) return *code;
  if (list) {
    for (const programs::ProgramInfo& p : programs::all_programs())
      std::cout << p.name << " " << programs::input_name(p.input) << "\n";
    return 0;
  }

  std::vector<std::string> rest = app.remaining();
  if (rest.empty())
    return command_line::bad_command_line("capture", "no PROGRAM given (one of " + programs::program_names() + ")");
  if (rest.front().starts_with("-")) return command_line::unknown_option("capture", rest.front());
  auto frames = parse_frame_number(frames_text);
  if (!frames) {
    std::cerr << bad_frames_line(frames_text);
    return 1;
  }
  options.frames = *frames;
  if (!seconds_text.empty()) {
    if (app.count("--frames")) {
      std::cerr << "capture: --frames and --seconds both say how long to record; give one\n";
      return 1;
    }
    auto seconds_frames = frames_of_seconds(seconds_text);
    if (!seconds_frames) {
      std::cerr << "capture: bad --seconds '" << seconds_text << "': expected seconds, more than 0 and at most "
                << kLongestSeconds << " (" << kLastFrame << " frames)\n";
      return 1;
    }
    options.frames = *seconds_frames;
  }
  if (!size_text.empty()) {
    const bool exact = size_text == size_name(kExactFrame);
    auto size = exact ? VideoSize{kExactFrame.width, kExactFrame.height} : parse_video_size(size_text);
    if (!size) {
      std::cerr << "capture: bad --size '" << size_text << "': expected WxH, W and H even, "
                << kSmallestVideo.width << "x" << kSmallestVideo.height << " to " << kLargestVideo.width << "x"
                << kLargestVideo.height << ", or 320x200\n";
      return 1;
    }
    if (options.video_file.empty() && options.gif_file.empty() && options.png_dir.empty()) {
      std::cerr << "capture: --size is the size of a --gif, --png or --video; there is none\n";
      return 1;
    }
    if (exact && !options.video_file.empty()) {
      std::cerr << "capture: --size 320x200 is the exact frame, for --gif and --png; a video is "
                << kSmallestVideo.width << "x" << kSmallestVideo.height << " or larger\n";
      return 1;
    }
    if (exact && fill) {
      std::cerr << "capture: --fill crops the picture to fill a --size; 320x200 is the exact frame\n";
      return 1;
    }
    const PictureSize picture{size->width, size->height};
    if (!options.gif_file.empty() && !exact && !is_four_by_three(picture) && !fill) {
      std::cerr << "capture: --size " << size_text << " is not 4:3; a GIF keeps the screen's 256 colours "
                << "and has no bars (--fill crops the picture to fill it)\n";
      return 1;
    }
    options.video_size = *size;
    options.gif_size = options.png_size = picture;
  }
  if (fill) {
    if (options.video_file.empty() && options.gif_file.empty() && options.png_dir.empty()) {
      std::cerr << "capture: --fill is how a --gif, --png or --video takes its --size; there is none\n";
      return 1;
    }
    options.video_size.placement = options.gif_size.placement = options.png_size.placement = Placement::fill;
  }
  if (!fps_text.empty()) {
    auto rate = parse_video_rate(fps_text);
    if (!rate) {
      std::cerr << "capture: bad --fps '" << fps_text << "': expected frames a second, 1.." << kHighestVideoRate
                << " (a GIF 1.." << kHighestGifRate << "), or vga\n";
      return 1;
    }
    if (options.video_file.empty() && options.gif_file.empty()) {
      std::cerr << "capture: --fps is the rate of a --gif or a --video; there is none\n";
      return 1;
    }
    if (!options.png_dir.empty() || !options.raw_dir.empty()) {
      std::cerr << "capture: --fps is the rate of the GIF and the video; --png and --raw write every frame, so "
                   "leave them out\n";
      return 1;
    }
    if (!options.gif_file.empty() && rate->per_second > kHighestGifRate) {
      std::cerr << "capture: --fps " << fps_text << " is more than a GIF shows: at most " << kHighestGifRate
                << " frames a second (its delays are centiseconds, none under 2), or vga\n";
      return 1;
    }
    options.video_rate = options.gif_rate = *rate;
  }
  options.program = rest.front();
  options.args.assign(rest.begin() + 1, rest.end());

  // As ffmpeg and curl do: a progress line on a terminal, never into a pipe or a file.
  options.progress = ::isatty(STDERR_FILENO) == 1;
  pc::StopSignals signals;
  pc::Machine machine;
  int code = run_capture(machine, options, std::cerr);
  if (int sig = pc::StopSignals::caught()) {
    std::cout.flush();
    pc::StopSignals::end_by(sig);
  }
  return code;
}

}  // namespace capture
