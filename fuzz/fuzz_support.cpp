/*
 * Surrounds each fuzz input with what its run needs, and checks the result. The input's bytes
 * replace the contents of one memory file, and a machine gets a captured console and a DOS arena
 * of known bytes. A snapshot taken before the code under test is compared with memory afterwards,
 * apart from the ranges that code may write. The input file and the snapshot buffer are shared by
 * the whole process, so runs must follow one another. A check that does not hold ends in fail().
 */
#include "fuzz/fuzz_support.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#include "machine/dos_memory.h"
#include "machine/machine.h"

namespace fuzz {

void fail(const std::string& what) {
  // abort() runs no destructors, so a PlasmaFolder alive at this point stays on disk.
  std::fprintf(stderr, "\nproperty broken: %s\n", what.c_str());
  std::abort();
}

InputFile::InputFile() {
  fd_ = ::memfd_create("fuzz-input", MFD_CLOEXEC);
  require(fd_ >= 0, "cannot create a memory file for the input");
  // The name works only inside this process and while fd_ stays open.
  name_ = "/proc/self/fd/" + std::to_string(fd_);
}

InputFile::~InputFile() { ::close(fd_); }

void InputFile::write(const std::uint8_t* data, std::size_t size) {
  // Without emptying it first, a 100-byte input after a 300-byte one would keep 200 stale bytes at
  // its end.
  require(::ftruncate(fd_, 0) == 0, "cannot empty the input file");
  std::size_t done = 0;
  while (done < size) {
    const ssize_t n = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
    // pwrite may take fewer bytes than asked, hence the loop; a result of 0 counts as failure, or
    // the loop would not end.
    require(n > 0, "cannot write the input file");
    done += static_cast<std::size_t>(n);
  }
}

PlasmaFolder::PlasmaFolder(const InputFile& data) {
  std::error_code error;
  std::string pattern = (std::filesystem::temp_directory_path(error) / "mode13-fuzz-XXXXXX").string();
  // mkdtemp replaces the X's in pattern itself, so path_ is taken only afterwards.
  require(::mkdtemp(pattern.data()) != nullptr, "cannot make a folder for plasma.dat");
  path_ = pattern;
  // The link leads to the descriptor's name, not to a copy, so inputs written later show through
  // it.
  std::filesystem::create_symlink(data.name(), std::filesystem::path(path_) / "plasma.dat", error);
  require(!error, [&] { return "cannot link plasma.dat to the input: " + error.message(); });
}

PlasmaFolder::~PlasmaFolder() {
  std::error_code error;
  // Removes the link but not its target; the error code keeps a failed removal from throwing out
  // of the destructor.
  std::filesystem::remove_all(path_, error);
}

PlasmaFolder::Inside::Inside(const PlasmaFolder& folder) {
  // The old folder is held as a descriptor, so fchdir can return to it without its path. The
  // change of folder affects the whole process.
  previous_ = ::open(".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  require(previous_ >= 0 && ::chdir(folder.path_.c_str()) == 0, "cannot enter the plasma.dat folder");
}

PlasmaFolder::Inside::~Inside() {
  require(::fchdir(previous_) == 0, "cannot go back to the previous folder");
  ::close(previous_);
}

namespace {
// The machine's console going to console, the DOS arena full of fill.
void prepare_machine(pc::Machine& m, std::ostream& console, std::uint8_t fill) {
  m.set_console(&console);
  // Segments count 16-byte paragraphs, so a shift by 4 gives the linear address; end is exclusive.
  constexpr std::uint32_t first = std::uint32_t{pc::DosMemory::kDefaultFirst} << 4;
  constexpr std::uint32_t end = std::uint32_t{pc::DosMemory::kDefaultEnd} << 4;
  std::uint8_t* arena = m.linear(first, end - first);
  std::fill(arena, arena + (end - first), fill);
}
}  // namespace

InputFile& input_file() {
  static InputFile file;
  return file;
}

FreshRun::FreshRun(const std::uint8_t* data, std::size_t size, std::uint8_t arena_fill) {
  input_file().write(data, size);
  prepare_machine(machine_, console_, arena_fill);
}

bool palette_holds_only(const support::Palette& palette, std::uint8_t fill) {
  return std::all_of(palette.begin(), palette.end(), [fill](std::uint8_t v) { return v == fill; });
}

Range block_range(support::BlockAddress block, std::uint32_t size) {
  // Segment 1234h with offset 10h starts at 12350h.
  return {(std::uint32_t{block.segment} << 4) + block.offset, size};
}

Range video_range() { return {std::uint32_t{pc::kVideoSegment} << 4, 0x10000}; }

namespace {
std::vector<std::uint8_t> snapshot_buffer;
bool snapshot_taken = false;
}  // namespace

MemorySnapshot::MemorySnapshot(pc::Machine& machine) : machine_(machine) {
  // Checked before the buffer is refilled, which would silently change what an earlier snapshot
  // compares against.
  require(!snapshot_taken, "two memory snapshots at once");
  snapshot_taken = true;
  const std::uint8_t* memory = machine_.linear(0, pc::kAddressSpaceBytes);
  snapshot_buffer.assign(memory, memory + pc::kAddressSpaceBytes);
  bytes_ = snapshot_buffer.data();
}

MemorySnapshot::~MemorySnapshot() { snapshot_taken = false; }

void MemorySnapshot::require_unchanged_outside(const std::vector<Range>& kept, const char* what) const {
  std::vector<Range> sorted = kept;
  std::sort(sorted.begin(), sorted.end(), [](Range a, Range b) { return a.start < b.start; });
  const std::uint8_t* memory = machine_.linear(0, pc::kAddressSpaceBytes);
  std::uint32_t from = 0;
  auto compare_up_to = [&](std::uint32_t to) {
    // The address is searched for only once a difference is known.
    if (to > from && !std::equal(memory + from, memory + to, bytes_ + from)) {
      const auto at = std::mismatch(memory + from, memory + to, bytes_ + from).first - memory;
      fail(std::string(what) + " (address " + std::to_string(at) + ")");
    }
  };
  for (const Range& r : sorted) {
    compare_up_to(std::min<std::uint32_t>(r.start, pc::kAddressSpaceBytes));
    // The max handles overlapping ranges: with 100..150 and 120..130 kept, from stays at 150 after
    // the second. The clamp keeps a range that runs past the address space from pushing from
    // beyond its end.
    from = std::max(from, std::min<std::uint32_t>(r.start + r.size, pc::kAddressSpaceBytes));
  }
  compare_up_to(pc::kAddressSpaceBytes);
}

}  // namespace fuzz
