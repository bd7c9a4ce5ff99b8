// What the page's script calls (its list of effects is programs.js, made by
// program_list_js from the same recipes): a run in real time on the canvas,
// a reel's timed run, and a deterministic recording on virtual time. Each run has a machine of
// its own, as each executable starts in a process of its own. Opened
// pictures are converted by the worker's module (picture_worker_api.cpp),
// never here.

#include <emscripten.h>
#include <unistd.h>

#include <functional>
#include <memory>
#include <new>
#include <optional>
#include <sstream>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "hosts/effect_runner.h"
#include "hosts/host_run.h"
#include "hosts/timed_run.h"
#include "machine/input_script.h"
#include "machine/machine.h"
#include "programs/program_table.h"
#include "recording/frame_recorder.h"
#include "tools/mode13/reel_schedule.h"
#include "web/borrowed_backend.h"
#include "web/built_in_files.h"
#include "web/canvas_painter.h"
#include "web/page_clock.h"
#include "web/virtual_time_backend.h"
#include "web/web_backend.h"

namespace {

std::string output;         // the last run's lines, or why it could not run
bool may_go_on = false;     // the last reel run ended as the reel goes on from
recording::Frame last_frame;  // the deterministic mode's last recorded frame

const programs::ProgramInfo* find_effect(const char* name) {
  const programs::ProgramInfo* program = programs::find_program(name);
  if (!program) output = "There is no effect called '" + std::string(name) + "' (the effects are " +
                         programs::program_names(", ") + ").\n";
  return program;
}

// The command line the program's executable would get: the picture, or the
// built-in one; plasma takes none.
std::vector<std::string> arguments_for(const programs::ProgramInfo& program, const char* picture) {
  if (!programs::named_by_argument(program.input)) {
    web::built_in_input(program.input);  // its plasma.dat, in the current folder
    return {};
  }
  return {*picture ? std::string(picture) : web::built_in_input(program.input)};
}

// Runs the program on m (made for this run) with backend attached, as its
// executable would. Its lines (usage, failure) become the page's output.
hosts::HostedRunEnd run_on(pc::Machine& m, const programs::ProgramInfo& program, const std::vector<std::string>& args,
           std::unique_ptr<pc::Backend> backend, const std::function<void()>& ended = {}) {
  std::ostringstream lines;
  m.set_console(&lines);
  const hosts::HostedRunEnd end = hosts::run_on_host(m, std::move(backend), pc::Ticks::in_retrace_waits,
                                               {program.name, program.run, args}, lines, {}, ended);
  m.set_console(nullptr);
  output = lines.str();
  return end;
}

// The line for what a run threw, from inside its catch: running out of
// memory said in words, anything else as it says itself.
int failure(std::string_view effect) {
  try {
    throw;
  } catch (const std::bad_alloc&) {
    output = "There is not enough memory to run " + std::string(effect) + ".\n";
  } catch (const std::exception& e) {
    output = std::string(e.what()) + "\n";
  }
  return 1;
}

// The keys of "N:NAME,N:NAME...", or nothing, with the first entry that is
// none in *bad. An empty entry is a bad one, as an empty --key is capture's.
std::optional<std::vector<recording::ScriptedKey>> keys_of(const std::string& list, std::string* bad) {
  std::vector<recording::ScriptedKey> keys;
  for (std::size_t start = 0;;) {
    const std::size_t comma = list.find(',', start);
    const std::string text = list.substr(start, comma == std::string::npos ? std::string::npos : comma - start);
    std::optional<recording::ScriptedKey> key = recording::parse_key(text);
    if (!key) {
      *bad = text;
      return std::nullopt;
    }
    keys.push_back(*key);
    if (comma == std::string::npos) return keys;
    start = comma + 1;
  }
}

}  // namespace

