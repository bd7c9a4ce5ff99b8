#pragma once
// Running the built tools (brew, capture, samples) on folders set up for one
// case each, and checking what they left: their line, their exit code, what
// stands under the names they write, and that nothing else in the folder
// changed. Also: nodes of the test's own (FIFOs, devices, sockets) and a
// full filesystem (a small tmpfs in a mount namespace of its own).

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "child_process.h"

namespace testing_support {

// build/<preset>/bin/NAME.
std::string tool_path(const std::string& name);

// A tool run to its end in a folder (see Child): standard input empty, its
// exit code (or minus the signal that ended it) and what it wrote.
inline ChildResult run_tool(const std::string& tool, const std::vector<std::string>& args,
                            const std::filesystem::path& dir) {
  std::vector<std::string> argv{tool};
  argv.insert(argv.end(), args.begin(), args.end());
  return Child(argv, dir).wait();
}

// The same run with the address space limited to kib KiB (ulimit -v).
// AddressSanitizer's shadow memory cannot live under such a limit: its
// builds skip these runs.
ChildResult run_tool_in_memory(const std::string& tool, const std::vector<std::string>& args,
                              const std::filesystem::path& dir, long kib);
constexpr bool kSanitizedBuild =
#if defined(__SANITIZE_ADDRESS__)
    true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
    true;
#else
    false;
#endif
#else
    false;
#endif

// What --version prints: "NAME VERSION".
inline std::string version_line(const std::string& tool) { return tool + " " + MODE13_VERSION + "\n"; }

std::vector<std::uint8_t> file_bytes(const std::filesystem::path& path);
void put_file(const std::filesystem::path& path, const std::string& text);

// Nodes of the test's own. Each returns "" or why it could not be made.
std::string make_fifo(const std::filesystem::path& path);
std::string make_socket(const std::filesystem::path& path);
// A character or block device node; needs root. For a character device the
// node is also tried for writing, since a nodev filesystem refuses that.
std::string make_device(const std::filesystem::path& path, char type, unsigned major, unsigned minor);
// "" where this test may make and open device nodes in dir, else why not.
std::string devices_unavailable(const std::filesystem::path& dir);

// What a case leaves under a name it may write.
struct Leaves {
  enum class Kind { absent, unchanged, bytes } kind = Kind::absent;
  std::vector<std::uint8_t> data;  // bytes: the regular file's contents, or what a FIFO delivered
};
inline Leaves absent() { return {Leaves::Kind::absent, {}}; }
inline Leaves holds(std::vector<std::uint8_t> data) { return {Leaves::Kind::bytes, std::move(data)}; }

struct OutputCase {
  std::string name{};  // shown when the case fails
  std::function<void(const std::filesystem::path& dir)> prepare = [](const std::filesystem::path&) {};
  std::vector<std::string> args{};
  int exit_code = 0;
  std::string err{};  // the whole of standard error
  std::string out{};  // the whole of standard output
  std::map<std::string, Leaves> leaves{};  // by name in the folder; every other entry must not change
  std::vector<std::string> fifos{};        // made by the check, which reads all they get
  std::string stdout_to{};  // a name in the folder standard output goes to instead (out is then "")
};

// Runs the case in dir (created fresh) and checks everything it promises.
void check_output_case(const std::string& tool, const OutputCase& c, const std::filesystem::path& dir);
// Each case in a folder of its own, dir/case0, dir/case1...
void check_output_cases(const std::string& tool, const std::vector<OutputCase>& cases,
                        const std::filesystem::path& dir);

// Preparations the tools' tables share: a device node at name (folders made
// as needed); a link at name to a file "old" at target, relative to the link.
std::function<void(const std::filesystem::path&)> device_at(std::string name, char type, unsigned major,
                                                            unsigned minor);
std::function<void(const std::filesystem::path&)> link_to_file(std::string name, std::string target);

// A run with a small tmpfs mounted at dir/mount_name for the tool's
// lifetime, in a mount namespace of its own. listing: what the tmpfs held
// afterwards, sorted: "d PATH" per folder, "TYPE SIZE PATH" per other entry
// (find's %y %s %P).
struct SmallDiskRun {
  ChildResult result;
  std::vector<std::string> listing;
};
// nullopt, with why, where no tmpfs can be mounted. size_kib is rounded up
// to whole pages by the kernel.
std::optional<SmallDiskRun> run_on_small_tmpfs(const std::string& tool, const std::vector<std::string>& args,
                                               const std::filesystem::path& dir, const std::string& mount_name,
                                               int size_kib, std::string& why);
// The run failed with exit code 1 and the line err, said nothing on standard
// output, and left the tmpfs holding listing.
void expect_failure_leaving(const SmallDiskRun& run, const std::string& err,
                            const std::vector<std::string>& listing);

}  // namespace testing_support
