// Pixel callbacks of the simulated host on a 1920x1080 world at each depth, on one row worker
// and on all of them: compare "workers:1" with the other count, and depth 0 (8-bit) with 2 (float).
#include <benchmark/benchmark.h>

#include "ParallelRows.h"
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
  explicit Setup(Depth depth)
      : src(store.createFrom(gradient(depth, 0.3f))), dst(store.createFrom(gradient(depth, 0.7f))) {}
};

// The first two arguments of a pixel benchmark are the depth and the number of row workers.
Setup pixelSetup(const benchmark::State& state) {
  Setup s(kDepths[state.range(0)]);
  s.store.setRowWorkers(static_cast<int>(state.range(1)));
  return s;
}

void setCounters(benchmark::State& state) { state.SetItemsProcessed(state.iterations() * kWidth * kHeight); }

void BM_TransferRect(benchmark::State& state) {
  Setup s = pixelSetup(state);
  PF_CompositeMode mode{};
  mode.xfer = static_cast<PF_TransferMode>(state.range(2));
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
  Setup s = pixelSetup(state);
  const PF_Pixel colour{255, 10, 20, 30};
  for (auto _ : state) {
    simhost::FillWorld(s.store, &colour, nullptr, s.dst);
    benchmark::ClobberMemory();
  }
  setCounters(state);
}

void BM_Copy(benchmark::State& state) {
  Setup s = pixelSetup(state);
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

const std::int64_t kWorkerCounts[] = {1, simhost::AllRowWorkers()};

void transferArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"depth", "workers", "mode"});
  for (int depth = 0; depth < 3; ++depth) {
    for (PF_TransferMode mode = PF_Xfer_COPY; mode <= PF_Xfer_HARD_MIX; ++mode) {
      for (const std::int64_t workers : kWorkerCounts) {
        if (mode != PF_Xfer_DISSOLVE) b->Args({depth, workers, mode});
      }
    }
  }
}

void fillCopyArgs(benchmark::internal::Benchmark* b) {
  b->ArgNames({"depth", "workers"});
  for (int depth = 0; depth < 3; ++depth) {
    for (const std::int64_t workers : kWorkerCounts) b->Args({depth, workers});
  }
}

}  // namespace

// Real time, since the workers' CPU time is not the calling thread's.
BENCHMARK(BM_TransferRect)->Apply(transferArgs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Fill)->Apply(fillCopyArgs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Copy)->Apply(fillCopyArgs)->UseRealTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CheckGuards)->ArgName("depth")->DenseRange(0, 2)->Unit(benchmark::kMicrosecond);
