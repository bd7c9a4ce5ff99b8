#pragma once
// How every tool writes its output files, so that nothing half-written ever
// carries the final name and nothing else is overwritten on the way:
//
//  - a regular file, or a name not taken yet, is written to a fresh temporary
//    beside it (a short dot-name with a random part, created exclusively, so
//    a link or file planted at a guessable name is never followed or
//    clobbered), flushed to disk, then renamed over the name;
//  - a symlink is followed to its target, which is replaced; the link stays;
//  - a FIFO or a character device that is already there (a pipe,
//    /dev/stdout, /dev/null) is written directly, and a failed write (the
//    ENOSPC of /dev/full) is a failure;
//  - "-" is standard output;
//  - anything else (a directory, a socket, a block device) is refused.
//
// New files get the mode of a normal create: 0666 less the umask. Every
// failure is one line, "cannot write PATH: why".

#include <cstdint>
#include <functional>
#include <span>
#include <string>

namespace output_file {

// One output file being written. Opened by the constructor; until commit()
// succeeds, the name is untouched and the destructor removes the temporary.
class OutputFile {
 public:
  explicit OutputFile(std::string path);
  ~OutputFile();
  OutputFile(const OutputFile&) = delete;
  OutputFile& operator=(const OutputFile&) = delete;

  // Empty while all is well; otherwise the one-line reason. After the first
  // failure every further step fails at once with the same reason.
  const std::string& error() const { return error_; }
  bool ok() const { return error_.empty(); }
  const std::string& path() const { return path_; }

  bool write(std::span<const std::uint8_t> bytes);
  // The open file, for a child process that writes it itself (an encoder
  // given it as one of its descriptors); finish() and commit() then make
  // whatever the child wrote durable and put it under the name.
  int descriptor() const { return fd_; }
  // Everything written reaches the device (fsync, close); only the rename,
  // if any, is left to commit().
  bool finish();
  // The file under its name (finishes first if needed).
  bool commit();
  // Takes back what commit() put under the name, when a set of files that
  // must stand together could not all be committed. A file written directly
  // (pipe, device) cannot be taken back.
  void withdraw();

 private:
  void open_replacing(const std::string& path);
  void open_new(const std::string& path);
  void open_directly(const std::string& path);
  void open_temporary(const std::string& target);
  bool fail(int err);
  bool fail(const std::string& why);

  std::string path_;
  std::string error_;
  int fd_ = -1;
  int dir_fd_ = -1;        // the folder of the temporary and the target
  std::string leaf_;       // the target's name in that folder
  std::string temporary_;  // the temporary's name there; empty when written directly
  bool finished_ = false;
  bool committed_ = false;
};

// The whole of bytes under path, or nothing: "" on success, else the reason.
std::string write_file_atomically(const std::string& path, std::span<const std::uint8_t> bytes);

// Several files that stand together: every one is written and flushed before
// any is renamed, and a failure takes back those already renamed. "" or the
// first failure.
struct FileContents {
  std::string path;
  std::span<const std::uint8_t> bytes;
};
std::string write_files_together(std::span<const FileContents> files);

// Where writing a name not there yet makes its file: the name itself, or
// for a link (or a chain of them) to nothing, where the last one points.
// false, with errno, for a loop of links or a link that cannot be read.
bool creation_target(const std::string& path, std::string& target);

// Whether writing path writes this process's standard output ("-", or a
// name for the same pipe, terminal or file), so a tool can keep its own
// lines out of the data.
bool is_standard_output(const std::string& path);

// Files of a numbered series (shot-0001.png, shot-0002.png, ...), whose
// number is taken only once the file is whole: it is written under a hidden
// name of its own first, then moved to the first name of the series that is
// not taken, by a rename that never replaces anything. Two writers racing
// for a number each get one of their own, and nothing is overwritten.
//
// A hidden name in folder, unguessable like a temporary's, ending in extension.
std::string hidden_name(const std::string& folder, const std::string& extension);
// The first of name(first), ..., name(last) that nothing stands under now
// (a file, a folder, a link, even a dangling one), or 0 when all are taken.
int first_free_number(const std::function<std::string(int)>& name, int first, int last);
// Moves the file at written to the first of name(first), ..., name(last)
// that is not taken, in the same folder. The name it now has; "" when it
// could not be moved, with why ("cannot write NAME: why") filled in, and the
// file at written removed.
std::string claim_first_free(const std::string& written, const std::function<std::string(int)>& name,
                             int first, int last, std::string& why);

}  // namespace output_file
