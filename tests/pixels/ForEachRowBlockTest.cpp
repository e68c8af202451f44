// How ForEachRowBlock shares an area's rows among threads: every row once, never more threads
// than the caller allows, small areas on the calling thread alone, a call that finishes while
// another host's call holds every pool thread, and a block's exception carried to the caller.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <future>
#include <limits>
#include <mutex>
#include <set>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

#include "NamedCases.h"
#include "ParallelRows.h"

#if defined(__linux__)
#include <sched.h>
#endif

namespace {

struct SplitCase {
  const char* name;
  int workers;  // 0: all
  std::int64_t first, end, width;
  bool callerOnly;  // too little work to hand to another thread
};

using pelund::test::PrintTo;

const SplitCase SPLIT_CASES[] = {
    {"FrameOnAllWorkers", 0, 0, 2160, 3840, false},
    {"RowsFromAnOffsetOnThreeWorkers", 3, 1000, 1700, 1920, false},
    {"FewerRowsThanWorkers", 16, 10, 15, 1'000'000, false},
    {"TallAndNarrow", 4, 0, 200'000, 3, false},
    {"OneWideRow", 8, 3, 4, 10'000'000, true},
    {"Area256x256OnAllWorkers", 0, 0, 256, 256, true},
};

// What the blocks showed: how often each row came, rows outside the area, the threads that
// ran blocks and the most blocks running at once.
struct Observed {
  std::vector<int> timesEachRow;
  int rowsOutside = 0;
  std::set<std::thread::id> threads;
  int mostAtOnce = 0;
};

Observed Split(const SplitCase& c) {
  Observed seen;
  seen.timesEachRow.assign(static_cast<std::size_t>(c.end - c.first), 0);
  std::mutex guard;
  std::atomic<int> running{0};
  simhost::ForEachRowBlock(c.workers, c.first, c.end, c.width, [&](std::int64_t top, std::int64_t bottom) {
    const int now = ++running;
    {
      const std::lock_guard lock(guard);
      seen.mostAtOnce = std::max(seen.mostAtOnce, now);
      seen.threads.insert(std::this_thread::get_id());
      for (std::int64_t y = top; y < bottom; ++y) {
        if (y < c.first || y >= c.end) {
          ++seen.rowsOutside;
        } else {
          ++seen.timesEachRow.at(static_cast<std::size_t>(y - c.first));
        }
      }
    }
    --running;
  });
  return seen;
}

class RowBlockSplit : public ::testing::TestWithParam<SplitCase> {};

TEST_P(RowBlockSplit, EveryRowComesOnce) {
  const Observed seen = Split(GetParam());
  EXPECT_EQ(seen.rowsOutside, 0);
  EXPECT_TRUE(std::all_of(seen.timesEachRow.begin(), seen.timesEachRow.end(), [](int n) { return n == 1; }));
}

TEST_P(RowBlockSplit, NoMoreThreadsThanAllowed) {
  const SplitCase& c = GetParam();
  const int allowed = c.workers > 0 ? c.workers : simhost::AllRowWorkers();
  const Observed seen = Split(c);
  EXPECT_LE(static_cast<int>(seen.threads.size()), allowed);
  EXPECT_LE(seen.mostAtOnce, allowed);
  if (c.callerOnly) {
    EXPECT_EQ(seen.threads, std::set{std::this_thread::get_id()});
  }
}

INSTANTIATE_TEST_SUITE_P(Areas, RowBlockSplit, ::testing::ValuesIn(SPLIT_CASES), pelund::test::CaseName<SplitCase>);

// Host A's blocks wait until B's call is done, holding every pool thread that joins them; B's
// caller must then run B's blocks itself rather than wait for a pool thread.
TEST(RowBlocksOfTwoHosts, ACallFinishesWhileAnotherHoldsEveryPoolThread) {
  constexpr int WORKERS = 16;
  constexpr std::int64_t WIDTH = 4096, HEIGHT = 1024;
  std::promise<void> release;
  const std::shared_future<void> released = release.get_future().share();
  std::atomic<int> heldBlocks{0};
  std::thread hostA([&] {
    simhost::ForEachRowBlock(WORKERS, 0, HEIGHT, WIDTH, [&](std::int64_t, std::int64_t) {
      ++heldBlocks;
      released.wait();
    });
  });
  // A's caller and all of its helpers, each held in one block.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (heldBlocks.load() < WORKERS && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  if (heldBlocks.load() < WORKERS) {
    release.set_value();
    hostA.join();
    FAIL() << "host A's call ran " << heldBlocks.load() << " blocks at once, not " << WORKERS;
  }

  std::future<int> hostB = std::async(std::launch::async, [] {
    std::atomic<int> rows{0};
    simhost::ForEachRowBlock(4, 0, HEIGHT, WIDTH,
                             [&](std::int64_t top, std::int64_t bottom) { rows += static_cast<int>(bottom - top); });
    return rows.load();
  });
  const bool finished = hostB.wait_for(std::chrono::seconds(30)) == std::future_status::ready;
  release.set_value();
  hostA.join();
  ASSERT_TRUE(finished) << "host B's call waited for pool threads that host A held";
  EXPECT_EQ(hostB.get(), HEIGHT);
}

// Which blocks throw: the first, the last or every one.
enum class Throwing { FIRST, LAST, EVERY };

struct RethrowCase {
  const char* name;
  SplitCase area;
  Throwing throwing;
};

const RethrowCase RETHROW_CASES[] = {
    {"FirstBlockOfAFrame", SPLIT_CASES[0], Throwing::FIRST},
    {"LastBlockOfAFrame", SPLIT_CASES[0], Throwing::LAST},
    {"EveryBlockOfAFrame", SPLIT_CASES[0], Throwing::EVERY},
    {"AreaOnTheCallerAlone", SPLIT_CASES[5], Throwing::EVERY},
};

class RowBlocksRethrowing : public ::testing::TestWithParam<RethrowCase> {};

// The caller sees the block's own exception, whichever thread ran it, and only once.
TEST_P(RowBlocksRethrowing, TheCallerCatchesWhatABlockThrew) {
  const RethrowCase& c = GetParam();
  std::atomic<int> blocks{0};
  const auto body = [&](std::int64_t top, std::int64_t bottom) {
    ++blocks;
    const bool throws = c.throwing == Throwing::EVERY || (c.throwing == Throwing::FIRST && top == c.area.first) ||
                        (c.throwing == Throwing::LAST && bottom == c.area.end);
    if (throws) throw std::runtime_error("rows from " + std::to_string(top));
  };
  try {
    simhost::ForEachRowBlockRethrowing(c.area.workers, c.area.first, c.area.end, c.area.width, body);
    FAIL() << "no exception reached the caller after " << blocks.load() << " blocks";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()).rfind("rows from ", 0), 0U) << e.what();
  }
}

