// The kernels' lane helpers against the scalar expressions they stand for, bit for bit, in the
// lanes of every instruction set there are kernels for: each operation on every special value
// and pair of them, 8-bit levels over 255 for every level, 8-bit pixels loaded and stored as
// the scalar conversions do, SetSat for every pattern of ties.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <vector>

#include "LaneProbe.h"
#include "PixelTestSupport.h"
#include "PixelTraits.h"
#include "RowKernels.h"

using pixeltest::LaneOp;
using simhost::kernels::Isa;

namespace {

using Limits = std::numeric_limits<float>;

// Zeros of both signs, the ends of 0..1 and values beyond, tiny, subnormal, huge and non-finite.
const std::vector<float> SPECIAL{0.0f,
                                 -0.0f,
                                 1.0f,
                                 -1.0f,
                                 0.5f,
                                 0x1.fffffep-1f,
                                 0x1.000002p0f,
                                 2.0f,
                                 -0.25f,
                                 1e-30f,
                                 -1e-30f,
                                 Limits::denorm_min(),
                                 -Limits::denorm_min(),
                                 1e-40f,
                                 1e30f,
                                 Limits::max(),
                                 -Limits::max(),
                                 Limits::infinity(),
                                 -Limits::infinity(),
                                 Limits::quiet_NaN()};

pixeltest::LaneProbe ProbeOf(Isa isa) {
  switch (isa) {
#if PELUND_AVX_KERNELS
    case Isa::AVX2:
      return pixeltest::ProbeAvx2();
    case Isa::AVX512:
      return pixeltest::ProbeAvx512();
#endif
    default:
      return pixeltest::ProbeSse2();
  }
}

class LaneArithmetic : public ::testing::TestWithParam<Isa> {
 protected:
  void SetUp() override {
    if (!simhost::kernels::Runs(GetParam())) GTEST_SKIP() << "no kernels of this instruction set run here";
  }
  std::vector<float> apply(LaneOp op, const std::vector<float>& a, const std::vector<float>& b) const {
    std::vector<float> out(a.size());
    ProbeOf(GetParam()).apply(op, a.data(), b.data(), out.data(), a.size());
    return out;
  }
};

// The lanes' results against the scalar expression's, as bits: NaNs and zeros' signs count.
void ExpectSameBits(const std::vector<float>& lanes, const std::vector<float>& a, const std::vector<float>& b,
                    const std::function<float(float, float)>& scalar) {
  for (std::size_t i = 0; i < a.size(); ++i) {
    const float expected = scalar(a[i], b[i]);
    EXPECT_EQ(std::bit_cast<std::uint32_t>(lanes[i]), std::bit_cast<std::uint32_t>(expected))
        << "operands " << a[i] << ", " << b[i] << ": lanes give " << lanes[i] << ", the expression " << expected;
  }
}

TEST_P(LaneArithmetic, MinAndMaxOfEveryPairAreStdMinAndStdMax) {
  std::vector<float> a, b;
  for (const float x : SPECIAL) {
    for (const float y : SPECIAL) {
      a.push_back(x);
      b.push_back(y);
    }
  }
  ExpectSameBits(apply(LaneOp::MIN, a, b), a, b, [](float x, float y) { return std::min(x, y); });
  ExpectSameBits(apply(LaneOp::MAX, a, b), a, b, [](float x, float y) { return std::max(x, y); });
}

TEST_P(LaneArithmetic, OneOperandOperationsOfEverySpecialValue) {
  const std::vector<float>& a = SPECIAL;
  ExpectSameBits(apply(LaneOp::UNIT, a, a), a, a, [](float v, float) { return std::clamp(v, 0.0f, 1.0f); });
  ExpectSameBits(apply(LaneOp::FINITE, a, a), a, a,
                 [](float v, float) { return std::isnan(v) ? 0.0f : std::clamp(v, -Limits::max(), Limits::max()); });
  ExpectSameBits(apply(LaneOp::SQRT, a, a), a, a, [](float v, float) { return std::sqrt(v); });
}

TEST_P(LaneArithmetic, LevelOver255IsTheQuotientForEveryLevel) {
  std::vector<float> levels(256);
  for (int c = 0; c < 256; ++c) levels[c] = static_cast<float>(c);
  ExpectSameBits(apply(LaneOp::LEVEL_OVER_255, levels, levels), levels, levels,
                 [](float c, float) { return c / 255.0f; });
}

TEST_P(LaneArithmetic, EightBitPixelsLoadEveryLevelAsItsQuotient) {
  std::vector<PF_Pixel> pixels;
  for (int c = 0; c < 256; ++c) {
    auto level = [&](int k) { return static_cast<A_u_char>((c + 67 * k) % 256); };
    pixels.push_back({level(3), level(0), level(1), level(2)});
  }
  std::vector<float> rgba(4 * pixels.size());
  ProbeOf(GetParam()).loadPixels(pixels.data(), rgba.data(), pixels.size());
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const PF_Pixel& p = pixels[i];
    const std::array<A_u_char, 4> levels{p.red, p.green, p.blue, p.alpha};
    for (std::size_t k = 0; k < 4; ++k) {
      const float expected = static_cast<float>(levels.at(k)) / 255.0f;
      EXPECT_EQ(std::bit_cast<std::uint32_t>(rgba[4 * i + k]), std::bit_cast<std::uint32_t>(expected))
          << "level " << int{levels.at(k)} << " in channel " << k << " loads as " << rgba[4 * i + k];
    }
  }
}

