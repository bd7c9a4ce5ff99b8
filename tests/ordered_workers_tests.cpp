// The worker pool behind the GIF and PNG frames: results in the order the
// jobs came, whichever finished first; a job's exception where its result
// is taken; with no workers, each job done as it is added.

#include "recording/ordered_workers.h"

#include <gtest/gtest.h>

#include <future>
#include <stdexcept>

namespace {

using recording::OrderedWorkers;

TEST(OrderedWorkersTest, ResultsComeInTheJobsOrderWhicheverFinishesFirst) {
  OrderedWorkers<int> pool(2, 2);
  EXPECT_EQ(pool.capacity(), 4u);
  std::promise<void> release_first, second_done;
  std::shared_future<void> released = release_first.get_future().share();
  pool.add([released] {
    released.wait();
    return 1;
  });
  pool.add([&second_done] {
    second_done.set_value();
    return 2;
  });
  second_done.get_future().wait();  // the second is done, the first still held
  EXPECT_FALSE(pool.oldest_done());
  EXPECT_EQ(pool.in_hand(), 2u);
  release_first.set_value();
  EXPECT_EQ(pool.take(), 1);
  EXPECT_EQ(pool.take(), 2);
  EXPECT_EQ(pool.in_hand(), 0u);
}

TEST(OrderedWorkersTest, AJobsExceptionIsThrownWhereItsResultIsTakenAndTheRestGoOn) {
  for (unsigned workers : {0u, 3u}) {
    SCOPED_TRACE(std::to_string(workers) + " workers");
    OrderedWorkers<int> pool(workers, 2);
    pool.add([] { return 1; });
    pool.add([]() -> int { throw std::runtime_error("cannot"); });
    pool.add([] { return 3; });
    EXPECT_EQ(pool.take(), 1);
    EXPECT_THROW(pool.take(), std::runtime_error);
    EXPECT_EQ(pool.take(), 3);
  }
}

TEST(OrderedWorkersTest, WithNoWorkersEachJobIsDoneAsItIsAdded) {
  OrderedWorkers<int> pool(0, 2);
  EXPECT_EQ(pool.capacity(), 1u);
  int runs = 0;
  pool.add([&runs] { return ++runs; });
  EXPECT_EQ(runs, 1);
  EXPECT_TRUE(pool.oldest_done());
  EXPECT_EQ(pool.take(), 1);
}

}  // namespace
