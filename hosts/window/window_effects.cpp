/*
 * Runs effects one after another through a single window backend, with a new machine for each.
 * run() retitles the window and renames its output files, gives the machine the effect's held
 * files, then lets run_on_host play it and turns the outcome into an EffectEnd.
 */
#include "hosts/window/window_effects.h"

#include <iostream>

#include "hosts/host_run.h"
#include "machine/machine.h"
#include "recording/ffmpeg_process.h"
#include "recording/window_recording.h"

namespace window {

// The comma expression sets stays_open in the constructor's own copy of options, whatever the
// caller chose, because every run() draws into this one backend.
WindowEffects::WindowEffects(const std::string& name, const std::string& pictures, const std::string& videos,
                             WindowOptions options)
    : name_(name),
      window_(std::make_unique<WindowBackend>(
          name,
          std::make_unique<recording::WindowRecording>(
              name, recording::WindowRecording::Folders{pictures, videos, true}, std::cerr, recording::find_ffmpeg),
          (options.stays_open = true, options))) {}

hosts::EffectEnd WindowEffects::run(const hosts::EffectRun& effect) {
  window_->set_title(name_ + " - " + std::string(effect.name));
  window_->name_files_after(std::string(effect.name));
  pc::Machine machine;
  for (const pc::HeldFile& file : effect.files) machine.files().hold(file);
  auto timed = std::make_unique<hosts::TimedRun>(*window_, effect.schedule);
  // Taken before timed is moved from: the move hands over ownership but leaves the object where it
  // is, so the callback can still ask it.
  const hosts::TimedRun& run = *timed;
  bool timed_out = false;
  // Read while the run is still attached: the machine lets it go after.
  const hosts::HostedRunEnd end = hosts::run_on_host(machine, std::move(timed), pc::Ticks::real_time,
                                       hosts::HostedProgram{effect.name, effect.entry, effect.args}, std::cerr,
                                       name_ + ": ", [&] { timed_out = run.timed_out(); });
  return hosts::effect_end(machine, timed_out, end.exit_code, end.failed);
}

}  // namespace window
