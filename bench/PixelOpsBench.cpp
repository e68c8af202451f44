// The simulated host's pixel operations against their peers, each pair measured in the same run:
// blends against a two-reads-one-write loop over the same bytes and against libvips, fill and
// copy against memset and memcpy; then the rows timed in turns (StreamRows.h, ThreadRows.h).
// Prints ROW lines.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <vips/vips.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "BenchRows.h"
#include "BenchWorlds.h"
#include "ModeMenu.h"
#include "ParallelRows.h"
#include "Peers.h"
#include "PixelOps.h"
#include "StreamRows.h"
#include "ThreadRows.h"

namespace {

using pelund::bench::DepthName;
using pelund::bench::DEPTHS;
using pelund::bench::FILL_COLOURS;
using pelund::bench::HEIGHT;
using pelund::bench::WIDTH;
using pelund::bench::Worlds;
using simhost::Depth;

const int ALL = simhost::AllRowWorkers();

struct ModeName {
  PF_TransferMode xfer;
  const char* name;
  int vips;  // VipsBlendMode of the same operation, or -1
};

// libvips' blend of the same operation, where it has one.
int VipsBlendOf(PF_TransferMode xfer) {
  switch (xfer) {
    // clang-format off
    case PF_Xfer_BEHIND:       return VIPS_BLEND_MODE_DEST_OVER;
    case PF_Xfer_IN_FRONT:     return VIPS_BLEND_MODE_OVER;
    case PF_Xfer_MULTIPLY:     return VIPS_BLEND_MODE_MULTIPLY;
    case PF_Xfer_SCREEN:       return VIPS_BLEND_MODE_SCREEN;
    case PF_Xfer_OVERLAY:      return VIPS_BLEND_MODE_OVERLAY;
    case PF_Xfer_SOFT_LIGHT:   return VIPS_BLEND_MODE_SOFT_LIGHT;
    case PF_Xfer_HARD_LIGHT:   return VIPS_BLEND_MODE_HARD_LIGHT;
    case PF_Xfer_DARKEN:       return VIPS_BLEND_MODE_DARKEN;
    case PF_Xfer_LIGHTEN:      return VIPS_BLEND_MODE_LIGHTEN;
    case PF_Xfer_EXCLUSION:    return VIPS_BLEND_MODE_EXCLUSION;
    case PF_Xfer_DIFFERENCE2:  return VIPS_BLEND_MODE_DIFFERENCE;
    case PF_Xfer_COLOR_DODGE2: return VIPS_BLEND_MODE_COLOUR_DODGE;
    case PF_Xfer_COLOR_BURN2:  return VIPS_BLEND_MODE_COLOUR_BURN;
    // clang-format on
    default:
      return -1;
  }
}

// The menu's items, by their menu text.
const std::vector<ModeName> MODES = [] {
  std::vector<ModeName> modes;
  for (const ModeMenuRow& row : MODE_MENU_ROWS) {
    if (row.transferMode != MODE_OF_NEXT_ITEM)
      modes.push_back({row.transferMode, row.text, VipsBlendOf(row.transferMode)});
  }
  return modes;
}();

// Arguments: depth index, workers (1 thread for blends), mode or fill colour index.
Depth DepthArg(const benchmark::State& state) { return DEPTHS.at(static_cast<std::size_t>(state.range(0))); }
int WorkersArg(const benchmark::State& state) { return static_cast<int>(state.range(1)); }

void BM_Blend(benchmark::State& state) {
  Worlds w(DepthArg(state), WIDTH, WorkersArg(state));
  for (auto _ : state) {
    pelund::bench::Blend(w, static_cast<PF_TransferMode>(state.range(2)));
    benchmark::ClobberMemory();
  }
}

void BM_Fill(benchmark::State& state) {
  Worlds w(DepthArg(state), WIDTH, WorkersArg(state));
  const PF_Pixel colour = FILL_COLOURS.at(static_cast<std::size_t>(state.range(2))).pixel;
  for (auto _ : state) {
    simhost::FillWorld(w.store, &colour, nullptr, w.dst);
    benchmark::ClobberMemory();
  }
}

void BM_Copy(benchmark::State& state) {
  Worlds w(DepthArg(state), WIDTH, WorkersArg(state));
  for (auto _ : state) {
    simhost::CopyWorld(w.store, w.src, w.dst, nullptr, nullptr);
    benchmark::ClobberMemory();
  }
}

std::size_t FrameBytes(Depth depth) { return std::size_t{WIDTH} * HEIGHT * simhost::PixelBytes(depth); }

// Peers: plain loops over plain buffers of the same bytes, all cores by OpenMP.
void BM_TwoReadsOneWrite(benchmark::State& state) {
  const std::size_t words = FrameBytes(DepthArg(state)) / sizeof(std::uint64_t);
  std::vector<std::uint64_t> a(words, 0x0102030405060708u), b(words, 0x1111111111111111u);
  for (auto _ : state) {
    pelund::bench::TwoReadsOneWrite(a.data(), b.data(), words, 1);
    benchmark::ClobberMemory();
  }
}

void BM_Memset(benchmark::State& state) {
  const std::size_t bytes = FrameBytes(DepthArg(state));
  const pelund::bench::AlignedBytes buffer = pelund::bench::AlignedBuffer(bytes, std::byte{1});
  const int threads = WorkersArg(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int y = 0; y < HEIGHT; ++y) std::memset(buffer.get() + bytes / HEIGHT * y, 0, bytes / HEIGHT);
    benchmark::ClobberMemory();
  }
}

