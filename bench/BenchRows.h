// The one line format every benchmark program prints for bench/run to gather into one table:
// ROW<TAB>goal<TAB>ours<TAB>peer<TAB>ratio<TAB>target<TAB>met, met being yes, no or - (no goal)
#pragma once

#include <cstdio>
#include <string>

namespace pelund::bench {

inline std::string Fixed(double value, int decimals) {
  char text[64];
  std::snprintf(text, sizeof text, "%.*f", decimals, value);
  return text;
}

inline void PrintFields(const std::string& goal, const std::string& ours, const std::string& peer, double ratio,
                        const std::string& target, const char* met) {
  std::printf("ROW\t%s\t%s\t%s\t%s\t%s\t%s\n", goal.c_str(), ours.c_str(), peer.c_str(), Fixed(ratio, 3).c_str(),
              target.c_str(), met);
  std::fflush(stdout);
}

inline void PrintRow(const std::string& goal, const std::string& ours, const std::string& peer, double ratio,
                     const std::string& target, bool met) {
  PrintFields(goal, ours, peer, ratio, target, met ? "yes" : "no");
}

// A row that sets no goal: a limit of the machine, printed beside the goal it explains.
inline void PrintReference(const std::string& what, const std::string& ours, const std::string& peer, double ratio) {
  PrintFields(what, ours, peer, ratio, "reference", "-");
}

}  // namespace pelund::bench
