// The simulated host's pixel operations against their peers, each pair measured in the same run:
// blends against a two-reads-one-write loop over the same bytes and against libvips, fill and
// copy against memset and memcpy, threads against linear scaling. Prints ROW lines.
#include <benchmark/benchmark.h>
#include <omp.h>
#include <vips/vips.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <tuple>
#include <vector>

#include "BenchRows.h"
#include "ParallelRows.h"
#include "PixelOps.h"
#include "WorldStore.h"

namespace {

using simhost::Depth;
using simhost::WorldStore;

constexpr int WIDTH = 3840, HEIGHT = 2160;
constexpr int SMALL = 256;
const std::array DEPTHS{Depth::U8, Depth::U16, Depth::F32};
const int ALL = simhost::AllRowWorkers();

struct ModeName {
  PF_TransferMode xfer;
  const char* name;
  int vips;  // VipsBlendMode of the same operation, or -1
};

const ModeName MODES[] = {
    {PF_Xfer_COPY, "Copy", -1},
    {PF_Xfer_BEHIND, "Behind", VIPS_BLEND_MODE_DEST_OVER},
    {PF_Xfer_IN_FRONT, "In Front", VIPS_BLEND_MODE_OVER},
    {PF_Xfer_ADD, "Add", -1},
    {PF_Xfer_MULTIPLY, "Multiply", VIPS_BLEND_MODE_MULTIPLY},
    {PF_Xfer_SCREEN, "Screen", VIPS_BLEND_MODE_SCREEN},
    {PF_Xfer_OVERLAY, "Overlay", VIPS_BLEND_MODE_OVERLAY},
    {PF_Xfer_SOFT_LIGHT, "Soft Light", VIPS_BLEND_MODE_SOFT_LIGHT},
    {PF_Xfer_HARD_LIGHT, "Hard Light", VIPS_BLEND_MODE_HARD_LIGHT},
    {PF_Xfer_DARKEN, "Darken", VIPS_BLEND_MODE_DARKEN},
    {PF_Xfer_LIGHTEN, "Lighten", VIPS_BLEND_MODE_LIGHTEN},
    {PF_Xfer_DIFFERENCE, "Classic Difference", -1},
    {PF_Xfer_HUE, "Hue", -1},
    {PF_Xfer_SATURATION, "Saturation", -1},
    {PF_Xfer_COLOR, "Color", -1},
    {PF_Xfer_LUMINOSITY, "Luminosity", -1},
    {PF_Xfer_MULTIPLY_ALPHA, "Stencil Alpha", -1},
    {PF_Xfer_MULTIPLY_ALPHA_LUMA, "Stencil Luma", -1},
    {PF_Xfer_MULTIPLY_NOT_ALPHA, "Silhouette Alpha", -1},
    {PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA, "Silhouette Luma", -1},
    {PF_Xfer_ADDITIVE_PREMUL, "Luminescent Premul", -1},
    {PF_Xfer_ALPHA_ADD, "Alpha Add", -1},
    {PF_Xfer_COLOR_DODGE, "Classic Color Dodge", -1},
    {PF_Xfer_COLOR_BURN, "Classic Color Burn", -1},
    {PF_Xfer_EXCLUSION, "Exclusion", VIPS_BLEND_MODE_EXCLUSION},
    {PF_Xfer_DIFFERENCE2, "Difference", VIPS_BLEND_MODE_DIFFERENCE},
    {PF_Xfer_COLOR_DODGE2, "Color Dodge", VIPS_BLEND_MODE_COLOUR_DODGE},
    {PF_Xfer_COLOR_BURN2, "Color Burn", VIPS_BLEND_MODE_COLOUR_BURN},
    {PF_Xfer_LINEAR_DODGE, "Linear Dodge", -1},
    {PF_Xfer_LINEAR_BURN, "Linear Burn", -1},
    {PF_Xfer_LINEAR_LIGHT, "Linear Light", -1},
    {PF_Xfer_VIVID_LIGHT, "Vivid Light", -1},
    {PF_Xfer_PIN_LIGHT, "Pin Light", -1},
    {PF_Xfer_HARD_MIX, "Hard Mix", -1},
};

std::string DepthName(Depth depth) { return std::to_string(static_cast<int>(depth)) + "-bit"; }

// Half-transparent, varied pixels, so that no mode takes its "nothing to do" path everywhere.
simhost::Image Gradient(Depth depth, int width, int height, float phase) {
  simhost::Image image(depth, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const float u = static_cast<float>(x) / static_cast<float>(width);
      const float v = static_cast<float>(y) / static_cast<float>(height);
      image.set(x, y, {u, v, phase, 0.25f + 0.5f * static_cast<float>((x + y) % 2)});
    }
  }
  return image;
}

