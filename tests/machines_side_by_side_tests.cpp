// Machines are values: every program runs the same frames on any machine,
// whether machines take turns on one thread or run side by side on two.
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "hosts/host_run.h"
#include "machine/headless_backend.h"
#include "machine/input_script.h"
#include "machine/machine.h"
#include "programs/program_table.h"
#include "recording/frame_recorder.h"
#include "scratch_folder.h"
#include "tools/brew/brew.h"
#include "tools/samples/samples_lib.h"

namespace {

constexpr std::int64_t kFrames = 40;

// One digest per frame: FNV-1a over video memory, then the DAC.
using Frames = std::vector<std::uint64_t>;

std::uint64_t digest(const recording::Frame& frame) {
  std::uint64_t h = 14695981039346656037u;
  auto add = [&h](const auto& bytes) {
    for (std::uint8_t b : bytes) h = (h ^ b) * 1099511628211u;
  };
  add(frame.vram);
  add(frame.dac);
  return h;
}

// The program's first kFrames frames on machine from power-on (as each
// executable starts), a key at frame 20 (the second phase of gyrate3 and
// gyrate4), with its files in the current folder.
Frames frames_on(pc::Machine& machine, const programs::ProgramInfo& program) {
  machine.power_on();
  std::ostringstream console;
  machine.set_console(&console);
  pc::InputScript script(machine);
  recording::schedule_key(script, *recording::parse_key("20:space"));
  Frames frames;
  recording::Recorder recorder(machine, kFrames, [&](const recording::Frame& f) { frames.push_back(digest(f)); });
  std::vector<std::string> args;
  if (program.input == programs::Input::pcx) args = {"sample.pcx"};
  if (program.input == programs::Input::tga) args = {"sample.tga"};
  const hosts::HostedRunEnd end =
      hosts::run_on_host(machine, std::make_unique<pc::HeadlessBackend>(), pc::Ticks::in_retrace_waits,
                      {program.name, program.run, args}, console, {}, [&] { recorder.finish(); });
  EXPECT_EQ(end.exit_code, 0) << program.name << ": " << console.str();
  machine.set_console(nullptr);
  return frames;
}

class MachinesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = testing_support::make_scratch_folder("mode13-machines");
    previous_ = std::filesystem::current_path();
    std::filesystem::current_path(folder_);
    write("sample.pcx", indexed_images::encode_pcx(samples::sample_pcx_image()));
    write("sample.tga", indexed_images::encode_tga(samples::sample_tga_image()));
    write("plasma.dat", brew::brew_plasma_data(brew::kDefaultSeed));
    for (const programs::ProgramInfo& p : programs::all_programs()) {
      pc::Machine alone;
      alone_[p.name] = frames_on(alone, p);
    }
  }
  void TearDown() override {
    std::filesystem::current_path(previous_);
    std::filesystem::remove_all(folder_);
  }
  static void write(const char* name, const std::vector<std::uint8_t>& bytes) {
    std::ofstream(name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  }
  // Each program's frames on a machine that ran nothing else before.
  std::map<std::string_view, Frames> alone_;

 private:
  std::filesystem::path folder_, previous_;
};

TEST_F(MachinesTest, EveryProgramDrawsItsFramesOnEveryMachine) {
  // The key ends the one-phase programs at frame 20.
  for (const auto& [name, frames] : alone_) EXPECT_GE(frames.size(), 20u) << name;
  // Taking turns: each program on one machine, then on the other, the
  // machines kept from program to program.
  pc::Machine a, b;
  for (const programs::ProgramInfo& p : programs::all_programs()) {
    EXPECT_EQ(frames_on(a, p), alone_[p.name]) << p.name << " on the first machine";
    EXPECT_EQ(frames_on(b, p), alone_[p.name]) << p.name << " on the second machine";
  }
  // Side by side: every program on each of two threads, in opposite orders.
  const auto all = programs::all_programs();
  std::map<std::string_view, Frames> forward, backward;
  std::thread one([&] {
    pc::Machine m;
    for (auto p = all.begin(); p != all.end(); ++p) forward[p->name] = frames_on(m, *p);
  });
  std::thread two([&] {
    pc::Machine m;
    for (auto p = all.rbegin(); p != all.rend(); ++p) backward[p->name] = frames_on(m, *p);
  });
  one.join();
  two.join();
  EXPECT_EQ(forward, alone_);
  EXPECT_EQ(backward, alone_);
}

}  // namespace
