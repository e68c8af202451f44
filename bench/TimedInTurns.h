// Calls timed in turns: a round times each case once, so that a change in the machine's load
// falls on every case alike, and in an order of its own, so that no case always runs right
// after another (whose bytes would then be the ones in cache).
#pragma once

#include <algorithm>
#include <chrono>
#include <cstddef>
#include <functional>
#include <numeric>
#include <random>
#include <vector>

namespace pelund::bench {

struct TimedCase {
  std::function<void()> prepare;  // untimed, before each call; may be empty
  std::function<void()> call;
};

// Each case's times in milliseconds, by round: at least minRounds rounds, more until `seconds`
// have passed.
inline std::vector<std::vector<double>> TimeInTurns(const std::vector<TimedCase>& cases, int minRounds,
                                                    double seconds) {
  using Clock = std::chrono::steady_clock;
  std::vector<std::vector<double>> times(cases.size());
  std::vector<std::size_t> order(cases.size());
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 shuffler(1);
  const Clock::time_point start = Clock::now();
  const std::chrono::duration<double> budget(seconds);
  for (int round = 0; round < minRounds || Clock::now() - start < budget; ++round) {
    std::shuffle(order.begin(), order.end(), shuffler);
    for (const std::size_t c : order) {
      if (cases[c].prepare) cases[c].prepare();
      const Clock::time_point before = Clock::now();
      cases[c].call();
      times[c].push_back(std::chrono::duration<double, std::milli>(Clock::now() - before).count());
    }
  }
  return times;
}

inline double Best(const std::vector<double>& values) { return *std::min_element(values.begin(), values.end()); }

inline double Median(std::vector<double> values) {
  const auto middle = values.begin() + static_cast<std::ptrdiff_t>(values.size() / 2);
  std::nth_element(values.begin(), middle, values.end());
  return *middle;
}

// a / b round by round: two cases of one round ran within moments of each other, under the
// same load from elsewhere, which the quotient cancels.
inline std::vector<double> RatiosByRound(const std::vector<double>& a, const std::vector<double>& b) {
  std::vector<double> ratios(a.size());
  std::transform(a.begin(), a.end(), b.begin(), ratios.begin(), std::divides<>());
  return ratios;
}

}  // namespace pelund::bench