// The floats nearest each level's rounding threshold, where a conversion that rounds once
// instead of twice, or clamps in another order, would differ first, and every special value.
std::vector<float> StoreCases() {
  std::vector<float> values = SPECIAL;
  for (int k = 0; k <= 256; ++k) {
    float below = (static_cast<float>(k) - 0.5f) / 255.0f, above = below;
    for (int step = 0; step < 8; ++step) {
      values.insert(values.end(), {below, above});
      below = std::nextafter(below, -1.0f);
      above = std::nextafter(above, 2.0f);
    }
  }
  return values;
}

TEST_P(LaneArithmetic, EightBitPixelsStoreAsTheScalarConversionRounds) {
  const std::vector<float> values = StoreCases();
  for (const bool keepAlpha : {false, true}) {
    // Each value in each channel: pixel i takes values i, i + 1, i + 2 and i + 3 as red, green,
    // blue and alpha.
    std::vector<float> rgba;
    std::vector<PF_Pixel> pixels;
    for (std::size_t i = 0; i < values.size(); ++i) {
      for (std::size_t k = 0; k < 4; ++k) rgba.push_back(values[(i + k) % values.size()]);
      pixels.push_back({static_cast<A_u_char>(i * 37), 1, 2, 3});
    }
    const std::vector<PF_Pixel> before = pixels;
    ProbeOf(GetParam()).storePixels(rgba.data(), pixels.data(), keepAlpha, pixels.size());
    for (std::size_t i = 0; i < pixels.size(); ++i) {
      auto level = [&](std::size_t k) { return simhost::ChannelFromFloat<A_u_char>(rgba[4 * i + k], 255.0f); };
      const PF_Pixel& p = pixels[i];
      EXPECT_EQ(p.red, level(0)) << "red of " << rgba[4 * i];
      EXPECT_EQ(p.green, level(1)) << "green of " << rgba[4 * i + 1];
      EXPECT_EQ(p.blue, level(2)) << "blue of " << rgba[4 * i + 2];
      EXPECT_EQ(p.alpha, keepAlpha ? before[i].alpha : level(3)) << "alpha of " << rgba[4 * i + 3];
    }
  }
}

// SetSat as docs/transfer-modes.md defines it: channels ranked by a stable sort.
std::array<float, 3> StableSortSetSat(const std::array<float, 3>& c, float s) {
  std::array<int, 3> order{0, 1, 2};
  std::stable_sort(order.begin(), order.end(), [&](int i, int j) { return c.at(i) < c.at(j); });
  const float cmin = c.at(order[0]), cmid = c.at(order[1]), cmax = c.at(order[2]);
  std::array<float, 3> out{};
  if (cmax > cmin) {
    out.at(order[1]) = (cmid - cmin) * s / (cmax - cmin);
    out.at(order[2]) = s;
  }
  return out;
}

// Every colour of three of values, each with every saturation, through probe's setSat or
// setSatOfLevels, against the stable sort's SetSat.
void ExpectStableSortSetSat(const pixeltest::LaneProbe& probe, bool ofLevels, const std::vector<float>& values,
                            const std::vector<float>& saturations) {
  std::vector<float> rgbs;
  for (const float r : values) {
    for (const float g : values) {
      for (const float b : values) {
        for (const float s : saturations) rgbs.insert(rgbs.end(), {r, g, b, s});
      }
    }
  }
  const std::size_t count = rgbs.size() / 4;
  std::vector<float> out(3 * count);
  (ofLevels ? probe.setSatOfLevels : probe.setSat)(rgbs.data(), out.data(), count);
  for (std::size_t i = 0; i < count; ++i) {
    const std::array<float, 3> expected =
        StableSortSetSat({rgbs[4 * i], rgbs[4 * i + 1], rgbs[4 * i + 2]}, rgbs[4 * i + 3]);
    for (std::size_t k = 0; k < 3; ++k) {
      EXPECT_EQ(std::bit_cast<std::uint32_t>(out[3 * i + k]), std::bit_cast<std::uint32_t>(expected.at(k)))
          << "colour (" << rgbs[4 * i] << ", " << rgbs[4 * i + 1] << ", " << rgbs[4 * i + 2] << "), saturation "
          << rgbs[4 * i + 3] << ", channel " << k;
    }
  }
}

TEST_P(LaneArithmetic, SetSatRanksAsAStableSortDoesForEveryPatternOfTies) {
  // Equal values, zeros of both signs among them, in every order; no NaN, as colours are read.
  ExpectStableSortSetSat(ProbeOf(GetParam()), false,
                         {-0.0f, 0.0f, 0.5f, -0.5f, 1.0f, 2.0f, 1e-40f, Limits::max(), -Limits::max()},
                         {0.0f, 0.25f, 1.0f, Limits::infinity()});
}

TEST_P(LaneArithmetic, SetSatOfLevelsRanksAsAStableSortDoesForEveryPatternOfTies) {
  // 8- and 16-bit levels as loaded, the smallest and largest among them; saturations of them.
  const std::vector<float> levels{0.0f, 1.0f / 255.0f,      1.0f / 32768.0f, 0.5f, 254.0f / 255.0f,
                                  1.0f, 65535.0f / 32768.0f};
  ExpectStableSortSetSat(ProbeOf(GetParam()), true, levels, {0.0f, 1.0f / 255.0f, 0.5f, 1.0f, 65535.0f / 32768.0f});
}

INSTANTIATE_TEST_SUITE_P(KernelIsas, LaneArithmetic, ::testing::Values(Isa::SSE2, Isa::AVX2, Isa::AVX512),
                         [](const auto& info) { return pixeltest::IsaName(info.param); });

}  // namespace
