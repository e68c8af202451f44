// The simulated host's pixel operations against their peers, each pair timed in turns in the same
// run: blends against the memory-limit loop over the same bytes and against libvips, fill and
// copy against memset and memcpy; then the rows of StreamRows.h and ThreadRows.h. Prints ROW lines.
#include <omp.h>
#include <vips/vips.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "BenchRows.h"
#include "BenchWorlds.h"
#include "MemoryLimitLoop.h"
#include "ModeMenu.h"
#include "ParallelRows.h"
#include "Peers.h"
#include "PixelOps.h"
#include "StreamRows.h"
#include "ThreadRows.h"
#include "TimedInTurns.h"

namespace {

using namespace pelund::bench;
using simhost::Depth;

const int ALL = simhost::AllRowWorkers();
constexpr int ROUNDS = 7;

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

std::size_t FrameBytes(Depth depth) { return std::size_t{WIDTH} * HEIGHT * simhost::PixelBytes(depth); }
std::string Ms(double ms) { return Fixed(ms, 2) + " ms"; }
std::string GigabytesASecond(double bytes, double ms) { return Fixed(bytes / ms / 1e6, 1) + " GB/s"; }

// A blend on one worker of the destination as it was, the putting back untimed.
TimedCase BlendCase(RestoredWorlds& w, PF_TransferMode xfer) {
  return {[&w] {
            w.restore();
            w.store.setRowWorkers(1);
          },
          [&w, xfer] { Blend(w, xfer); }};
}

// Every mode against the memory-limit loop over a pair of 4K frames' bytes, and beside the
// loop memcpy of the same bytes: what the machine's memory gives one thread.
std::vector<double> PrintKernelRows(Depth depth) {
  const ChosenLoop chosen = WidestLimitLoop();
  const std::size_t bytes = FrameBytes(depth), words = bytes / sizeof(std::uint32_t);
  const AlignedBytes a = AlignedBuffer(bytes, std::byte{0x35}), b = AlignedBuffer(bytes, std::byte{0x6a});
  const AlignedBytes to = AlignedBuffer(bytes, std::byte{0});
  RestoredWorlds w(depth, WIDTH);
  std::vector<TimedCase> cases{
      {{},
       [&] {
         chosen.loop(reinterpret_cast<const std::uint32_t*>(a.get()), reinterpret_cast<std::uint32_t*>(b.get()), words);
       }},
      {{}, [&] { std::memcpy(to.get(), a.get(), bytes); }},
  };
  for (const ModeName& m : MODES) cases.push_back(BlendCase(w, m.xfer));
  const std::vector<std::vector<double>> times = TimeInTurns(cases, ROUNDS, 0);
  const double loop = Median(times[0]), copy = Median(times[1]);
  const std::string depthName = DepthName(depth);
  PrintPairedReference("two-reads-one-write loop over a " + depthName + " 3840x2160 pair, 1 thread, " + chosen.isaName +
                           " lanes built as the kernels (the memory's limit), vs memcpy of the same bytes",
                       Ms(loop) + ", " + GigabytesASecond(3.0 * static_cast<double>(bytes), loop),
                       Ms(copy) + ", " + GigabytesASecond(2.0 * static_cast<double>(bytes), copy),
                       PairRatios(RatiosByRound(times[0], times[1])));
  std::vector<double> medians;
  for (std::size_t m = 0; m < MODES.size(); ++m) {
    const std::vector<double>& mode = times[2 + m];
    medians.push_back(Median(mode));
    const PairRatios ratios(RatiosByRound(mode, times[0]));
    PrintPairedRow(std::string("blend ") + MODES[m].name + ", " + depthName + ", 1 thread, vs the memory-limit loop",
                   Ms(medians.back()), Ms(loop), ratios, "<= 3", ratios.median <= 3);
  }
  return medians;
}

// libvips on one thread, 8-bit RGBA, the whole pipeline computed into memory.
class VipsBlend {
 public:
  VipsBlend() : base_(FrameBytes(Depth::U8)), overlay_(base_.size()) {
    for (std::size_t i = 0; i < base_.size(); ++i) {
      base_[i] = static_cast<unsigned char>(i * 7);
      overlay_[i] = static_cast<unsigned char>(i % 4 == 3 ? 100 + i % 100 : i * 13);
    }
    b_ = tagged(base_);
    o_ = tagged(overlay_);
  }
  ~VipsBlend() {
    g_object_unref(b_);
    g_object_unref(o_);
  }
  VipsBlend(const VipsBlend&) = delete;
  VipsBlend& operator=(const VipsBlend&) = delete;

  void blend(int mode) const {
    VipsImage* out = nullptr;
    if (vips_composite2(b_, o_, &out, static_cast<VipsBlendMode>(mode), nullptr) != 0) {
      std::fprintf(stderr, "vips_composite2: %s\n", vips_error_buffer());
      std::exit(1);
    }
    std::size_t size = 0;
    g_free(vips_image_write_to_memory(out, &size));
    g_object_unref(out);
  }

