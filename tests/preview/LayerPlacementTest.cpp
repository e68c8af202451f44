// Layers placed at full size: at their own depth they are the decoded image itself, moved to
// the origin; at another depth, every pixel converted as Image::get and Image::set convert it.
#include <gtest/gtest.h>

#include "LayerPlacement.h"
#include "NamedCases.h"

namespace {

using simhost::Depth;

struct PlacementCase {
  std::string name;
  Depth from, to;
};

using pelund::test::PrintTo;

// Channel values across each depth's range, 16-bit's top value included.
simhost::Image Pattern(Depth depth) {
  simhost::Image image(depth, 9, 5, 3, 4);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const auto level = [&](int k) { return static_cast<float>((x * 29 + y * 53 + k * 71) % 40) / 39.0f; };
      image.set(x, y, {level(1), level(2), level(3), level(4)});
    }
  return image;
}

class FullSizePlacement : public ::testing::TestWithParam<PlacementCase> {};

TEST_P(FullSizePlacement, KeepsEveryPixelAtTheNewOrigin) {
  const PlacementCase& c = GetParam();
  const simhost::Image source = Pattern(c.from);
  simhost::Image expected = source.convertedTo(c.to);
  expected.setOrigin(-7, 11);
  EXPECT_TRUE(pelund::render::PlaceLayer(source, {-7, 11}, 1, c.to) == expected);
}

INSTANTIATE_TEST_SUITE_P(Depths, FullSizePlacement,
                         ::testing::Values(PlacementCase{"EightBitsAsTheyAre", Depth::U8, Depth::U8},
                                           PlacementCase{"SixteenBitsAsTheyAre", Depth::U16, Depth::U16},
                                           PlacementCase{"FloatAsItIs", Depth::F32, Depth::F32},
                                           PlacementCase{"EightBitsToFloat", Depth::U8, Depth::F32},
                                           PlacementCase{"FloatToSixteenBits", Depth::F32, Depth::U16}),
                         [](const ::testing::TestParamInfo<PlacementCase>& info) { return info.param.name; });

}  // namespace
