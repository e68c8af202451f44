#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <limits>

#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::WorldStore;

namespace {

constexpr float QUIET_NAN = std::numeric_limits<float>::quiet_NaN();
constexpr float INF = std::numeric_limits<float>::infinity();
constexpr float MAX = std::numeric_limits<float>::max();

// NaN counts as 0, infinities as the largest finite float of their sign.
float Finite(float v) { return std::isnan(v) ? 0.0f : std::clamp(v, -MAX, MAX); }

// Each channel in turn non-finite, in source and destination.
Image WithNonFinite(int seed) {
  const std::array<float, 3> bad{QUIET_NAN, INF, -INF};
  Image image(Depth::F32, 12, 3);
  for (int y = 0; y < image.height(); ++y) {
    std::span<PF_PixelFloat> row = image.row<PF_PixelFloat>(y);
    for (int x = 0; x < image.width(); ++x) {
      row[x] = {0.6f, 0.2f + 0.05f * static_cast<float>(seed), 0.5f, 0.8f};
      const std::array<float*, 4> channels{&row[x].alpha, &row[x].red, &row[x].green, &row[x].blue};
      if ((x + seed) % 3 != 0) *channels.at((x + y + seed) % 4) = bad.at((x + 2 * y) % 3);
    }
  }
  return image;
}

Image FiniteCopy(const Image& image) {
  Image out = image;
  for (int y = 0; y < out.height(); ++y) {
    for (PF_PixelFloat& p : out.row<PF_PixelFloat>(y))
      p = {Finite(p.alpha), Finite(p.red), Finite(p.green), Finite(p.blue)};
  }
  return out;
}

class EachModeWithNonFiniteFloats : public ::testing::TestWithParam<std::tuple<NamedMode, bool>> {
 protected:
  Image blend(const Image& src, const Image& dst) {
    const auto [mode, rgbOnly] = GetParam();
    WorldStore store;
    PF_EffectWorld* out = store.createFrom(dst);
    EXPECT_EQ(TransferWhole(store, store.createFrom(src), CompositeMode(mode.xfer, 0.7, rgbOnly), out), PF_Err_NONE);
    return store.toImage(*out);
  }
};

TEST_P(EachModeWithNonFiniteFloats, CountAsZeroOrTheLargestFiniteFloat) {
  const Image src = WithNonFinite(1);
  const Image dst = WithNonFinite(2);
  const Image actual = blend(src, dst);
  for (int y = 0; y < actual.height(); ++y) {
    for (const PF_PixelFloat& p : actual.row<PF_PixelFloat>(y)) {
      EXPECT_TRUE(std::isfinite(p.alpha) && std::isfinite(p.red) && std::isfinite(p.green) && std::isfinite(p.blue))
          << "row " << y << ": " << p.alpha << " " << p.red << " " << p.green << " " << p.blue;
    }
  }
  EXPECT_EQ(actual, blend(FiniteCopy(src), FiniteCopy(dst)));
}

INSTANTIATE_TEST_SUITE_P(MenuModes, EachModeWithNonFiniteFloats,
                         ::testing::Combine(::testing::ValuesIn(MENU_MODES), ::testing::Bool()), [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) +
                                  (std::get<1>(info.param) ? "_RgbOnly" : "");
                         });

}  // namespace