 private:
  VipsImage* tagged(std::vector<unsigned char>& pixels) const {
    VipsImage* raw = vips_image_new_from_memory(pixels.data(), pixels.size(), WIDTH, HEIGHT, 4, VIPS_FORMAT_UCHAR);
    VipsImage* image = nullptr;
    vips_copy(raw, &image, "interpretation", VIPS_INTERPRETATION_sRGB, nullptr);
    g_object_unref(raw);
    return image;
  }
  std::vector<unsigned char> base_, overlay_;
  VipsImage* b_ = nullptr;
  VipsImage* o_ = nullptr;
};

void PrintVipsRows() {
  const VipsBlend vips;
  RestoredWorlds w(Depth::U8, WIDTH);
  std::vector<const ModeName*> shared;
  std::vector<TimedCase> cases;
  for (const ModeName& m : MODES) {
    if (m.vips < 0) continue;
    shared.push_back(&m);
    cases.push_back(BlendCase(w, m.xfer));
    cases.push_back({{}, [&vips, mode = m.vips] { vips.blend(mode); }});
  }
  const std::vector<std::vector<double>> times = TimeInTurns(cases, ROUNDS, 0);
  for (std::size_t k = 0; k < shared.size(); ++k) {
    const PairRatios ratios(RatiosByRound(times[2 * k], times[2 * k + 1]));
    PrintPairedRow(std::string("blend ") + shared[k]->name +
                       ", 8-bit, 1 thread, vs libvips vips_composite2 on 1 thread (which blends in float)",
                   Ms(Median(times[2 * k])), Ms(Median(times[2 * k + 1])), ratios, "<= 0.1", ratios.median <= 0.1);
  }
}

// Fill and copy of a 4K world on every worker against OpenMP's memset and memcpy of as many bytes.
void PrintAllThreadStreamRows(Depth depth) {
  const std::size_t bytes = FrameBytes(depth), rowBytes = bytes / HEIGHT;
  const AlignedBytes from = AlignedBuffer(bytes, std::byte{1}), to = AlignedBuffer(bytes, std::byte{2});
  Worlds w(depth, WIDTH, ALL);
  std::vector<TimedCase> cases{
      {{},
       [&] {
#pragma omp parallel for num_threads(ALL) schedule(static)
         for (int y = 0; y < HEIGHT; ++y) std::memset(to.get() + rowBytes * y, 0, rowBytes);
       }},
      {{},
       [&] {
#pragma omp parallel for num_threads(ALL) schedule(static)
         for (int y = 0; y < HEIGHT; ++y) std::memcpy(to.get() + rowBytes * y, from.get() + rowBytes * y, rowBytes);
       }},
      {{}, [&] { simhost::CopyWorld(w.store, w.src, w.dst, nullptr, nullptr); }},
  };
  for (const FillColour& colour : FILL_COLOURS) {
    cases.push_back({{}, [&w, &colour] { simhost::FillWorld(w.store, &colour.pixel, nullptr, w.dst); }});
  }
  const std::vector<std::vector<double>> times = TimeInTurns(cases, 15, 1.0);
  auto row = [&](const std::string& what, std::size_t ours, std::size_t peer, const char* peerName) {
    const PairRatios speed(RatiosByRound(times[peer], times[ours]));
    PrintPairedRow(what + ", " + std::to_string(ALL) + " thread(s), speed vs OpenMP " + peerName + ", in turns",
                   Ms(Median(times[ours])), Ms(Median(times[peer])), speed, ">= 0.9", speed.median >= 0.9);
  };
  for (std::size_t c = 0; c < FILL_COLOURS.size(); ++c) {
    row("fill " + DepthName(depth) + " " + FILL_COLOURS[c].name, 3 + c, 0, "memset");
  }
  row("copy " + DepthName(depth), 2, 1, "memcpy");
}

}  // namespace

int main(int argc, char** argv) {
  (void)argc;
  if (VIPS_INIT(argv[0]) != 0) return 1;
  vips_concurrency_set(1);
  vips_cache_set_max(0);
  std::vector<std::vector<double>> medians;
  for (const Depth depth : DEPTHS) medians.push_back(PrintKernelRows(depth));
  // Each depth timed in a series of its own: these rows compare the series' medians.
  for (std::size_t m = 0; m < MODES.size(); ++m) {
    const double narrow = medians.front()[m], wide = medians.back()[m];
    PrintRow(std::string("blend ") + MODES[m].name + ", 8-bit vs 32-bit, medians", Ms(narrow), Ms(wide), narrow / wide,
             "<= 1", narrow <= wide);
  }
  PrintVipsRows();
  for (const Depth depth : DEPTHS) PrintAllThreadStreamRows(depth);
  PrintOneThreadStreamRows();
  PrintScalingRows();
  PrintSmallCallRows();
  vips_shutdown();
  return 0;
}
