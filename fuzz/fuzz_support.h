#pragma once
// What the harnesses share: a property check that stops the run, the input
// as a file the machine opens by name, a folder for plasma.dat, and a fresh
// machine whose memory can be compared afterwards.

#include <concepts>
#include <cstddef>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

#include "machine/machine.h"
#include "support/memblock.h"
#include "support/run.h"
#include "support/types.h"

namespace fuzz {

// Stops the run with the broken property on standard error; libFuzzer keeps
// the input that broke it as a crash.
[[noreturn]] void fail(const std::string& what);
inline void require(bool holds, const char* what) {
  if (!holds) fail(what);
}
// The message is made only when the property does not hold: inputs run by
// the thousand, so no string is built for one that passes.
template <typename Message>
  requires std::invocable<Message>
void require(bool holds, Message&& message) {
  if (!holds) fail(message());
}

// The fuzzer's input as a file, rewritten for every input: a memory file
// whose name the machine's run time opens like any regular file.
class InputFile {
 public:
  InputFile();
  ~InputFile();
  InputFile(const InputFile&) = delete;
  InputFile& operator=(const InputFile&) = delete;

  void write(const std::uint8_t* data, std::size_t size);
  const std::string& name() const { return name_; }

 private:
  int fd_ = -1;
  std::string name_;
};

// A folder of its own whose plasma.dat is a link to an InputFile. Programs
// run inside it only for the length of one run (Inside), so libFuzzer's own
// relative paths keep their meaning between runs.
class PlasmaFolder {
 public:
  explicit PlasmaFolder(const InputFile& data);
  ~PlasmaFolder();
  PlasmaFolder(const PlasmaFolder&) = delete;
  PlasmaFolder& operator=(const PlasmaFolder&) = delete;

  class Inside {
   public:
    explicit Inside(const PlasmaFolder& folder);
    ~Inside();
    Inside(const Inside&) = delete;
    Inside& operator=(const Inside&) = delete;

   private:
    int previous_ = -1;
  };

 private:
  std::string path_;
};

// The one input file of this process.
InputFile& input_file();

// One input's run: the input written to input_file(), a machine of its own
// with its console kept here and every byte of the DOS arena set to
// arena_fill, so that a store outside a block shows, and a run on it for
// the support calls the harness makes.
class FreshRun {
 public:
  FreshRun(const std::uint8_t* data, std::size_t size, std::uint8_t arena_fill);
  FreshRun(const FreshRun&) = delete;
  FreshRun& operator=(const FreshRun&) = delete;
  std::string console_text() const { return console_.str(); }
  const std::string& file_name() const { return input_file().name(); }
  pc::Machine& machine() { return machine_; }
  support::Run& support_run() { return run_; }

 private:
  pc::Machine machine_;
  std::ostringstream console_;
  support::Run run_{machine_};
};

// A little-endian 16-bit field of the input.
inline std::uint16_t word_at(const std::uint8_t* data, std::size_t at) {
  return static_cast<std::uint16_t>(data[at] | data[at + 1] << 8);
}

// Whether every byte of the palette still holds fill.
bool palette_holds_only(const support::Palette& palette, std::uint8_t fill);

// A span of the machine's address space.
struct Range {
  std::uint32_t start = 0;
  std::uint32_t size = 0;
};
Range block_range(support::BlockAddress block, std::uint32_t size);
// Video memory as a mode set clears it: the whole 64 KiB at A000h.
Range video_range();

// The machine's whole address space as it was when taken. One buffer serves
// every snapshot (a megabyte allocated per input would cost more than the
// input's run), so only one may be alive at a time.
class MemorySnapshot {
 public:
  explicit MemorySnapshot(pc::Machine& machine);
  ~MemorySnapshot();
  MemorySnapshot(const MemorySnapshot&) = delete;
  MemorySnapshot& operator=(const MemorySnapshot&) = delete;
  // Fails with what unless every byte outside the kept ranges is as it was.
  void require_unchanged_outside(const std::vector<Range>& kept, const char* what) const;

 private:
  pc::Machine& machine_;
  const std::uint8_t* bytes_;
};

}  // namespace fuzz