// After a block has thrown, the pool still serves calls, and every row of them.
TEST_P(RowBlocksRethrowing, ThePoolServesTheNextCallInFull) {
  const RethrowCase& c = GetParam();
  EXPECT_THROW(simhost::ForEachRowBlockRethrowing(c.area.workers, c.area.first, c.area.end, c.area.width,
                                                  [](std::int64_t, std::int64_t) { throw std::runtime_error("x"); }),
               std::runtime_error);
  std::atomic<std::int64_t> rows{0};
  simhost::ForEachRowBlockRethrowing(c.area.workers, c.area.first, c.area.end, c.area.width,
                                     [&](std::int64_t top, std::int64_t bottom) { rows += bottom - top; });
  EXPECT_EQ(rows.load(), c.area.end - c.area.first);
}

INSTANTIATE_TEST_SUITE_P(Blocks, RowBlocksRethrowing, ::testing::ValuesIn(RETHROW_CASES),
                         pelund::test::CaseName<RethrowCase>);

// A process sharing its machine lowers what "all" means; a call naming its own count keeps it.
TEST(AllRowWorkers, ALimitHoldsForEveryCallThatAllowsAll) {
  if (simhost::UsableCores() < 3) GTEST_SKIP() << "fewer than three usable cores";
  simhost::LimitAllRowWorkers(2);
  const int limited = simhost::AllRowWorkers();
  const Observed all = Split({"Frame", 0, 0, 2160, 3840, false});
  const Observed three = Split({"Frame", 3, 0, 2160, 3840, false});
  simhost::LimitAllRowWorkers(std::numeric_limits<int>::max());
  EXPECT_EQ(limited, 2);
  EXPECT_LE(all.threads.size(), 2u);
  EXPECT_LE(all.mostAtOnce, 2);
  EXPECT_GT(simhost::AllRowWorkers(), 2);
  EXPECT_LE(three.mostAtOnce, 3);
}

// Run under taskset or a container's CPU limit, "all" means the cores the process may use, not
// the machine's.
TEST(AllRowWorkers, AreTheCoresThisProcessMayRunOn) {
#if defined(__linux__)
  cpu_set_t saved;
  ASSERT_EQ(sched_getaffinity(0, sizeof saved, &saved), 0);
  if (CPU_COUNT(&saved) < 2) GTEST_SKIP() << "this process may use one core only";
  cpu_set_t two;
  CPU_ZERO(&two);
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < 2; ++cpu) {
    if (CPU_ISSET(cpu, &saved)) {
      CPU_SET(cpu, &two);
      ++taken;
    }
  }
  ASSERT_EQ(sched_setaffinity(0, sizeof two, &two), 0);
  const int onTwo = simhost::UsableCores();
  ASSERT_EQ(sched_setaffinity(0, sizeof saved, &saved), 0);
  EXPECT_EQ(onTwo, 2);
  EXPECT_EQ(simhost::UsableCores(), CPU_COUNT(&saved));
#else
  GTEST_SKIP() << "affinity masks are read on Linux only";
#endif
}

}  // namespace
