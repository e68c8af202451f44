#include "FramesAtOnce.h"

#include <algorithm>

namespace pelund::render {

double MemoryAtOnce(const FrameMemory& largest, const FramesAtOnce& atOnce) {
  return largest.total() + static_cast<double>(atOnce.ahead) * (largest.input + largest.original) +
         static_cast<double>(atOnce.encoding) * (largest.output + largest.contactSheet);
}

FramesAtOnce ChooseFramesAtOnce(const FrameMemory& largest, std::uint64_t limit, std::size_t threads,
                                std::size_t frames) {
  // A frame's two layers decode on a thread each; its files encode on every core, so a few
  // frames encoding keep the cores busy between renders.
  const std::size_t others = frames > 0 ? frames - 1 : 0;
  const std::size_t mostAhead = std::min(others, std::max<std::size_t>(1, threads / 2));
  const std::size_t mostEncoding = std::min(others, std::max<std::size_t>(1, threads / 2));
  const auto fits = [&](const FramesAtOnce& atOnce) {
    return MemoryAtOnce(largest, atOnce) <= static_cast<double>(limit);
  };
  FramesAtOnce chosen;
  for (bool grew = true; grew;) {
    grew = false;
    if (FramesAtOnce more{chosen.ahead, chosen.encoding + 1}; more.encoding <= mostEncoding && fits(more)) {
      chosen = more;
      grew = true;
    }
    if (FramesAtOnce more{chosen.ahead + 1, chosen.encoding}; more.ahead <= mostAhead && fits(more)) {
      chosen = more;
      grew = true;
    }
  }
  return chosen;
}

}  // namespace pelund::render
