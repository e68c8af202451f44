// The one line format every benchmark program prints for bench/run to gather into one table:
// ROW<TAB>goal<TAB>ours<TAB>peer<TAB>ratio<TAB>spread<TAB>target<TAB>met, met being yes, no or -
// (no goal). Where ours and the peer ran in pairs, the ratio is the median of the pairs' ratios
// and the spread their smallest and largest.
#pragma once

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "TimedInTurns.h"

namespace pelund::bench {

inline std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

inline void PrintFields(const std::string& goal, const std::string& ours, const std::string& peer,
                        const std::string& ratio, const std::string& spread, const std::string& target,
                        const char* met) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\t%s\n", goal.c_str(), ours.c_str(), peer.c_str(), ratio.c_str(),
              spread.c_str(), target.c_str(), met);
  std::fflush(stdout);
}

// A figure measured once, or a quotient of bests: no spread.
inline void PrintRow(const std::string& goal, const std::string& ours, const std::string& peer, double ratio,
                     const std::string& target, bool met) {
  PrintFields(goal, ours, peer, Fixed(ratio, 3), "-", target, met ? "yes" : "no");
}

// The pairs' ratios: their median is the row's ratio, the goal judged on it.
struct PairRatios {
  double median, smallest, largest;
  explicit PairRatios(const std::vector<double>& ratios)
      : median(Median(ratios)),
        smallest(*std::min_element(ratios.begin(), ratios.end())),
        largest(*std::max_element(ratios.begin(), ratios.end())) {}
  std::string spread() const { return Fixed(smallest, 3) + " to " + Fixed(largest, 3); }
};

// "-" as met: a row that sets no goal, a limit of the machine printed beside the goal it explains.
inline void PrintPairedRow(const std::string& goal, const std::string& ours, const std::string& peer,
                           const PairRatios& ratios, const std::string& target, const char* met) {
  PrintFields(goal, ours, peer, Fixed(ratios.median, 3), ratios.spread(), target, met);
}
inline void PrintPairedRow(const std::string& goal, const std::string& ours, const std::string& peer,
                           const PairRatios& ratios, const std::string& target, bool met) {
  PrintPairedRow(goal, ours, peer, ratios, target, met ? "yes" : "no");
}

inline void PrintReference(const std::string& what, const std::string& ours, const std::string& peer, double ratio) {
  PrintFields(what, ours, peer, Fixed(ratio, 3), "-", "reference", "-");
}
inline void PrintPairedReference(const std::string& what, const std::string& ours, const std::string& peer,
                                 const PairRatios& ratios) {
  PrintPairedRow(what, ours, peer, ratios, "reference", "-");
}

}  // namespace pelund::bench
