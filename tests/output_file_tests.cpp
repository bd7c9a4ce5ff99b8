/*
 * Checks how output files come to stand under their names: written whole to a hidden temporary,
 * then moved into place on commit, so that a failure leaves the old file as it was. The tests go
 * from a single file, through links, error lines and file modes, to files written together,
 * outputs that collide, numbered series and the tools' own descriptors. The fixture makes a
 * scratch folder the current one, so paths are relative and names_in(".") shows the folder's whole
 * content, a forgotten temporary included.
 */
#include "lib/output_file/colliding_files.h"
#include "lib/output_file/output_file.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <filesystem>
#include <set>
#include <thread>

#include "test_support.h"
#include "tool_runs.h"

namespace {

namespace fs = std::filesystem;
using output_file::OutputFile;

std::vector<std::uint8_t> bytes(const std::string& text) { return {text.begin(), text.end()}; }

std::set<std::string> names_in(const fs::path& dir) {
  std::set<std::string> names;
  // Names are made relative by text alone, so a link is listed under its own name, even a dangling
  // one, and not under its target's.
  for (const auto& e : fs::recursive_directory_iterator(dir)) names.insert(e.path().lexically_relative(dir).string());
  return names;
}

// Runs in a scratch folder, so the paths here are as short as a user's.
class OutputFileTest : public testing_support::MachineTest {
 protected:
  // The base goes first because scratch() is used right after it; TearDown runs the other way
  // round and leaves the scratch folder before the base's own teardown.
  void SetUp() override {
    MachineTest::SetUp();
    previous_ = fs::current_path();
    fs::current_path(scratch());
  }
  void TearDown() override {
    fs::current_path(previous_);
    MachineTest::TearDown();
  }

