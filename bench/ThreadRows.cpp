#include "ThreadRows.h"

#include <omp.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "BenchRows.h"
#include "BenchWorlds.h"
#include "MemoryLimitLoop.h"
#include "ParallelRows.h"
#include "Peers.h"
#include "PixelOps.h"
#include "TimedInTurns.h"

namespace pelund::bench {

namespace {

const int ALL = simhost::AllRowWorkers();

std::string Times(double factor) { return Fixed(factor, 2) + "x"; }

// Best against best: load from elsewhere only ever slows a call down.
void PrintSpeedUp(const std::string& what, const std::vector<std::vector<double>>& oneThenAll, bool goal) {
  const double one = Best(oneThenAll[0]), all = Best(oneThenAll[1]);
  const double speedUp = one / all;
  const std::string goalText = what + ", speed-up on " + std::to_string(ALL) + " threads vs linear";
  const std::string ours = Times(speedUp) + " (" + Fixed(all, 2) + " ms, 1 thread " + Fixed(one, 2) + " ms)";
  const std::string linear = std::to_string(ALL) + "x";
  if (goal) {
    PrintRow(goalText, ours, linear, speedUp / ALL, ">= 0.75", speedUp >= 0.75 * ALL);
  } else {
    PrintReference(goalText, ours, linear, speedUp / ALL);
  }
}

struct SmallCall {
  const char* name;
  void (*call)(Worlds&);
  bool changesItsInput;
};

const SmallCall SMALL_CALLS[] = {
    {"Fill",
     [](Worlds& w) {
       const PF_Pixel clear{0, 0, 0, 0};
       simhost::FillWorld(w.store, &clear, nullptr, w.dst);
     },
     false},
    {"Copy", [](Worlds& w) { simhost::CopyWorld(w.store, w.src, w.dst, nullptr, nullptr); }, false},
    {"Blend", [](Worlds& w) { Blend(w, PF_Xfer_MULTIPLY); }, true},
};

// Identical series of the one-thread case: how far their medians lie apart is the noise of
// this run, which the all-threads case must stay within.
constexpr int ONE_THREAD_SERIES = 6;

}  // namespace

void PrintScalingRows() {
  RestoredWorlds frame(Depth::U8, WIDTH);
  auto blendOn = [&](int workers) {
    return TimedCase{[&frame, workers] {
                       frame.restore();
                       frame.store.setRowWorkers(workers);
                     },
                     [&frame] { Blend(frame, PF_Xfer_MULTIPLY); }};
  };
  PrintSpeedUp("blend Multiply 8-bit 3840x2160", TimeInTurns({blendOn(1), blendOn(ALL)}, 10, 2.0), true);

  const std::size_t words = std::size_t{WIDTH} * HEIGHT;
  std::vector<std::uint32_t> a(words, 0x01020304u), b(words, 0x11111111u);
  auto loopOn = [&](int threads) {
    return TimedCase{{}, [&, threads] { TwoReadsOneWrite(a.data(), b.data(), words, threads); }};
  };
  PrintSpeedUp(
      "two-reads-one-write loop over a 3840x2160 8-bit pair, vectorised as the kernels, OpenMP (the memory's limit)",
      TimeInTurns({loopOn(1), loopOn(ALL)}, 10, 1.0), false);

  // Each thread blends worlds of its own that stay in its core's cache: what the cores give
  // when all of them run, at the clock they then keep. In place: an 8-bit blend takes as long
  // whatever its pixels.
  std::vector<std::unique_ptr<Worlds>> own(static_cast<std::size_t>(ALL));
  for (std::unique_ptr<Worlds>& mine : own) mine = std::make_unique<Worlds>(Depth::U8, SMALL, 1);
  const int calls = CHUNKS_PER_THREAD * ALL;
  auto cachedOn = [&](int threads) {
    return TimedCase{{}, [&, threads] {
#pragma omp parallel num_threads(threads)
                       {
                         Worlds& mine = *own.at(static_cast<std::size_t>(omp_get_thread_num()));
#pragma omp for schedule(dynamic)
                         for (int k = 0; k < calls; ++k) Blend(mine, PF_Xfer_MULTIPLY);
                       }
                     }};
  };
  PrintSpeedUp("blend Multiply 8-bit 256x256 in cache, " + std::to_string(calls) +
                   " calls spread over OpenMP threads, 1 worker each (the cores' limit)",
               TimeInTurns({cachedOn(1), cachedOn(ALL)}, 10, 1.0), false);
}

void PrintSmallCallRows() {
  for (const Depth depth : DEPTHS) {
    for (const SmallCall& op : SMALL_CALLS) {
      RestoredWorlds w(depth, SMALL);
      auto on = [&](int workers) {
        return TimedCase{[&w, &op, workers] {
                           if (op.changesItsInput) w.restore();
                           w.store.setRowWorkers(workers);
                         },
                         [&w, &op] { op.call(w); }};
      };
      std::vector<TimedCase> cases{on(ALL)};
      for (int s = 0; s < ONE_THREAD_SERIES; ++s) cases.push_back(on(1));
      const std::vector<std::vector<double>> times = TimeInTurns(cases, 51, 0.5);
      std::vector<double> one;
      double spread = 0;
      for (std::size_t s = 1; s < times.size(); ++s) {
        one.insert(one.end(), times[s].begin(), times[s].end());
        for (std::size_t r = s + 1; r < times.size(); ++r) {
          spread = std::max(spread, std::abs(Median(times[s]) / Median(times[r]) - 1));
        }
      }
      const double many = Median(times[0]), single = Median(one);
      const double limit = 1 + spread;
      PrintRow(std::string(op.name) + " " + DepthName(depth) + " 256x256, " + std::to_string(ALL) +
                   " threads allowed vs 1, medians",
               Fixed(many * 1000, 1) + " us", Fixed(single * 1000, 1) + " us", many / single,
               "<= " + Fixed(limit, 3) + " (1 + spread of six 1-thread series)", many <= limit * single);
    }
  }
}

}  // namespace pelund::bench
