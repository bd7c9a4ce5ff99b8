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
  auto fifo = scratch() / "a-fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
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
  std::string leaf(255 - dir.size() - 1, 'n');
  auto path = write_file(leaf, {7});
  ASSERT_EQ(path.string().size(), 255u);
  File file(run());
  EXPECT_TRUE(open_for_read(file, path.string()));
  close_file(file);
}

TEST_F(FileioTest, AnErrorLeftPendingEarlierDoesNotMakeTheOpenFail) {
  auto path = write_file("data.bin", {1});
  m().files().set_result(103);
  File file(run());
  EXPECT_TRUE(open_for_read(file, path.string()));
  EXPECT_EQ(m().files().take_result(), 0);
  close_file(file);
}

TEST_F(FileioTest, ReadOnlyFileOnDiskOpens) {
  auto path = write_file("ro.bin", {9});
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