void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = FrameBytes(DepthArg(state));
  const pelund::bench::AlignedBytes from = pelund::bench::AlignedBuffer(bytes, std::byte{1});
  const pelund::bench::AlignedBytes to = pelund::bench::AlignedBuffer(bytes, std::byte{2});
  const int threads = WorkersArg(state);
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int y = 0; y < HEIGHT; ++y) {
      std::memcpy(to.get() + bytes / HEIGHT * y, from.get() + bytes / HEIGHT * y, bytes / HEIGHT);
    }
    benchmark::ClobberMemory();
  }
}

// libvips on one thread, 8-bit RGBA, the whole pipeline computed into memory.
void BM_Vips(benchmark::State& state) {
  const std::size_t bytes = FrameBytes(Depth::U8);
  std::vector<unsigned char> base(bytes), overlay(bytes);
  for (std::size_t i = 0; i < bytes; ++i) {
    base[i] = static_cast<unsigned char>(i * 7);
    overlay[i] = static_cast<unsigned char>(i % 4 == 3 ? 100 + i % 100 : i * 13);
  }
  auto srgb = [&](std::vector<unsigned char>& pixels) {
    VipsImage* raw = vips_image_new_from_memory(pixels.data(), bytes, WIDTH, HEIGHT, 4, VIPS_FORMAT_UCHAR);
    VipsImage* tagged = nullptr;
    vips_copy(raw, &tagged, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref(raw);
    return tagged;
  };
  VipsImage* b = srgb(base);
  VipsImage* o = srgb(overlay);
  for (auto _ : state) {
    VipsImage* out = nullptr;
    if (vips_composite2(b, o, &out, static_cast<VipsBlendMode>(state.range(2)), nullptr) != 0) {
      state.SkipWithError(vips_error_buffer());
      break;
    }
    std::size_t size = 0;
    void* pixels = vips_image_write_to_memory(out, &size);
    benchmark::DoNotOptimize(pixels);
    g_free(pixels);
    g_object_unref(out);
  }
  g_object_unref(b);
  g_object_unref(o);
}

// The fastest repetition of each benchmark, by name, in milliseconds.
class Collector : public benchmark::ConsoleReporter {
 public:
  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.error_occurred) std::fprintf(stderr, "%s: %s\n", run.benchmark_name().c_str(), run.error_message.c_str());
      if (run.run_type != Run::RT_Iteration || run.error_occurred) continue;
      const std::string name = run.run_name.function_name + "/" + run.run_name.args;
      const double ms = run.GetAdjustedRealTime();
      const auto it = best.find(name);
      if (it == best.end() || ms < it->second) best[name] = ms;
    }
  }
  std::map<std::string, double> best{};
};

std::string Args(std::initializer_list<std::int64_t> values) {
  std::string out;
  for (const std::int64_t v : values) out += "/" + std::to_string(v);
  return out;
}

