// Items made on worker threads and taken in order.
#include <gtest/gtest.h>

#include <atomic>
#include <stdexcept>
#include <vector>

#include "OutputWord/OrderedPool.h"

using qm::OrderedPool;

// Each case pairs a worker count with a look-ahead window, and the case with zero workers runs the
// same checks with no worker threads.
TEST(OrderedPool, TakesEveryItemOnceInOrderWithinTheWindow) {
  struct Case {
    int workers, ahead;
  } cases[] = {{0, 1}, {1, 1}, {1, 4}, {3, 2}, {3, 16}};
  for (const auto& c : cases) {
    const int count = 200;
    std::vector<std::atomic<int>> made(count);
    // There is one busy counter per slot, workers + 1 of them, so any slot index from 0 to
    // c.workers stays in range.
    std::vector<std::atomic<int>> busy(size_t(c.workers) + 1);
    std::atomic<int> lastTaken{-1}, overlap{0}, beyond{0};
    {
      OrderedPool<long> pool(count, c.workers, c.ahead, [&](int i, int slot) {
        if (busy[size_t(slot)]++ != 0) ++overlap;  // a slot's state is never shared by two items
        // An item may start only while i <= lastTaken + ahead. For example, with ahead 2 and item
        // 4 the last taken, starting item 7 counts as beyond.
        if (i > lastTaken + c.ahead) ++beyond;
        ++made[size_t(i)];
        volatile long spin = 0;
        for (int k = 0; k < 2000 * (i % 7); ++k)
          spin = spin + k;  // uneven work, so items finish out of order
        --busy[size_t(slot)];
        return long(i) * i;
      });
      // Items are taken in ascending order, and each must be i squared whatever order the workers
      // finished them in.
      for (int i = 0; i < count; ++i) {
        ASSERT_EQ(pool.Take(i), long(i) * i) << c.workers << " workers";
        lastTaken = i;
      }
    }
    // These checks run after the pool's scope has closed, so every worker has stopped and each
    // item must have been made exactly once.
    for (int i = 0; i < count; ++i) EXPECT_EQ(made[size_t(i)], 1) << "item " << i;
    EXPECT_EQ(overlap, 0);
    EXPECT_EQ(beyond, 0) << c.workers << " workers ran further ahead than " << c.ahead;
  }
}

// Item 3's exception reaches the caller only at Take(3). Items before and after it still return i
// + 100, both with and without workers.
TEST(OrderedPool, AFailureComesWithItsItemAndStopsNothingElse) {
  for (int workers : {0, 2}) {
    OrderedPool<int> pool(10, workers, 4, [](int i, int) {
      if (i == 3) throw std::runtime_error("page 3 is broken");
      return i + 100;
    });
    for (int i = 0; i < 10; ++i) {
      if (i == 3) {
        EXPECT_THROW(pool.Take(i), std::runtime_error);
      } else {
        EXPECT_EQ(pool.Take(i), i + 100);
      }
    }
  }
}

TEST(OrderedPool, LeftEarlyItMakesNoMoreThanTheWindow) {
  std::atomic<int> made{0};
  {
    OrderedPool<int> pool(100000, 3, 8, [&](int i, int) {
      ++made;
      return i;
    });
    EXPECT_EQ(pool.Take(0), 0);
    EXPECT_EQ(pool.Take(1), 1);
  }  // a cancelled conversion: the workers stop without making the rest
  // The bound is 2 items taken, plus the window of 8 ahead, plus one in flight for each of the 3
  // workers: 13 in all.
  EXPECT_LE(made, 2 + 8 + 3);
}
