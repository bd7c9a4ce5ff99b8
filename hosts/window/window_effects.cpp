#include "hosts/window/window_effects.h"

#include <iostream>

#include "hosts/host_run.h"
#include "machine/machine.h"
#include "recording/ffmpeg_process.h"
#include "recording/window_recording.h"

namespace pc {

WindowEffects::WindowEffects(const std::string& name, const std::string& pictures, const std::string& videos,
                             WindowOptions options)
    : name_(name),
      window_(std::make_unique<WindowBackend>(
          name,
          std::make_unique<recording::WindowRecording>(
              name, recording::WindowRecording::Folders{pictures, videos, true}, std::cerr, recording::find_ffmpeg),
          (options.stays_open = true, options))) {}

EffectEnd WindowEffects::run(const EffectRun& effect) {
  window_->set_title(name_ + " - " + std::string(effect.name));
  window_->name_files_after(std::string(effect.name));
  Machine machine;
  for (const HeldFile& file : effect.files) machine.files().hold(file);
  auto timed = std::make_unique<TimedRun>(*window_, effect.schedule);
  const TimedRun& run = *timed;
  bool timed_out = false;
  // Read while the run is still attached: the machine lets it go after.
  const HostedRunEnd end = run_on_host(machine, std::move(timed), Ticks::real_time,
                                       HostedProgram{effect.name, effect.entry, effect.args}, std::cerr,
                                       name_ + ": ", [&] { timed_out = run.timed_out(); });
  return effect_end(machine, timed_out, end.exit_code, end.failed);
}

}  // namespace pc
