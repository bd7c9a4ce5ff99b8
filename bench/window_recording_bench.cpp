// What a recording costs the program's frame loop: the window hands each
// shown frame over, while the encoder works on a thread (and, for an .mp4,
// in a process) of its own. The frames come at the window's 70 a second,
// the time between them not counted; beside it, the hand-over with no
// recording under way.

#include <benchmark/benchmark.h>
#include <unistd.h>

#include <filesystem>
#include <sstream>
#include <thread>

#include "recording/ffmpeg_process.h"
#include "recording/window_recording.h"

namespace {

void frames_shown(benchmark::State& state, bool recording) {
  auto folder = std::filesystem::temp_directory_path() / ("mode13-bench-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  std::ostringstream lines;
  {
    recording::WindowRecording recorder("bench", folder.string(), lines, recording::find_ffmpeg);
    recording::Frame frame;
    pc::Dots at = 0;
    if (recording) recorder.toggle_recording(at);
    for (auto _ : state) {
      frame.vram[at % 64000] ^= 1;  // a new picture each time
      recorder.frame_shown(frame.vram.data(), frame.dac.data(), at += pc::kDotsPerRefresh);
      state.PauseTiming();
      std::this_thread::sleep_for(std::chrono::microseconds(14268));  // one refresh
      state.ResumeTiming();
    }
    if (recording) recorder.toggle_recording(at + pc::kDotsPerRefresh);
  }
  state.SetLabel(lines.str().substr(0, lines.str().find('\n')));
  std::filesystem::remove_all(folder);
}

void BM_FrameShown_NotRecording(benchmark::State& state) { frames_shown(state, false); }
void BM_FrameShown_Recording(benchmark::State& state) { frames_shown(state, true); }
BENCHMARK(BM_FrameShown_NotRecording)->Iterations(350);
BENCHMARK(BM_FrameShown_Recording)->Iterations(350);

}  // namespace