void RegisterAll() {
  auto add = [](const char* name, void (*fn)(benchmark::State&), const std::vector<std::int64_t>& a) {
    benchmark::RegisterBenchmark(name, fn)
        ->Args(a)
        ->UseRealTime()
        ->Unit(benchmark::kMillisecond)
        ->MinTime(0.1)
        ->Repetitions(3);
  };
  for (int d = 0; d < 3; ++d) {
    for (const ModeName& m : MODES) add("BM_Blend", BM_Blend, {d, 1, m.xfer});
    add("BM_TwoReadsOneWrite", BM_TwoReadsOneWrite, {d});
    // On one thread these are timed in turns with their peers instead (StreamRows.h).
    for (int c = 0; c < std::ssize(FILL_COLOURS); ++c) add("BM_Fill", BM_Fill, {d, ALL, c});
    add("BM_Memset", BM_Memset, {d, ALL});
    add("BM_Copy", BM_Copy, {d, ALL});
    add("BM_Memcpy", BM_Memcpy, {d, ALL});
  }
  for (const ModeName& m : MODES) {
    if (m.vips >= 0) add("BM_Vips", BM_Vips, {0, 1, m.vips});
  }
}

void PrintRows(const std::map<std::string, double>& t) {
  // A benchmark left out by --benchmark_filter is NaN, and so are the rows it feeds: not printed.
  auto row = [](const std::string& goal, const std::string& ours, const std::string& peer, double ratio,
                const std::string& target, bool met) {
    if (!std::isnan(ratio)) pelund::bench::PrintRow(goal, ours, peer, ratio, target, met);
  };
  auto ms = [&](const std::string& name) {
    const auto it = t.find(name);
    return it == t.end() ? std::nan("") : it->second;
  };
  auto time = [](double v) { return pelund::bench::Fixed(v, 2) + " ms"; };
  for (int d = 0; d < 3; ++d) {
    const std::string depth = DepthName(DEPTHS.at(static_cast<std::size_t>(d)));
    const double loop = ms("BM_TwoReadsOneWrite" + Args({d}));
    for (const ModeName& m : MODES) {
      const double ours = ms("BM_Blend" + Args({d, 1, m.xfer}));
      row(std::string("blend ") + m.name + ", " + depth + ", 1 thread, vs two-reads-one-write loop", time(ours),
          time(loop), ours / loop, "<= 3", ours <= 3 * loop);
    }
  }
  for (const ModeName& m : MODES) {
    const double ours = ms("BM_Blend" + Args({0, 1, m.xfer}));
    const double wide = ms("BM_Blend" + Args({2, 1, m.xfer}));
    row(std::string("blend ") + m.name + ", 8-bit vs 32-bit", time(ours), time(wide), ours / wide, "<= 1",
        ours <= wide);
    if (m.vips < 0) continue;
    const double vips = ms("BM_Vips" + Args({0, 1, m.vips}));
    row(std::string("blend ") + m.name + ", 8-bit, 1 thread, vs libvips vips_composite2", time(ours), time(vips),
        ours / vips, "<= 0.1", ours <= 0.1 * vips);
  }
  for (int d = 0; d < 3; ++d) {
    const std::string depth = DepthName(DEPTHS.at(static_cast<std::size_t>(d)));
    auto goal = [](std::string what, const char* peer) {
      what += ", " + std::to_string(ALL);
      what += " thread(s), speed vs ";
      return what + peer;
    };
    const double memset = ms("BM_Memset" + Args({d, ALL}));
    for (int c = 0; c < std::ssize(FILL_COLOURS); ++c) {
      const double fill = ms("BM_Fill" + Args({d, ALL, c}));
      row(goal("fill " + depth + " " + FILL_COLOURS.at(static_cast<std::size_t>(c)).name, "memset"), time(fill),
          time(memset), memset / fill, ">= 0.9", memset >= 0.9 * fill);
    }
    const double copy = ms("BM_Copy" + Args({d, ALL}));
    const double memcpy = ms("BM_Memcpy" + Args({d, ALL}));
    row(goal("copy " + depth, "memcpy"), time(copy), time(memcpy), memcpy / copy, ">= 0.9", memcpy >= 0.9 * copy);
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (VIPS_INIT(argv[0]) != 0) return 1;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  benchmark::Initialize(&argc, argv);
  RegisterAll();
  Collector collector;
  benchmark::RunSpecifiedBenchmarks(&collector);
  PrintRows(collector.best);
  pelund::bench::PrintOneThreadStreamRows();
  pelund::bench::PrintScalingRows();
  pelund::bench::PrintSmallCallRows();
  vips_shutdown();
  return 0;
}
