// The one line format every benchmark program prints for bench/run to gather into one table:
// ROW<TAB>goal<TAB>ours<TAB>peer<TAB>ratio<TAB>target<TAB>met
#pragma once

#include <cstdio>
#include <string>

namespace bench {

inline std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

inline void PrintRow(const std::string& goal, const std::string& ours, const std::string& peer, double ratio,
                     const std::string& target, bool met) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", goal.c_str(), ours.c_str(), peer.c_str(), Fixed(ratio, 3).c_str(),
              target.c_str(), met ? "yes" : "no");
  std::fflush(stdout);
}

}  // namespace bench
