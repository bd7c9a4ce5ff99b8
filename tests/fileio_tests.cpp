/*
 * Checks opening, seeking, reading and closing files on a machine whose file layer keeps a pending
 * result code. The tests drive a File and then take that result, which also clears it, so a later
 * take covers only the steps since. The last test puts a disk file and bytes held in memory
 * through the same calls and compares what each one recorded.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "support/fileio.h"
#include "test_support.h"

using namespace support;

class FileioTest : public testing_support::MachineTest {};

TEST_F(FileioTest, OpensReadsSeeksAndCloses) {
  auto path = write_file("data.bin", {1, 2, 3, 4, 5});
  File file(run());
  ASSERT_TRUE(open_for_read(file, path.string()));
  EXPECT_EQ(file.size(), 5);
  std::uint8_t buf[8] = {};
  file.seek(3);
  EXPECT_EQ(file.block_read(buf, 8), 2u);  // a short read at the end is not an error
  EXPECT_EQ(buf[0], 4);
  EXPECT_EQ(m().files().take_result(), 0);
  EXPECT_TRUE(close_file(file));
  EXPECT_FALSE(close_file(file));  // not open any more
  EXPECT_EQ(m().files().take_result(), 0);
}

TEST_F(FileioTest, WhatCannotOpenFailsAndLeavesNothingPending) {
  auto dir = scratch() / "a-directory";
  std::filesystem::create_directory(dir);
  // Opening a FIFO for reading normally blocks until a writer appears, and none does here, so an
  // open that waited would hang the test instead of failing it.
  auto fifo = scratch() / "a-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  // A single name of 300 characters is over the 255 that common file systems allow.
  std::string long_name = (scratch() / std::string(300, 'x')).string();
  for (const std::string& name : {(scratch() / "missing").string(), dir.string(), fifo.string(),
                                  long_name, std::string(), std::string("/no/such/dir/file")}) {
    File file(run());
    EXPECT_FALSE(open_for_read(file, name)) << name;
    EXPECT_EQ(m().files().take_result(), 0) << name;
    EXPECT_FALSE(file.is_open());
  }
}

TEST_F(FileioTest, NameOfExactly255CharactersStillOpens) {
  std::string dir = scratch().string();
  // The extra 1 is the path separator: a 40-character directory gets a 214-character leaf, 255 in
  // all. The scratch path must be shorter than 254 characters, or the unsigned subtraction leaves
  // no usable length.
  std::string leaf(255 - dir.size() - 1, 'n');
  auto path = write_file(leaf, {7});
  ASSERT_EQ(path.string().size(), 255u);
  File file(run());
  EXPECT_TRUE(open_for_read(file, path.string()));
  close_file(file);
}

TEST_F(FileioTest, AnErrorLeftPendingEarlierDoesNotMakeTheOpenFail) {
  auto path = write_file("data.bin", {1});
  // Stands for a failure nobody has read yet; the open must succeed on its own outcome and leave
  // zero behind.
  m().files().set_result(103);
  File file(run());
  EXPECT_TRUE(open_for_read(file, path.string()));
  EXPECT_EQ(m().files().take_result(), 0);
  close_file(file);
}

TEST_F(FileioTest, ReadOnlyFileOnDiskOpens) {
  auto path = write_file("ro.bin", {9});
  // Replaces the whole mode, so the owner has no write permission and an open that asked for read
  // and write would be refused to an ordinary user.
  std::filesystem::permissions(path, std::filesystem::perms::owner_read);
  File file(run());
  EXPECT_TRUE(open_for_read(file, path.string()));
  close_file(file);
}

TEST_F(FileioTest, PendingResultStaysUntilReadAndReadingClearsIt) {
  File file(run());  // never opened
  std::uint8_t b;
  file.block_read(&b, 1);
  file.seek(0);  // a later failure does not replace the first
  EXPECT_NE(m().files().take_result(), 0);
  EXPECT_EQ(m().files().take_result(), 0);
}

// A file the machine holds in memory answers every call as the same bytes
// on the disk do, and is what its name opens even where the disk has a file
// of that name.
TEST_F(FileioTest, AHeldFileReadsAsTheSameBytesOnTheDiskDo) {
  const std::vector<std::uint8_t> bytes = {10, 20, 30, 40, 50, 60, 70};
  const std::string on_disk = write_file("disk.bin", bytes).string();
  const std::string held = write_file("held.bin", {99, 99}).string();  // shadowed by the held bytes
  m().files().hold({held, std::make_shared<const std::vector<std::uint8_t>>(bytes)});
  struct Seen {
    bool opened;
    std::int64_t size;
    std::vector<std::uint32_t> counts;
    std::vector<std::uint8_t> read;
    std::vector<int> results;  // the pending result after each step
    bool closed, closed_again;
  };
  auto go_through = [&](const std::string& name) {
    Seen s{};
    File file(run());
    s.opened = open_for_read(file, name);
    s.size = file.size();
    std::uint8_t buf[16] = {};
    // Offset and count pairs for a 7-byte file: a plain read, one running past the end (5 bytes
    // are left at offset 2), one exactly at the end, one far beyond it, a negative offset and an
    // empty read. The largest count, 16, is also the size of buf.
    for (auto [at, count] : {std::pair<std::int64_t, std::uint32_t>{0, 3}, {2, 16}, {7, 4}, {100, 4}, {-1, 1}, {5, 0}}) {
      file.seek(at);
      s.results.push_back(m().files().take_result());
      const std::uint32_t got = file.block_read(buf, count);
      s.counts.push_back(got);
      // Appends only the bytes reported as read, so leftovers in buf from an earlier step stay out
      // of the comparison.
      s.read.insert(s.read.end(), buf, buf + got);
      s.results.push_back(m().files().take_result());
    }
    s.closed = close_file(file);
    s.closed_again = close_file(file);
    s.results.push_back(m().files().take_result());
    return s;
  };
  const Seen disk = go_through(on_disk), memory = go_through(held);
  EXPECT_TRUE(memory.opened);
  // The disk file under this name has 2 bytes, so a size of 7 proves the held bytes were opened.
  EXPECT_EQ(memory.size, 7);
  EXPECT_EQ(memory.size, disk.size);
  EXPECT_EQ(memory.counts, disk.counts);
  EXPECT_EQ(memory.read, disk.read);
  EXPECT_EQ(memory.results, disk.results);
  EXPECT_EQ(memory.closed, disk.closed);
  EXPECT_EQ(memory.closed_again, disk.closed_again);
  EXPECT_FALSE(memory.closed_again);
  // Names are exact: another spelling is the disk's business.
  File other(run());
  EXPECT_FALSE(open_for_read(other, "HELD.BIN"));
}