 private:
  fs::path previous_;
};

TEST_F(OutputFileTest, LinksAreFollowedToTheFileTheyNameAndStayLinks) {
  struct Case {
    const char* name;
    std::vector<std::pair<std::string, std::string>> links;  // link, what it points to
    std::string written;                                      // the path given
    std::string lands;                                        // where the bytes must be
  };
  // A link's text counts from the folder the link is in. In the chain, one leads to two, two to
  // sub/three, and that one's "file" means sub/file, not file.
  const Case cases[] = {
      {"relative to the link's own folder", {{"sub/link", "target"}}, "sub/link", "sub/target"},
      {"a chain of links", {{"one", "two"}, {"two", "sub/three"}, {"sub/three", "file"}}, "one", "sub/file"},
      {"a dangling link makes its target", {{"dangling", "sub/new"}}, "dangling", "sub/new"},
      {"an absolute link", {{"absolute", (fs::current_path() / "sub" / "abs").string()}}, "absolute", "sub/abs"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Starts with an empty sub, so in the dangling case the target really does not exist before
    // the write.
    fs::remove_all("sub");
    fs::create_directory("sub");
    for (const auto& [link, to] : c.links) {
      fs::remove(link);
      fs::create_symlink(to, link);
    }
    ASSERT_EQ(output_file::write_file_atomically(c.written, bytes("new")), "");
    EXPECT_EQ(testing_support::file_bytes(c.lands), bytes("new"));
    for (const auto& [link, to] : c.links) {
      // Renaming a temporary over the path given would put a plain file where the link was; the
      // link must still be there with its text unchanged.
      EXPECT_TRUE(fs::is_symlink(link)) << link;
      EXPECT_EQ(fs::read_symlink(link), to) << link;
    }
    for (const auto& [link, to] : c.links) fs::remove(link);
    fs::remove_all("sub");
    EXPECT_EQ(names_in("."), std::set<std::string>{}) << "a temporary was left";
  }
}

TEST_F(OutputFileTest, WhatCannotBeWrittenIsOneLineNamingThePathGiven) {
  // Two links that name each other, so following them never reaches a file.
  fs::create_symlink("loop-b", "loop-a");
  fs::create_symlink("loop-a", "loop-b");
  testing_support::put_file("file", "mine");
  // One byte more than a file name may have.
  const std::string too_long(NAME_MAX + 1, 'x');
  struct Case {
    std::string path, error;
  };
  // The expected texts are the system's own error messages behind the path exactly as given, which
  // is why the empty path leaves a gap before the colon. /dev/full can be opened, and it is the
  // writing that fails.
  const Case cases[] = {
      {"loop-a", "cannot write loop-a: Too many levels of symbolic links"},
      {"", "cannot write : No such file or directory"},
      {"missing/", "cannot write missing/: Is a directory"},
      {"file/x", "cannot write file/x: Not a directory"},
      {too_long, "cannot write " + too_long + ": File name too long"},
      {"/dev/full", "cannot write /dev/full: No space left on device"},
  };
  for (const Case& c : cases) EXPECT_EQ(output_file::write_file_atomically(c.path, bytes("data")), c.error);
  // No failed write may leave a temporary, make a missing folder or touch the links.
  EXPECT_EQ(names_in("."), (std::set<std::string>{"file", "loop-a", "loop-b"}));
  EXPECT_EQ(testing_support::file_bytes("file"), bytes("mine"));
}

TEST_F(OutputFileTest, TheLongestNameFitsBesideItsTemporary) {
  // At this length nothing can be added to the name, so a temporary named after its target with a
  // prefix would not fit.
  const std::string longest(NAME_MAX, 'n');
  OutputFile file(longest);
  ASSERT_TRUE(file.write(bytes("long")));
  std::set<std::string> during = names_in(".");
  // Before commit() the single entry is the temporary; the final name does not exist yet.
  ASSERT_EQ(during.size(), 1u);
  EXPECT_TRUE(during.begin()->starts_with(".partial-")) << *during.begin();
  ASSERT_TRUE(file.commit()) << file.error();
  EXPECT_EQ(names_in("."), std::set<std::string>{longest});
}

TEST_F(OutputFileTest, UntilCommittedTheNameKeepsItsOldFile) {
  testing_support::put_file("picture", "old");
  {
    OutputFile file("picture");
    ASSERT_TRUE(file.write(bytes("half of the new")));
    EXPECT_EQ(testing_support::file_bytes("picture"), bytes("old"));
  }  // dropped without commit(): as after a failed write
  EXPECT_EQ(names_in("."), std::set<std::string>{"picture"});
  EXPECT_EQ(testing_support::file_bytes("picture"), bytes("old"));
}

TEST_F(OutputFileTest, FilesThatStandTogetherAreAllWrittenOrNone) {
  testing_support::put_file("first", "old first");
  // The failure is in the second of the pair, so the first must still have its old content
  // although nothing was wrong with it.
  fs::create_directory("second");  // cannot be written
  auto one = bytes("1"), two = bytes("2");
  const output_file::FileContents pair[] = {{"first", one}, {"second", two}};
  EXPECT_EQ(output_file::write_files_together(pair), "cannot write second: Is a directory");
  EXPECT_EQ(testing_support::file_bytes("first"), bytes("old first"));
  EXPECT_EQ(names_in("."), (std::set<std::string>{"first", "second"}));

  fs::remove("second");
  EXPECT_EQ(output_file::write_files_together(pair), "");
  EXPECT_EQ(testing_support::file_bytes("first"), one);
  EXPECT_EQ(testing_support::file_bytes("second"), two);
}

TEST_F(OutputFileTest, NewFilesHaveTheModeOfANormalCreate) {
  for (mode_t mask : {022, 027, 077}) {
    // The mask belongs to the whole process, so it is put back straight after the write, before
    // any check can end the test.
    mode_t previous = ::umask(mask);
    EXPECT_EQ(output_file::write_file_atomically("made", bytes("x")), "");
    ::umask(previous);
    struct stat st {};
    ASSERT_EQ(::stat("made", &st), 0);
    // A mask of 022 gives 0644, 027 gives 0640 and 077 gives 0600. A temporary created for its
    // owner alone, and left so, would fail the first two.
    EXPECT_EQ(st.st_mode & 0777, 0666 & ~mask) << std::oct << mask;
    fs::remove("made");
  }
}

// /dev/stdout is the kernel's link to whatever standard output is: a pipe
// here, which must be written as it is, not replaced.
TEST_F(OutputFileTest, DevStdoutThatIsAPipeIsWrittenDirectly) {
  int pipe_fds[2];
  ASSERT_EQ(::pipe(pipe_fds), 0);
  // Text still buffered for the real standard output would otherwise be flushed into the pipe and
  // read back as part of the result.
  std::fflush(stdout);
  int saved = ::dup(STDOUT_FILENO);
  ::dup2(pipe_fds[1], STDOUT_FILENO);
  ::close(pipe_fds[1]);
  // The results are kept and compared after standard output is restored, since a failure message
  // printed now would go into the pipe. Both writes are far smaller than a pipe's buffer, so they
  // finish with nobody reading yet.
  std::string dev_stdout = output_file::write_file_atomically("/dev/stdout", bytes("through"));
  std::string dash = output_file::write_file_atomically("-", bytes(" the pipe"));
  ::dup2(saved, STDOUT_FILENO);  // the pipe's last writer is gone: the read below ends
  ::close(saved);
  EXPECT_EQ(dev_stdout, "");
  EXPECT_EQ(dash, "");
  char got[64] = {};
  std::size_t total = 0;
  // Stops one byte short of the array, so the zeroes it was filled with still end the string for
  // the comparison.
  for (ssize_t n; (n = ::read(pipe_fds[0], got + total, sizeof got - 1 - total)) > 0;) total += n;
  ::close(pipe_fds[0]);
  EXPECT_STREQ(got, "through the pipe");
}

TEST_F(OutputFileTest, StandardOutputIsDashOrAnyNameForTheSameFile) {
  EXPECT_TRUE(output_file::is_standard_output("-"));
  EXPECT_TRUE(output_file::is_standard_output("/dev/stdout"));
  testing_support::put_file("plain", "");
  EXPECT_FALSE(output_file::is_standard_output("plain"));
  // A path where nothing exists is not standard output, and asking about it is no error.
  EXPECT_FALSE(output_file::is_standard_output("missing"));
}

TEST_F(OutputFileTest, OutputsCollideWhenTheyAreOneFileOrAnInputAndTheNullDeviceNeverDoes) {
  testing_support::put_file("a", "precious");
  // A second name for the same file with no link to follow: comparing resolved paths would not see
  // that a and a-hard are one.
  fs::create_hard_link("a", "a-hard");
  fs::create_symlink("a", "a-link");
  fs::create_symlink("new", "new-link");  // dangling: writing it makes new
  fs::create_directory("sub");
  ASSERT_EQ(testing_support::make_fifo("pipe"), "");
  using Files = std::vector<output_file::NamedFile>;
  struct Case {
    Files outputs, inputs;
    std::string line;
  };
  // An empty label leaves the bare path in the message. Neither x nor y exists, so "x" and
  // "sub/../x", or "y" and "./y", have to be matched by where they lead, while a and a-hard have
  // to be matched as files.
  const Case cases[] = {
      {{{"", "a"}, {"", "b"}}, {}, ""},
      {{{"--gif", "x"}, {"--video", "x"}}, {}, "--gif x and --video x are the same file"},
      {{{"", "x"}, {"", "sub/../x"}}, {}, "x and sub/../x are the same file"},
      {{{"", "a"}, {"", "a-hard"}}, {}, "a and a-hard are the same file"},
      {{{"", "a-link"}, {"", "./a"}}, {}, "a-link and ./a are the same file"},
      {{{"", "new-link"}, {"", "new"}}, {}, "new-link and new are the same file"},
      {{{"", "pipe"}, {"", "sub/../pipe"}}, {}, "pipe and sub/../pipe are the same file"},
      {{{"", "/dev/null"}, {"", "/dev/null"}}, {}, ""},
      {{{"", "/dev/null"}}, {{"", "/dev/null"}}, ""},
      {{{"OUT", "a-hard"}}, {{"IN", "a"}}, "OUT a-hard would overwrite IN a"},
      {{{"OUT", "y"}}, {{"IN", "./y"}}, "OUT y would overwrite IN ./y"},
      {{{"OUT", "y"}}, {{"IN", "a"}}, ""},
  };
  for (const Case& c : cases) {
    std::string names;
    for (const auto& file : c.outputs) names += file.path + " ";
    EXPECT_EQ(output_file::colliding_files(c.outputs, c.inputs), c.line) << names;
  }
  // Asking about collisions must not open the outputs for writing, which could empty them.
  EXPECT_EQ(testing_support::file_bytes("a"), bytes("precious"));
}

// A numbered series: whole files only, under the first free number, and
// nothing that stands under a number is ever replaced.
std::string shot(int n) {
  char name[32];
  // Pads to four digits, so 7 becomes shot-0007.png and names sort in number order up to 9999.
  std::snprintf(name, sizeof name, "shot-%04d.png", n);
  return name;
}

std::string write_hidden(const std::string& text) {
  // The content is complete under the hidden name before a number is sought, so a numbered name
  // never shows half a file.
  std::string hidden = output_file::hidden_name(".", ".png");
  EXPECT_EQ(output_file::write_file_atomically(hidden, bytes(text)), "");
  return hidden;
}

TEST_F(OutputFileTest, ASeriesTakesTheFirstFreeNumberAndReplacesNothing) {
  testing_support::put_file(shot(1), "precious");
  // A test for existence that follows links would call this number free.
  fs::create_symlink("nowhere", shot(2));  // dangling: still taken
  fs::create_directory(shot(3));
  EXPECT_EQ(output_file::first_free_number(shot, 1, 9999), 4);
  EXPECT_EQ(output_file::first_free_number(shot, 6, 9999), 6);

  std::string hidden = write_hidden("new");
  EXPECT_TRUE(hidden.starts_with("./.partial-") && hidden.ends_with(".png")) << hidden;
  // Two calls for the same folder and ending must differ, or writers working at once would share a
  // temporary.
  EXPECT_NE(output_file::hidden_name(".", ".png"), output_file::hidden_name(".", ".png"));
  std::string why;
  EXPECT_EQ(output_file::claim_first_free(hidden, shot, 1, 9999, why), shot(4));
  EXPECT_EQ(why, "");
  EXPECT_EQ(testing_support::file_bytes(shot(4)), bytes("new"));
  EXPECT_EQ(testing_support::file_bytes(shot(1)), bytes("precious"));
  EXPECT_EQ(fs::read_symlink(shot(2)), "nowhere");
  EXPECT_TRUE(fs::is_directory(shot(3)));
  EXPECT_EQ(names_in("."), (std::set<std::string>{shot(1), shot(2), shot(3), shot(4)}));

  // Every name taken: the file goes, and the line says why.
  hidden = write_hidden("no room");
  // shot(4) was claimed above, so 1 to 4 are all taken; 0 says that no number is free.
  EXPECT_EQ(output_file::first_free_number(shot, 1, 4), 0);
  EXPECT_EQ(output_file::claim_first_free(hidden, shot, 2, 4, why), "");
  // The line names the last number tried, 4, and the first, 2, as the call's range was 2 to 4.
  EXPECT_EQ(why, "cannot write shot-0004.png: every name from shot-0002.png on is taken");
  // The four earlier entries remain, so the hidden file was removed when the claim failed.
  EXPECT_EQ(names_in(".").size(), 4u);
}

TEST_F(OutputFileTest, WritersRacingForNumbersEachGetTheirOwn) {
  constexpr int kWriters = 8, kEach = 25;
  std::vector<std::thread> writers;
  // Sized before the threads start, and each thread appends to its own element, so no lock is
  // needed.
  std::vector<std::vector<std::string>> got(kWriters);
  for (int w = 0; w < kWriters; ++w)
    writers.emplace_back([w, &got] {
      for (int i = 0; i < kEach; ++i) {
        std::string hidden = write_hidden(std::to_string(w) + "/" + std::to_string(i));
        std::string why;
        // All writers start looking at 1, so they keep meeting at the same number. Finding a free
        // name and taking it must be one step, or one writer would replace another's file.
        got[w].push_back(output_file::claim_first_free(hidden, shot, 1, 9999, why));
      }
    });
  for (std::thread& t : writers) t.join();
  std::set<std::string> names;
  for (int w = 0; w < kWriters; ++w)
    for (int i = 0; i < kEach; ++i) {
      const std::string& name = got[w][i];
      // The text holds the writer and its turn, such as "3/17", so a file replaced by another
      // writer's would show here.
      EXPECT_EQ(testing_support::file_bytes(name), bytes(std::to_string(w) + "/" + std::to_string(i))) << name;
      names.insert(name);
    }
  // 8 writers with 25 files each must fill exactly 1 to 200, without gaps, and no hidden file may
  // remain beside them.
  std::set<std::string> expected;
  for (int n = 1; n <= kWriters * kEach; ++n) expected.insert(shot(n));
  EXPECT_EQ(names, expected);
  EXPECT_EQ(names_in("."), expected);
}

// Started with standard input, output and error closed, every tool has them
// on /dev/null before it opens a file, so no file of its own takes one of
// their numbers and gets its lines. Each writes more than a page into a FIFO
// that holds one page, so it is still there, stuck, when the test looks.
TEST_F(OutputFileTest, EveryToolStartedWithoutStandardDescriptorsHasThemOnDevNull) {
  struct Case {
    std::string tool;
    std::vector<std::string> args;
    std::string fifo;
  };
  const Case cases[] = {
      {"brew", {"-o", "out"}, "out"},
      {"samples", {"d"}, "d/sample.pcx"},
      {"picture", {"sample.tga", "out.pcx"}, "out.pcx"},
      {"capture", {"--frames", "3", "--gif", "out", "plasma"}, "out"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.tool);
    // Absolute, because the tools run with this folder as their current one while the test opens
    // the FIFO from outside it.
    const fs::path dir = fs::absolute(c.tool);
    fs::create_directories(dir / "d");
    // Ordinary runs first, to make the files that later cases read, such as picture's sample.tga.
    // The FIFO comes after them, or these runs could block on it.
    ASSERT_EQ(testing_support::run_tool(testing_support::tool_path("samples"), {}, dir).exit_code, 0);
    ASSERT_EQ(testing_support::run_tool(testing_support::tool_path("brew"), {}, dir).exit_code, 0);
    ASSERT_EQ(testing_support::make_fifo(dir / c.fifo), "");
    // The reader first, so the tool's open goes through; one page of room.
    int fifo = ::open((dir / c.fifo).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(fifo, 0);
    // The kernel may grant more than was asked and returns the real size, which the check at the
    // end needs.
    const int room = ::fcntl(fifo, F_SETPIPE_SZ, 4096);
    ASSERT_GT(room, 0);
    // The shell closes descriptors 0, 1 and 2 and then becomes the tool through exec, so the
    // child's process number stays the tool's. The tool's path arrives as $0 and its arguments as
    // $@.
    std::vector<std::string> args = {"sh", "-c", "exec \"$0\" \"$@\" <&- >&- 2>&-", testing_support::tool_path(c.tool)};
    args.insert(args.end(), c.args.begin(), c.args.end());
    testing_support::Child run(args, dir);
    pollfd written{fifo, POLLIN, 0};
    ASSERT_EQ(::poll(&written, 1, -1), 1);  // the tool has begun to write: it is the tool now
    for (int fd = 0; fd <= 2; ++fd) {
      // With an error code, a descriptor that is not open gives an empty path and a failed
      // expectation, not an exception that would leave the tool stuck.
      std::error_code error;
      EXPECT_EQ(fs::read_symlink("/proc/" + std::to_string(run.pid()) + "/fd/" + std::to_string(fd), error),
                "/dev/null")
          << fd;
    }
    ::fcntl(fifo, F_SETFL, 0);  // blocking again, to read to the end
    char buffer[4096];
    std::size_t got = 0;
    // Draining the FIFO lets the stuck tool go on; the read returns 0 once the tool has closed its
    // end.
    for (ssize_t n; (n = ::read(fifo, buffer, sizeof buffer)) > 0;) got += static_cast<std::size_t>(n);
    ::close(fifo);
    // More bytes than the FIFO holds means the tool could not have finished writing before the
    // reading began, so it was alive while its descriptors were looked at.
    EXPECT_GT(got, static_cast<std::size_t>(room)) << "it wrote no more than the FIFO holds: it may have ended "
                                                     "before the test looked";
    // Waited for after the draining, since a tool blocked on a full FIFO would never end.
    auto result = run.wait();
    EXPECT_EQ(result.exit_code, 0);
    EXPECT_EQ(result.out + result.err, "");
  }
}

}  // namespace
