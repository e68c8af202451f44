// The AVX2 and AVX-512 kernels against the SSE2 ones, which divide wherever a formula divides and
// have no fused multiply-adds: every mode at every depth, opacity and RGB Only setting, over
// random pixels and every special value, must give the same bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <limits>
#include <map>

#include "PixelTestSupport.h"
#include "PixelTraits.h"
#include "SourceRows.h"
#include "WorldAccess.h"

using namespace pixeltest;
using simhost::WorldStore;
using simhost::kernels::Isa;

namespace {

// Wide enough that every row has a tail beyond whole vectors at either width.
constexpr int WIDTH = 513, HEIGHT = 67;

// Zeros of both signs, thresholds of the formulas, values just inside and outside 0..1, tiny
// and huge magnitudes, subnormals and non-finite values.
using Limits = std::numeric_limits<float>;
constexpr std::array SPECIAL{0.0f,
                             -0.0f,
                             1.0f,
                             0.5f,
                             0.25f,
                             0.75f,
                             -0.25f,
                             1.5f,
                             2.0f,
                             0x1.fffffep-1f,
                             0x1.000002p0f,
                             1e-3f,
                             1e-20f,
                             1e-38f,
                             1e-42f,
                             -1e-42f,
                             1e20f,
                             -1e20f,
                             Limits::max(),
                             -Limits::max(),
                             Limits::infinity(),
                             -Limits::infinity(),
                             Limits::quiet_NaN()};

// Made once per depth and seed: setting pixels took longer than the blends.
const Image& CachedImage(Depth depth, std::uint32_t seed) {
  static std::map<std::pair<Depth, std::uint32_t>, Image> made;
  auto it = made.find({depth, seed});
  if (it == made.end())
    it = made.emplace(std::pair{depth, seed}, RandomImage(depth, WIDTH, HEIGHT, seed, SPECIAL)).first;
  return it->second;
}

// The kernels' opacity as a fraction of full: none, the least step of 16 and of 8 bits, a
// part, and full.
struct Opacity {
  const char* name;
  float fraction;
};
constexpr std::array OPACITIES{Opacity{"zero", 0.0f}, Opacity{"least16bitStep", 1.0f / 32768.0f},
                               Opacity{"least8bitStep", 1.0f / 255.0f}, Opacity{"0.37", 0.37f}, Opacity{"full", 1.0f}};

template <class Pixel>
Image Blend(Isa isa, PF_TransferMode xfer, Depth depth, const Opacity& opacity, bool rgbOnly) {
  const auto kernel = simhost::kernels::KernelOf<Pixel>(isa, xfer);
  EXPECT_NE(kernel, nullptr);
  WorldStore store;
  const PF_EffectWorld* src = store.createFrom(CachedImage(depth, 1));
  PF_EffectWorld* dst = store.createFrom(CachedImage(depth, 2));
  const simhost::Box all = simhost::BoundsOf(*src);
  const simhost::SourceRows rows(1, *src, *dst, all, sizeof(Pixel));
  const simhost::kernels::TransferJob<Pixel> job{rows,
                                                 simhost::PixelAt<Pixel>(*dst, 0, 0),
                                                 dst->rowbytes / static_cast<std::int64_t>(sizeof(Pixel)),
                                                 all.width(),
                                                 opacity.fraction,
                                                 rgbOnly};
  kernel(job, 0, all.height());
  store.checkGuards();
  return store.toImage(*dst);
}

Image BlendAtDepth(Isa isa, PF_TransferMode xfer, Depth depth, const Opacity& opacity, bool rgbOnly) {
  return simhost::WithPixelType(
      depth, [&]<class Pixel>(simhost::PixelTag<Pixel>) { return Blend<Pixel>(isa, xfer, depth, opacity, rgbOnly); });
}

// The first pixel whose bytes differ, as "(x, y)", or "none".
std::string FirstDifference(const Image& a, const Image& b) {
  const std::size_t pixelBytes = simhost::PixelBytes(a.depth());
  for (int y = 0; y < a.height(); ++y) {
    const auto ra = a.rowBytes(y), rb = b.rowBytes(y);
    for (std::size_t i = 0; i < ra.size(); ++i) {
      if (ra[i] != rb[i]) return "(" + std::to_string(i / pixelBytes) + ", " + std::to_string(y) + ")";
    }
  }
  return "none";
}

class KernelIsa : public ::testing::TestWithParam<std::tuple<NamedMode, Depth, Isa>> {};

TEST_P(KernelIsa, GivesTheBytesOfSse2) {
  const auto [mode, depth, isa] = GetParam();
  if (!simhost::kernels::Runs(isa)) GTEST_SKIP() << "no kernels of this instruction set run here";
  for (const Opacity& opacity : OPACITIES) {
    for (const bool rgbOnly : {false, true}) {
      SCOPED_TRACE(std::string("opacity ") + opacity.name + (rgbOnly ? ", RGB Only" : ""));
      const Image sse2 = BlendAtDepth(Isa::SSE2, mode.xfer, depth, opacity, rgbOnly);
      const Image wide = BlendAtDepth(isa, mode.xfer, depth, opacity, rgbOnly);
      EXPECT_TRUE(wide == sse2) << "first differing pixel " << FirstDifference(wide, sse2);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(MenuModes, KernelIsa,
                         ::testing::Combine(::testing::ValuesIn(MENU_MODES), ::testing::ValuesIn(ALL_DEPTHS),
                                            ::testing::Values(Isa::AVX2, Isa::AVX512)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + DepthName(std::get<1>(info.param)) +
                                  "_" + IsaName(std::get<2>(info.param));
                         });

}  // namespace
