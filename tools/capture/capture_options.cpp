/*
 * Turns capture's command line into the settings of one run in two stages. First a CLI11 parser
 * copies the words into a Words as text, where the numbers and sizes stay unparsed. Then
 * options_from passes that Words and a fresh Options through a fixed chain of checks, each of
 * which either fills in its part of the Options or returns the line that refuses the run. Between
 * the stages the caller must fill in the leftover words and whether --frames was given, since the
 * parser doesn't store those itself. Key names and the video file's ending are not judged here but
 * later, when the run is prepared.
 */
#include "tools/capture/capture_options.h"

#include <initializer_list>

#include "lib/command_line/tool_main.h"
#include "lib/command_line/usage_line.h"
#include "lib/whole_number/whole_number.h"
#include "programs/program_table.h"
#include "recording/frame_recorder.h"

namespace capture {

using namespace recording;

namespace {

std::string size_name(int width, int height) { return std::to_string(width) + "x" + std::to_string(height); }
std::string size_name(PictureSize size) { return size_name(size.width, size.height); }

// --help's list of the programs: each with its argument, what it shows and
// how its keys end it.
std::string program_help() {
  // Built from the program table, so a program added there shows up in --help without a change
  // here. Only pcx and tga programs get an argument after their name; the others are listed by
  // name alone.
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

// make_app puts this straight after program_help(), whose last line already ends in a newline, so
// the newline at the start here makes the blank line between the two.
const char* const kFooter =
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
    "and capture then ends by that signal.\n";

// The option is bound to a string, not a number, so a bad count reaches take_length and gets its
// "bad --frames" line. The default shown by --help is the text that Words starts with, taken from
// Options.
void add_length_options(CLI::App& app, Words& w) {
  app.add_option("--frames", w.frames,
                 "Frames to record, 1.." + std::to_string(kLastFrame) +
                     ", a frame a refresh (from frame N's key\n"
                     "check on, every key check reports a key, so the program ends\n"
                     "as it normally does)")
      ->type_name("N")
      ->capture_default_str();
  // An option bound to a vector would by default go on taking the words after it, PROGRAM
  // included. With extra arguments off, each --key takes exactly one value, and repeating the
  // option adds to the list.
  app.add_option("--key", w.keys,
                 "Press NAME just before frame N's key check, N 1.." + std::to_string(kLastFrame) +
                     "\n(make code into port 60h, keystroke into the BIOS buffer); it\n"
                     "comes up at the next retrace wait. Repeatable. NAME is one of\n" +
                     wrapped_key_names())
      ->type_name("N:NAME")
      ->allow_extra_args(false);
}

void add_output_options(CLI::App& app, Words& w) {
  app.add_option("--raw", w.raw_dir,
                 "Write frame k as DIR/NNNNN.vram (64000 bytes of video memory)\n"
                 "and DIR/NNNNN.dac (768 bytes of 6-bit DAC values), NNNNN = k;\n"
                 "a frame is both files or neither")
      ->type_name("DIR");
  app.add_option("--png", w.png_dir, "Write frame k as DIR/NNNNN.png")->type_name("DIR");
  app.add_option("--gif", w.gif_file,
                 "Write one looping animated GIF, " + std::to_string(kGifRate.per_second) +
                     " frames a second unless --fps\n"
                     "says otherwise; its frame delays add up to the recording's real\n"
                     "time. FILE - is standard output (the program's own lines then\n"
                     "go to standard error)")
      ->type_name("FILE");
  // Any file name is accepted at this point. The ending is judged by refusal() in capture.cpp
  // before the run starts; take_size looks at it only to apply the .mkv limit.
  app.add_option("--video", w.video_file,
                 "Write a video through ffmpeg, each frame scaled 4:3 and sharp:\n"
                 "FILE.mp4 (H.264) or FILE.webm (VP9), " + std::to_string(kSiteVideoRate.per_second) +
                     " frames a second\n"
                     "unless --fps says otherwise, or FILE.mkv (FFV1, lossless), one\n"
                     "frame per refresh at the VGA's rate (25175000/359200 = 70.086\n"
                     "frames a second)")
      ->type_name("FILE");
}

void add_shape_options(CLI::App& app, Words& w) {
  // A default Options, made only to quote its sizes in the help, so the text follows the struct
  // when a default changes.
  const Options defaults;
  app.add_option("--seconds", w.seconds,
                 "Record for S seconds instead (decimal, more than 0, at most\n" +
                     std::string(kLongestSeconds) +
                     "): round(S x 25175000 / 359200) frames, a frame a refresh")
      ->type_name("S");
  // Both spellings fill the same word, so refusals speak of --size whichever one was typed.
  app.add_option("--size,--video-size", w.size,
                 "The size of the GIF, the PNG files and the video, the picture\n"
                 "4:3 and sharp in it: W and H even, " +
                     size_name(kSmallestVideo.width, kSmallestVideo.height) + " to " +
                     size_name(kLargestVideo.width, kLargestVideo.height) +
                     "\n(not 4:3: black bars, or --fill; a GIF must be 4:3 or filled),\n"
                     "or 320x200, the exact frame (GIF and PNG).\n"
                     "Defaults: GIF " + size_name(defaults.gif_size) +
                     " (every column kept, one row in five twice:\n"
                     "about as small as the exact frame), PNG " + size_name(defaults.png_size) +
                     " (a size people\n"
                     "post), video " + size_name(defaults.video_size))
      ->type_name("WxH");
  app.add_flag("--fill", w.fill,
               "Fill a --size that is not 4:3 (1080x1080, 1080x1920, ...) with\n"
               "the picture cropped, centred, instead of black bars (a GIF\n"
               "then takes any size)");
  app.add_option("--fps", w.fps,
                 "Frames a second of the video, 1.." + std::to_string(kHighestVideoRate) +
                     ", and of the GIF, 1.." + std::to_string(kHighestGifRate) +
                     "\n(defaults above), or vga: a frame per refresh, the VGA's 70.086\n"
                     "(a GIF then drops the refreshes under its 2 cs). Frame k (from\n"
                     "0) shows the screen at k/N s: refresh floor(k x 25175000 / (N x\n"
                     "359200)) of the recording. --frames or --seconds still says how\n"
                     "long the program runs; the file holds every instant k/N within\n"
                     "that")
      ->type_name("N");
}

// One refusal of a table: the first whose condition holds is the line.
struct Check {
  // Both members are worked out for every row before first_refusal sees the table, even when an
  // earlier row refuses. A condition or line may therefore not rely on a row above it having
  // passed; whatever it dereferences must be checked before the table is built.
  bool refused;
  std::string line;
};
// Order matters: when several rows hold, only the topmost one is reported.
std::optional<std::string> first_refusal(std::initializer_list<Check> checks) {
  for (const Check& c : checks)
    if (c.refused) return c.line;
  return std::nullopt;
}

using Refusal = std::optional<std::string>;

Refusal take_program(const Words& w, Options& o) {
  if (w.rest.empty())
    return "no PROGRAM given (one of " + programs::program_names() + ") (capture --help shows the options)";
  // The parser leaves an option it doesn't know among the remaining words, so a dash in first
  // place means a mistyped option, not a program. Words after PROGRAM may begin with a dash; they
  // are passed on unchecked.
  if (w.rest.front().starts_with("-"))
    return "The following argument was not expected: " + w.rest.front() + " (capture --help shows the options)";
  o.program = w.rest.front();
  o.args.assign(w.rest.begin() + 1, w.rest.end());
  return std::nullopt;
}

// The frame count is parsed even when --seconds is given; its default text then passes and the
// count is overwritten below. Comparing values could not tell a typed 300 from the default, so
// frames_given decides whether the two options clash.
Refusal take_length(const Words& w, Options& o) {
  auto frames = parse_frame_number(w.frames);
  if (!frames)
    return "bad --frames '" + w.frames + "': expected a frame count 1.." + std::to_string(kLastFrame);
  o.frames = *frames;
  if (w.seconds.empty()) return std::nullopt;
  if (w.frames_given) return "--frames and --seconds both say how long to record; give one";
  // By the formula in the help, 10 seconds is 10 x 25175000 / 359200 = 700.86, so 701 frames.
  auto seconds_frames = frames_of_seconds(w.seconds);
  if (!seconds_frames)
    return "bad --seconds '" + w.seconds + "': expected seconds, more than 0 and at most " + kLongestSeconds + " (" +
           std::to_string(kLastFrame) + " frames)";
  o.frames = *seconds_frames;
  return std::nullopt;
}

// --raw doesn't count: it writes video memory and DAC values as they are, so neither a size nor a
// fill applies to it.
bool has_picture_output(const Words& w) {
  return !w.video_file.empty() || !w.gif_file.empty() || !w.png_dir.empty();
}

// Without --size the defaults in Options stay. Otherwise it settles whether the size is the exact
// frame or a scaled one, refuses what the chosen outputs can't take, and then sets all three sizes
// at once.
Refusal take_size(const Words& w, Options& o) {
  if (w.size.empty()) return std::nullopt;
  const whole_number::WidthHeight frame{kExactFrame.width, kExactFrame.height};
  // The exact frame serves as both limits, so only 320x200 matches. It is tried first because it
  // is allowed for GIF and PNG without having to meet the rules for video sizes.
  const bool exact = whole_number::parse_width_by_height(w.size, frame, frame).has_value();
  auto size = exact ? kExactFrame : parse_video_size(w.size);
  if (!size)
    return "bad --size '" + w.size + "': expected WxH, W and H even, " +
           size_name(kSmallestVideo.width, kSmallestVideo.height) + " to " +
           size_name(kLargestVideo.width, kLargestVideo.height) + ", or 320x200";
  const PictureSize picture{size->width, size->height};
  // The .mkv limit compares pixel counts, not width and height separately, so a narrow, tall size
  // passes if its area fits. A missing or unknown video ending simply doesn't equal mkv. The GIF
  // row turns down 1080x1080 alone but accepts it with --fill, while 640x480 passes either way.
  if (Refusal refused = first_refusal({
          {!has_picture_output(w), "--size is the size of a --gif, --png or --video; there is none"},
          {exact && !w.video_file.empty(),
           "--size 320x200 is the exact frame, for --gif and --png; a video is " +
               size_name(kSmallestVideo.width, kSmallestVideo.height) + " or larger"},
          {exact && w.fill, "--fill crops the picture to fill a --size; 320x200 is the exact frame"},
          {video_format_for(w.video_file) == VideoFormat::mkv &&
               size->width * size->height > kLargestLosslessVideo.width * kLargestLosslessVideo.height,
           "--size " + w.size + ": a lossless .mkv is at most " +
               size_name(kLargestLosslessVideo.width, kLargestLosslessVideo.height) +
               " (its encoder needs more than 1 GiB of memory above that); an .mp4 or a .webm takes up to " +
               size_name(kLargestVideo.width, kLargestVideo.height)},
          {!w.gif_file.empty() && !exact && !is_four_by_three(picture) && !w.fill,
           "--size " + w.size +
               " is not 4:3; a GIF keeps the screen's 256 colours and has no bars (--fill crops the picture to "
               "fill it)"},
      }))
    return refused;
  // This may store 320x200 as the video size, but only when there is no video: the table has
  // refused that pair.
  o.video_size = *size;
  o.gif_size = o.png_size = picture;
  return std::nullopt;
}

Refusal take_fill(const Words& w, Options& o) {
  if (!w.fill) return std::nullopt;
  if (!has_picture_output(w))
    return "--fill is how a --gif, --png or --video takes its --size; there is none";
  // Must come after take_size, which assigns whole sizes and would overwrite the placement set
  // here. Without --size, the fill applies to the default sizes.
  o.video_size.placement = o.gif_size.placement = o.png_size.placement = Placement::fill;
  return std::nullopt;
}

Refusal take_rate(const Words& w, Options& o) {
  // With no --fps, video_rate stays empty, and Outputs::open then picks the default rate of the
  // video's format; the GIF keeps kGifRate.
  if (w.fps.empty()) return std::nullopt;
  auto rate = parse_video_rate(w.fps);
  if (!rate)
    return "bad --fps '" + w.fps + "': expected frames a second, 1.." + std::to_string(kHighestVideoRate) +
           " (a GIF 1.." + std::to_string(kHighestGifRate) + "), or vga";
  if (Refusal refused = first_refusal({
          {w.video_file.empty() && w.gif_file.empty(), "--fps is the rate of a --gif or a --video; there is none"},
          {!w.png_dir.empty() || !w.raw_dir.empty(),
           "--fps is the rate of the GIF and the video; --png and --raw write every frame, so leave them out"},
          {!w.gif_file.empty() && rate->per_second > kHighestGifRate,
           "--fps " + w.fps + " is more than a GIF shows: at most " + std::to_string(kHighestGifRate) +
               " frames a second (its delays are centiseconds, none under 2), or vga"},
      }))
    return refused;
  // One rate serves both files, so the GIF's lower limit also binds a video made in the same run.
  // A video alone may go up to kHighestVideoRate.
  o.video_rate = o.gif_rate = *rate;
  return std::nullopt;
}

}  // namespace

// The options hold references into words and write to it during parsing, so words must outlive the
// returned app.
std::unique_ptr<CLI::App> make_app(Words& words) {
  auto app = std::make_unique<CLI::App>(
      "Runs PROGRAM on the headless machine, exactly as its executable would, and\n"
      "records what the display shows. ARG... go to the program. PROGRAM is one of\n" +
          programs::program_names() + ", each described below.",
      "capture");
  command_line::show_usage_line_first(*app, "capture [options] PROGRAM [ARG...]");
  app->get_formatter()->column_width(24);
  app->footer(program_help() + kFooter);
  add_length_options(*app, words);
  add_output_options(*app, words);
  add_shape_options(*app, words);
  // Combining this with an output option is not refused here but in refusal() in capture.cpp.
  app->add_flag("--bench", words.bench,
                "Record nothing; report frames per second and milliseconds\n"
                "per frame of the frame loop, on the real clock");
  // capture_main acts on this before calling options_from, so --list works without a PROGRAM.
  app->add_flag("--list", words.list,
                "Print the programs, one a line: the name and what it reads\n"
                "(pcx, tga or plasma.dat)");
  command_line::add_version_flag(*app);
  // Parsing stops at the first word that isn't an option of capture. In "capture --frames 10
  // PROGRAM --gif x", the words --gif and x become arguments of the program, and capture writes no
  // GIF.
  app->prefix_command();  // PROGRAM and everything after it belong to the program
  return app;
}

// The copied fields are taken as typed; the five steps below do the checking. A refusal returns
// only its line, so a half-filled Options never reaches the caller. The progress flag keeps its
// default, and capture_main sets it afterwards.
std::variant<Options, std::string> options_from(const Words& words) {
  Options options;
  options.keys = words.keys;
  options.raw_dir = words.raw_dir;
  options.png_dir = words.png_dir;
  options.gif_file = words.gif_file;
  options.video_file = words.video_file;
  options.bench = words.bench;
  // In the order the options have always been checked: the first refusal
  // is the line.
  for (auto take : {take_program, take_length, take_size, take_fill, take_rate})
    if (Refusal refused = take(words, options)) return *refused;
  return options;
}

}  // namespace capture
