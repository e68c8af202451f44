#include "StreamRows.h"

#include <string>
#include <vector>

#include "BenchRows.h"
#include "BenchWorlds.h"
#include "Peers.h"
#include "PixelOps.h"
#include "TimedInTurns.h"

namespace pelund::bench {

namespace {
// The cases' places, the fills last, one per colour.
constexpr std::size_t MEMSET = 0, COPY = 1, MEMCPY = 2, FIRST_FILL = 3;
}  // namespace

void PrintOneThreadStreamRows() {
  for (const Depth depth : DEPTHS) {
    Worlds w(depth, WIDTH, 1);
    const std::size_t pixelBytes = simhost::PixelBytes(depth);
    std::vector<TimedCase> cases{
        {{}, [&] { MemsetRows(*w.dst, pixelBytes); }},
        {{}, [&] { simhost::CopyWorld(w.store, w.src, w.dst, nullptr, nullptr); }},
        {{}, [&] { MemcpyRows(*w.src, *w.dst, pixelBytes); }},
    };
    for (const FillColour& colour : FILL_COLOURS) {
      cases.push_back({{}, [&w, &colour] { simhost::FillWorld(w.store, &colour.pixel, nullptr, w.dst); }});
    }
    const std::vector<std::vector<double>> times = TimeInTurns(cases, 10, 3.0);
    // Judged on the median of the rounds' quotients: others' streams share the memory with both
    // alike only within one round, and best against best had them 1.3 times apart on the same code.
    auto row = [&](std::string what, std::size_t ours, std::size_t peer, const char* peerName) {
      const PairRatios speed(RatiosByRound(times.at(peer), times.at(ours)));
      what += ", 1 thread, speed vs ";
      PrintPairedRow(what + peerName + " over the same rows, in turns", Fixed(Median(times.at(ours)), 2) + " ms",
                     Fixed(Median(times.at(peer)), 2) + " ms", speed, ">= 0.9", speed.median >= 0.9);
    };
    for (std::size_t c = 0; c < FILL_COLOURS.size(); ++c) {
      row("fill " + DepthName(depth) + " " + FILL_COLOURS.at(c).name, FIRST_FILL + c, MEMSET, "memset");
    }
    row("copy " + DepthName(depth), COPY, MEMCPY, "memcpy");
  }
}

}  // namespace pelund::bench
