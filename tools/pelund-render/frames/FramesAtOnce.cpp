#include "FramesAtOnce.h"

#include <algorithm>

namespace pelund::render {

PngDeflation PngDeflationOf(simhost::Depth depth, const FramesAtOnce& atOnce) {
  return atOnce.encoding > 0 && depth == simhost::Depth::U8 ? PngDeflation::ONE_STREAM : PngDeflation::BANDS;
}

double MemoryAtOnce(const FrameMemory& largest, const FramesAtOnce& atOnce) {
  // The rendering frame's files encode beside those behind it.
  const double oneStreams = atOnce.encoding > 0 ? static_cast<double>(atOnce.encoding + 1) * largest.oneStreamRows : 0;
  return largest.total() + static_cast<double>(atOnce.ahead) * (largest.input + largest.original) +
         static_cast<double>(atOnce.encoding) * (largest.output + largest.contactSheet) + oneStreams;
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