extern "C" {

// Runs the effect in real time on the canvas until it ends. picture: a
// file in the page's file system, or "" for the built-in one. Returns the
// exit code; the program's lines are mode13_output's.
EMSCRIPTEN_KEEPALIVE int mode13_run(const char* name, const char* picture) {
  output.clear();
  const programs::ProgramInfo* program = find_effect(name);
  if (!program) return 1;
  try {
    std::vector<std::string> args = arguments_for(*program, picture);
    chdir("/");  // plasma reads plasma.dat from the current folder
    pc::Machine m;
    return run_on(m, *program, args, std::make_unique<web::WebBackend>()).exit_code;
  } catch (const std::exception&) {
    return failure(name);
  }
}

// Runs the effect on its built-in picture in real time for seconds (from
// its first frame), its second phase starting halfway if it has two, as
// the mode13 reel shows it. Returns the exit code; mode13_may_go_on says
// whether the reel goes on to the next (the schedule or the effect's own
// keys ended it, not the break key or a failure).
EMSCRIPTEN_KEEPALIVE int mode13_run_reel(const char* name, int seconds) {
  output.clear();
  may_go_on = false;
  const programs::ProgramInfo* program = find_effect(name);
  if (!program) return 1;
  if (seconds < 1) {
    output = "seconds must be at least 1.\n";
    return 1;
  }
  try {
    std::vector<std::string> args = arguments_for(*program, "");
    chdir("/");
    pc::Machine m;
    web::WebBackend page;
    hosts::TimedRun timed(page, mode13::reel_schedule(*program, seconds));
    const hosts::HostedRunEnd end = run_on(m, *program, args, std::make_unique<web::BorrowedBackend>(timed));
    const hosts::EffectEnd reel = hosts::effect_end(m, timed.timed_out(), end.exit_code, end.failed);
    may_go_on = reel.may_go_on;
    return reel.exit_code;
  } catch (const std::exception&) {
    return failure(name);
  }
}
EMSCRIPTEN_KEEPALIVE int mode13_may_go_on() { return may_go_on ? 1 : 0; }

// What is wrong with the keys of the page's address (the list
// mode13_record takes; "" is one empty entry), in the page's words; ""
// when nothing is.
EMSCRIPTEN_KEEPALIVE const char* mode13_keys_problem(const char* keys) {
  static std::string problem;
  std::string bad;
  problem = keys_of(keys, &bad) ? "" : "keys must be N:NAME, N a frame from 1 and NAME one of " +
                                           recording::key_names() + ", not '" + bad + "'.";
  return problem.c_str();
}

// Runs the effect on virtual time, exactly as `capture --frames frames
// [--key N:NAME]...` does, and keeps the last frame recorded (frame
// `frames` unless the program ended before it). keys: "N:NAME" entries
// separated by commas.
EMSCRIPTEN_KEEPALIVE int mode13_record(const char* name, const char* picture, int frames,
                                       const char* keys) {
  output.clear();
  last_frame.number = 0;
  const programs::ProgramInfo* program = find_effect(name);
  if (!program) return 1;
  if (frames < 1) {
    output = "frames must be at least 1.\n";
    return 1;
  }
  try {
    std::vector<std::string> args = arguments_for(*program, picture);
    chdir("/");
    pc::Machine m;
    pc::InputScript script(m);
    std::string bad;
    std::optional<std::vector<recording::ScriptedKey>> parsed =
        *keys ? keys_of(keys, &bad) : std::vector<recording::ScriptedKey>{};
    if (!parsed) {
      output = "bad key '" + bad + "': expected N:NAME, N a frame from 1, NAME one of " + recording::key_names() +
               ".\n";
      return 1;
    }
    for (const recording::ScriptedKey& key : *parsed) recording::schedule_key(script, key);
    recording::Recorder recorder(m, frames, [](const recording::Frame& f) { last_frame = f; });
    auto backend = std::make_unique<web::VirtualTimeBackend>([&] { return recorder.frames_recorded(); });
    return run_on(m, *program, args, std::move(backend), [&] { recorder.finish(); }).exit_code;
  } catch (const std::exception&) {
    return failure(name);
  }
}

EMSCRIPTEN_KEEPALIVE const char* mode13_output() { return output.c_str(); }
EMSCRIPTEN_KEEPALIVE int mode13_frame_number() { return static_cast<int>(last_frame.number); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* mode13_frame_vram() { return last_frame.vram.data(); }
EMSCRIPTEN_KEEPALIVE const std::uint8_t* mode13_frame_dac() { return last_frame.dac.data(); }
// Shows that frame on the canvas.
EMSCRIPTEN_KEEPALIVE void mode13_show_frame() {
  static web::CanvasPainter painter;
  painter.draw(last_frame.vram.data(), last_frame.dac.data());
}
// Draws the frame on screen again (the canvas was resized under a paused
// or finished effect, which clears it).
EMSCRIPTEN_KEEPALIVE void mode13_redraw() { web::CanvasPainter::redraw(); }

// The frame on screen scaled to width x height as RGBA bytes, valid until
// the next call; null when nothing has been drawn.
EMSCRIPTEN_KEEPALIVE const std::uint32_t* mode13_picture(int width, int height) {
  static std::vector<std::uint32_t> pixels;
  pixels = web::CanvasPainter::picture(width, height);
  return pixels.empty() ? nullptr : pixels.data();
}

// Pause, Step and slow motion of the live run's clock (slowdown 1, 2 or 4).
EMSCRIPTEN_KEEPALIVE void mode13_set_paused(int paused) {
  web::page_clock().set_paused(paused != 0, web::real_ns());
}
EMSCRIPTEN_KEEPALIVE void mode13_step() {
  web::page_clock().step(web::real_ns());
}
EMSCRIPTEN_KEEPALIVE void mode13_set_slowdown(int slowdown) {
  web::page_clock().set_slowdown(slowdown, web::real_ns());
}

}  // extern "C"
