// Pixel callbacks of the simulated host on a 1920x1080 world at each depth.
#include <benchmark/benchmark.h>

#include "PixelOps.h"
#include "WorldStore.h"

namespace {

using simhost::Depth;
using simhost::WorldStore;

constexpr int kWidth = 1920, kHeight = 1080;

const Depth kDepths[] = {Depth::U8, Depth::U16, Depth::F32};

// Half-transparent, varied pixels, so no mode takes its "nothing to do" path everywhere.
simhost::Image gradient(Depth depth, float phase) {
  simhost::Image image(depth, kWidth, kHeight);
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      const float u = static_cast<float>(x) / kWidth, v = static_cast<float>(y) / kHeight;
      image.set(x, y, {u, v, phase, 0.25f + 0.5f * ((x + y) % 2)});
    }
  }
  return image;
}

struct Setup {
  WorldStore store;
  PF_EffectWorld* src;
  PF_EffectWorld* dst;
  explicit Setup(Depth depth) : src(store.createFrom(gradient(depth, 0.3f))), dst(store.createFrom(gradient(depth, 0.7f))) {}
};

void setCounters(benchmark::State& state) {
  state.SetItemsProcessed(state.iterations() * kWidth * kHeight);
}

void BM_TransferRect(benchmark::State& state) {
  Setup s(kDepths[state.range(0)]);
  PF_CompositeMode mode{};
  mode.xfer = static_cast<PF_TransferMode>(state.range(1));
  mode.opacity = 200;
  mode.opacitySu = 25700;
  for (auto _ : state) {
    simhost::TransferRect(s.store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, s.src, &mode, nullptr,
                          0, 0, s.dst);
    benchmark::ClobberMemory();
  }
  setCounters(state);
}

void BM_Fill(benchmark::State& state) {
  Setup s(kDepths[state.range(0)]);
  const PF_Pixel colour{255, 10, 20, 30};
  for (auto _ : state) {
    simhost::FillWorld(s.store, &colour, nullptr, s.dst);
    benchmark::ClobberMemory();
  }
  setCounters(state);
}

void BM_Copy(benchmark::State& state) {
  Setup s(kDepths[state.range(0)]);
  for (auto _ : state) {
    simhost::CopyWorld(s.store, s.src, s.dst, nullptr, nullptr);
    benchmark::ClobberMemory();
  }
  setCounters(state);
}

void BM_CheckGuards(benchmark::State& state) {
  Setup s(kDepths[state.range(0)]);
  for (auto _ : state) s.store.checkGuards();
}

void transferArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"depth", "mode"});
  for (int depth = 0; depth < 3; ++depth) {
    for (PF_TransferMode mode = PF_Xfer_COPY; mode <= PF_Xfer_HARD_MIX; ++mode) {
      if (mode != PF_Xfer_DISSOLVE) b->Args({depth, mode});
    }
  }
}

}  // namespace

BENCHMARK(BM_TransferRect)->Apply(transferArgs)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill)->ArgName("depth")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->ArgName("depth")->DenseRange(0, 2)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckGuards)->ArgName("depth")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