// Made once per kind: setting pixels one by one took longer than the benchmarks.
const simhost::Image& CachedGradient(Depth depth, int size, float phase) {
  static std::map<std::tuple<Depth, int, float>, simhost::Image> made;
  const auto key = std::tuple{depth, size, phase};
  auto it = made.find(key);
  if (it == made.end()) {
    const int width = size == SMALL ? SMALL : WIDTH, height = size == SMALL ? SMALL : HEIGHT;
    it = made.emplace(key, Gradient(depth, width, height, phase)).first;
  }
  return it->second;
}

struct Worlds {
  WorldStore store;
  PF_EffectWorld* src;
  PF_EffectWorld* dst;
  Worlds(Depth depth, int size, int workers)
      : src(store.createFrom(CachedGradient(depth, size, 0.3f))),
        dst(store.createFrom(CachedGradient(depth, size, 0.7f))) {
    store.setRowWorkers(workers);
  }
  std::size_t bytes() const {
    return static_cast<std::size_t>(dst->width) * static_cast<std::size_t>(dst->height) *
           simhost::PixelBytes(store.depthOf(*dst));
  }
};

// Arguments: depth index, workers, size (SMALL or the 4K frame), mode.
Depth DepthArg(const benchmark::State& state) { return DEPTHS.at(static_cast<std::size_t>(state.range(0))); }

void BM_Blend(benchmark::State& state) {
  Worlds w(DepthArg(state), static_cast<int>(state.range(2)), static_cast<int>(state.range(1)));
  PF_CompositeMode mode{};
  mode.xfer = static_cast<PF_TransferMode>(state.range(3));
  mode.opacity = 200;
  mode.opacitySu = 25700;
  for (auto _ : state) {
    simhost::TransferRect(w.store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, w.src, &mode, nullptr,
                          0, 0, w.dst);
    benchmark::ClobberMemory();
  }
}

void BM_Fill(benchmark::State& state) {
  Worlds w(DepthArg(state), static_cast<int>(state.range(2)), static_cast<int>(state.range(1)));
  const PF_Pixel colour{0, 0, 0, 0};
  for (auto _ : state) {
    simhost::FillWorld(w.store, &colour, nullptr, w.dst);
    benchmark::ClobberMemory();
  }
}

void BM_Copy(benchmark::State& state) {
  Worlds w(DepthArg(state), static_cast<int>(state.range(2)), static_cast<int>(state.range(1)));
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
    for (std::size_t i = 0; i < words; ++i) b[i] = (a[i] >> 1) + (b[i] >> 1);
    benchmark::ClobberMemory();
  }
}

void BM_Memset(benchmark::State& state) {
  const std::size_t bytes = FrameBytes(DepthArg(state));
  std::vector<std::byte> buffer(bytes, std::byte{1});
  const int threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int y = 0; y < HEIGHT; ++y) std::memset(buffer.data() + bytes / HEIGHT * y, 0, bytes / HEIGHT);
    benchmark::ClobberMemory();
  }
}

void BM_Memcpy(benchmark::State& state) {
  const std::size_t bytes = FrameBytes(DepthArg(state));
  std::vector<std::byte> from(bytes, std::byte{1}), to(bytes, std::byte{2});
  const int threads = static_cast<int>(state.range(1));
  for (auto _ : state) {
#pragma omp parallel for num_threads(threads) schedule(static)
    for (int y = 0; y < HEIGHT; ++y) {
      std::memcpy(to.data() + bytes / HEIGHT * y, from.data() + bytes / HEIGHT * y, bytes / HEIGHT);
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
    if (vips_composite2(b, o, &out, static_cast<VipsBlendMode>(state.range(3)), nullptr) != 0) {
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
    for (const ModeName& m : MODES) add("BM_Blend", BM_Blend, {d, 1, WIDTH, m.xfer});
    add("BM_TwoReadsOneWrite", BM_TwoReadsOneWrite, {d});
    for (const int workers : {1, ALL}) {
      add("BM_Fill", BM_Fill, {d, workers, WIDTH});
      add("BM_Copy", BM_Copy, {d, workers, WIDTH});
      add("BM_Memset", BM_Memset, {d, workers});
      add("BM_Memcpy", BM_Memcpy, {d, workers});
      add("BM_Fill", BM_Fill, {d, workers, SMALL});
      add("BM_Copy", BM_Copy, {d, workers, SMALL});
      add("BM_Blend", BM_Blend, {d, workers, SMALL, PF_Xfer_MULTIPLY});
    }
  }
  add("BM_Blend", BM_Blend, {0, ALL, WIDTH, PF_Xfer_MULTIPLY});
  for (const ModeName& m : MODES) {
    if (m.vips >= 0) add("BM_Vips", BM_Vips, {0, 1, WIDTH, m.vips});
  }
}

void PrintRows(const std::map<std::string, double>& t) {
  // A benchmark left out by --benchmark_filter is NaN, and so are the rows it feeds: not printed.
  auto row = [](const std::string& goal, const std::string& ours, const std::string& peer, double ratio,
                const std::string& target, bool met) {
    if (!std::isnan(ratio)) bench::PrintRow(goal, ours, peer, ratio, target, met);
  };
  auto ms = [&](const std::string& name) {
    const auto it = t.find(name);
    return it == t.end() ? std::nan("") : it->second;
  };
  auto time = [](double v) { return bench::Fixed(v, 2) + " ms"; };
  for (int d = 0; d < 3; ++d) {
    const std::string depth = DepthName(DEPTHS.at(static_cast<std::size_t>(d)));
    const double loop = ms("BM_TwoReadsOneWrite" + Args({d}));
    for (const ModeName& m : MODES) {
      const double ours = ms("BM_Blend" + Args({d, 1, WIDTH, m.xfer}));
      row(std::string("blend ") + m.name + ", " + depth + ", 1 thread, vs two-reads-one-write loop", time(ours),
          time(loop), ours / loop, "<= 3", ours <= 3 * loop);
    }
  }
  for (const ModeName& m : MODES) {
    const double ours = ms("BM_Blend" + Args({0, 1, WIDTH, m.xfer}));
    const double wide = ms("BM_Blend" + Args({2, 1, WIDTH, m.xfer}));
    row(std::string("blend ") + m.name + ", 8-bit vs 32-bit", time(ours), time(wide), ours / wide, "<= 1",
        ours <= wide);
    if (m.vips < 0) continue;
    const double vips = ms("BM_Vips" + Args({0, 1, WIDTH, m.vips}));
    row(std::string("blend ") + m.name + ", 8-bit, 1 thread, vs libvips vips_composite2", time(ours), time(vips),
        ours / vips, "<= 0.1", ours <= 0.1 * vips);
  }
  for (int d = 0; d < 3; ++d) {
    for (const int workers : {1, ALL}) {
      const std::string where =
          DepthName(DEPTHS.at(static_cast<std::size_t>(d))) + ", " + std::to_string(workers) + " thread(s)";
      const double fill = ms("BM_Fill" + Args({d, workers, WIDTH}));
      const double memset = ms("BM_Memset" + Args({d, workers}));
      row("fill " + where + ", speed vs memset", time(fill), time(memset), memset / fill, ">= 0.9",
          memset >= 0.9 * fill);
      const double copy = ms("BM_Copy" + Args({d, workers, WIDTH}));
      const double memcpy = ms("BM_Memcpy" + Args({d, workers}));
      row("copy " + where + ", speed vs memcpy", time(copy), time(memcpy), memcpy / copy, ">= 0.9",
          memcpy >= 0.9 * copy);
    }
  }
  const double one = ms("BM_Blend" + Args({0, 1, WIDTH, PF_Xfer_MULTIPLY}));
  const double all = ms("BM_Blend" + Args({0, ALL, WIDTH, PF_Xfer_MULTIPLY}));
  row("blend Multiply 8-bit 3840x2160, speed-up on " + std::to_string(ALL) + " threads vs linear",
      bench::Fixed(one / all, 2) + "x", std::to_string(ALL) + "x", one / all / ALL, ">= 0.75", one / all >= 0.75 * ALL);
  for (int d = 0; d < 3; ++d) {
    for (const char* op : {"BM_Fill", "BM_Copy", "BM_Blend"}) {
      const std::string suffix = std::string(op) == "BM_Blend" ? "/" + std::to_string(PF_Xfer_MULTIPLY) : "";
      const double many = ms(op + Args({d, ALL, SMALL}) + suffix);
      const double single = ms(op + Args({d, 1, SMALL}) + suffix);
      row(std::string(op + 3) + " " + DepthName(DEPTHS.at(static_cast<std::size_t>(d))) + " 256x256, " +
              std::to_string(ALL) + " threads allowed vs 1",
          bench::Fixed(many * 1000, 1) + " us", bench::Fixed(single * 1000, 1) + " us", many / single, "<= 1",
          many <= single);
    }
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
  vips_shutdown();
  return 0;
}
