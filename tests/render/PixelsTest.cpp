// End-to-end pixels: frames whose output, input and original differ in size and origin, at
// every depth and both placements; repeatability and agreement between depths.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "PixelOps.h"
#include "RenderSupport.h"
#include "WorldStore.h"

namespace render_test {
namespace {

using simhost::WorldStore;

// The layer is 12 x 9. The input covers part of it, the original another part and reaches
// beyond its left edge; the rest of the layer belongs to neither.
constexpr A_long LAYER_WIDTH = 12;
constexpr A_long LAYER_HEIGHT = 9;

// Runs a smart pre-render and then a smart render of one scene and returns the pixels, so the
// tests compare plain images. Parameter values set on host_ last from one renderLayer call to the
// next, which is why the loops below set the opacity just once.
class FrameTest : public EffectTest {
 protected:
  // Renders into the whole widened extent, where the plug-in promised extra pixels.
  Image renderLayer(const Image& input, const Image& original) {
    useScene(input, original, LAYER_WIDTH, LAYER_HEIGHT);
    const simhost::PreRenderResult pre = host_.smartPreRender();
    EXPECT_EQ(pre.err, PF_Err_NONE) << host_.report();
    // Neither image fills the layer, so this extent comes from widening. The render below uses it
    // as its output rectangle, and the hand-made expectations are built at this size.
    EXPECT_EQ(pre.output.max_result_rect, (PF_LRect{0, 0, LAYER_WIDTH, LAYER_HEIGHT}));
    simhost::RenderSetup setup;
    setup.depth = input.depth();
    setup.bitdepth = static_cast<A_short>(input.depth());
    setup.outputRect = pre.output.max_result_rect;
    simhost::RenderResult result = host_.smartRender(setup);
    EXPECT_EQ(result.err, PF_Err_NONE) << host_.report();
    const std::vector<simhost::CallEntry> blends = host_.log().entries("transfer_rect");
    // An empty optional means the render never called transfer_rect; otherwise the mode of its
    // first call is kept.
    lastBlendMode_ = blends.empty() ? std::nullopt : std::optional(blends[0].compositeMode("mode"));
    // Without this the next call would find this render's transfer at blends[0] and record the
    // wrong mode.
    host_.log().clear();
    // A render without output gives a 0 x 0 image, so the caller's comparison has something to
    // work on instead of a null pointer.
    if (!result.output) return Image(input.depth(), 0, 0);
    return *result.output;
  }

  std::optional<PF_CompositeMode> lastBlendMode_;  // what the last render asked transfer_rect for
};

// The base copied by hand, the overlay blended by the pixel module on a fresh world.
Image ExpectedComposite(const Image& base, const Image& overlay, const PF_CompositeMode& mode) {
  // The canvas has the size of the layer and the depth of the base, so layer coordinates index it
  // directly.
  Image canvas(base.depth(), LAYER_WIDTH, LAYER_HEIGHT);
  for (int y = 0; y < base.height(); ++y) {
    for (int x = 0; x < base.width(); ++x) {
      const int cx = base.originX() + x, cy = base.originY() + y;
      // Base pixels outside the layer are dropped. With the original at x = -2, its columns 0 and
      // 1 fall on cx -2 and -1 and are skipped, and column 2 lands on cx 0.
      if (cx >= 0 && cy >= 0 && cx < LAYER_WIDTH && cy < LAYER_HEIGHT) canvas.set(cx, cy, base.get(x, y));
    }
  }
  WorldStore store;
  PF_EffectWorld* dst = store.createFrom(canvas);
  PF_EffectWorld* src = store.createFrom(overlay);
  // The overlay's origin is passed as the destination offset, so it may be negative; the canvas
  // starts at 0,0 and needs no correction.
  EXPECT_EQ(simhost::TransferRect(store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, src, &mode,
                                  nullptr, overlay.originX(), overlay.originY(), dst),
            PF_Err_NONE);
  // The pixels must be copied out before the worlds are released.
  Image expected = store.toImage(*dst);
  store.release(src);
  store.release(dst);
  return expected;
}

// Tests a layer coordinate against half-open bounds: an image 6 wide at origin 4 covers x 4 to 9,
// not 10.
bool Covers(const Image& image, int x, int y) {
  return x >= image.originX() && y >= image.originY() && x < image.originX() + image.width() &&
         y < image.originY() + image.height();
}

struct FrameCase {
  A_long placement;
  Depth depth;
};
// GoogleTest finds this by the argument's type and uses it in failure messages; without it the
// case would be shown as raw bytes.
void PrintTo(const FrameCase& c, std::ostream* out) {
  *out << (c.placement == PLACEMENT_ON_TOP ? "on top" : "behind") << " at " << DepthName(c.depth);
}

class PlacementFrameTest : public FrameTest, public ::testing::WithParamInterface<FrameCase> {};

// First checks each pixel against the image that must supply it, then a real blend against
// ExpectedComposite. Placement decides the roles: on top, the original is the overlay and the
// input the base; behind, they swap.
TEST_P(PlacementFrameTest, EveryRegionHoldsItsPixels) {
  const auto [placement, depth] = GetParam();
  host_.setParamValue(PARAM_PLACEMENT, placement);
  const bool onTop = placement == PLACEMENT_ON_TOP;

  {
    SCOPED_TRACE("opaque images, Copy at full opacity: the overlay replaces the base");
    const Image input = Pattern(depth, 6, 5, 4, 1, 1, true);
    const Image original = Pattern(depth, 5, 4, -2, 4, 2, true);
    host_.setParamValue(PARAM_MODE, 1);
    host_.setParamValue(PARAM_OPACITY, PercentFixed(100));
    host_.setParamValue(PARAM_RGB_ONLY, 0);  // else the overlay keeps the cleared alpha where no base lies
    const Image out = renderLayer(input, original);
    ASSERT_EQ(out.width(), LAYER_WIDTH);
    ASSERT_EQ(out.height(), LAYER_HEIGHT);
    EXPECT_EQ(out.originX(), 0);
    EXPECT_EQ(out.originY(), 0);
    const Image& base = onTop ? input : original;
    const Image& overlay = onTop ? original : input;
    // Counts how often each branch below is taken. The input covers 30 of the 108 layer pixels and
    // the visible part of the original 3 x 4 = 12, so on top should give 12, 30 and 66.
    int regions[3] = {0, 0, 0};  // overlay, base only, neither
    for (int y = 0; y < LAYER_HEIGHT; ++y) {
      for (int x = 0; x < LAYER_WIDTH; ++x) {
        SCOPED_TRACE("pixel " + std::to_string(x) + "," + std::to_string(y));
        // Where neither image lies the output must be transparent black, so stale pixels in the
        // output world would show here.
        Rgba expected{0, 0, 0, 0};
        if (Covers(overlay, x, y)) {
          // Layer coordinates become image coordinates by subtracting the origin: layer pixel 0,4
          // reads the original at 2,0.
          expected = overlay.get(x - overlay.originX(), y - overlay.originY());
          ++regions[0];
        } else if (Covers(base, x, y)) {
          expected = base.get(x - base.originX(), y - base.originY());
          ++regions[1];
        } else {
          ++regions[2];
        }
        ASSERT_EQ(out.get(x, y), expected);
      }
    }
    // Guards the test itself: if a changed size or origin left a region empty, its branch would
    // pass without checking a pixel.
    EXPECT_GT(regions[0], 0);
    EXPECT_GT(regions[1], 0);
    EXPECT_GT(regions[2], 0);
  }
  {
    SCOPED_TRACE("translucent images, Multiply at 60 % with RGB Only");
    const Image input = Pattern(depth, 6, 5, 4, 1, 3, false);
    const Image original = Pattern(depth, 5, 4, -2, 4, 4, false);
    host_.setParamValue(PARAM_MODE, 6);
    host_.setParamValue(PARAM_OPACITY, PercentFixed(60));
    host_.setParamValue(PARAM_RGB_ONLY, 1);
    const Image out = renderLayer(input, original);
    // Opacity is given at two scales: 60 % of 255 is 153, and 60 % of 32768 is 19660.8, rounded to
    // 19661. The 1 between them is the RGB Only switch.
    const PF_CompositeMode mode{PF_Xfer_MULTIPLY, 0, 153, 1, 19661};
    const Image expected = onTop ? ExpectedComposite(input, original, mode) : ExpectedComposite(original, input, mode);
    EXPECT_TRUE(out == expected);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Frames, PlacementFrameTest,
    ::testing::Values(FrameCase{PLACEMENT_ON_TOP, Depth::U8}, FrameCase{PLACEMENT_ON_TOP, Depth::U16},
                      FrameCase{PLACEMENT_ON_TOP, Depth::F32}, FrameCase{PLACEMENT_BEHIND, Depth::U8},
                      FrameCase{PLACEMENT_BEHIND, Depth::U16}, FrameCase{PLACEMENT_BEHIND, Depth::F32}),
    [](const ::testing::TestParamInfo<FrameCase>& info) {
      // GoogleTest accepts only letters, digits and underscores in these names, so the spaced text
      // of PrintTo cannot be reused.
      return std::string(info.param.placement == PLACEMENT_ON_TOP ? "OnTop" : "Behind") + "_" +
             DepthName(info.param.depth);
    });

class DepthFrameTest : public FrameTest, public ::testing::WithParamInterface<Depth> {};

// Takes the blend mode from the log instead of a table, so it checks that the pixels match the
// mode the effect asked for, not which mode a menu item selects.
TEST_P(DepthFrameTest, EveryModeRendersItsCompositeTheSameWayTwice) {
  const Depth depth = GetParam();
  const Image input = Pattern(depth, 6, 5, 4, 1, 5, false);
  const Image original = Pattern(depth, 5, 4, -2, 4, 6, false);
  host_.setParamValue(PARAM_OPACITY, PercentFixed(80));
  for (A_long item = 1; item <= 41; ++item) {
    for (const A_long placement : {PLACEMENT_ON_TOP, PLACEMENT_BEHIND}) {
      SCOPED_TRACE("item " + std::to_string(item) + ", placement " + std::to_string(placement));
      host_.setParamValue(PARAM_MODE, item);
      host_.setParamValue(PARAM_PLACEMENT, placement);
      const Image first = renderLayer(input, original);
      // Must come before the dereferences below, and stops the test if the render made no
      // transfer.
      ASSERT_TRUE(lastBlendMode_);
      // The same composite by the pixel module: poison left anywhere would differ from it.
      const bool onTop = placement == PLACEMENT_ON_TOP;
      EXPECT_TRUE(first == (onTop ? ExpectedComposite(input, original, *lastBlendMode_)
                                  : ExpectedComposite(original, input, *lastBlendMode_)));
      // Nothing is set between the two renders, so any difference comes from state left by the
      // first or from uninitialised memory.
      const Image second = renderLayer(input, original);
      EXPECT_TRUE(first == second);
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Depths, DepthFrameTest, ::testing::Values(Depth::U8, Depth::U16, Depth::F32),
                         [](const ::testing::TestParamInfo<Depth>& info) { return DepthName(info.param); });

// Largest difference of any channel, in 8-bit levels, after both images are brought to 8 bits.
int LevelsApart(const Image& a, const Image& b) {
  const Image a8 = a.convertedTo(Depth::U8);
  const Image b8 = b.convertedTo(Depth::U8);
  int worst = 0;
  for (int y = 0; y < a8.height(); ++y) {
    for (int x = 0; x < a8.width(); ++x) {
      const Rgba p = a8.get(x, y), q = b8.get(x, y);
      for (const float d : {p.r - q.r, p.g - q.g, p.b - q.b, p.a - q.a}) {
        worst = std::max(worst, static_cast<int>(std::lround(std::fabs(d) * 255.0f)));
      }
    }
  }
  return worst;
}

TEST_F(FrameTest, DepthsAgreeWithinQuantisation) {
  // Smooth modes only: thresholds (Hard Mix) and divisions (dodges, burns, Vivid Light) turn
  // one level of input difference into arbitrarily many.
  const A_long items[] = {1, 2, 3, 5, 6, 11, 12, 13, 18, 19, 20, 26, 27, 28, 35, 36, 37, 38, 40, 41};
  // The deeper images are converted from these 8-bit ones, so all three renders start from the
  // same colours and differ only through arithmetic and rounding at their depth.
  const Image input8 = Pattern(Depth::U8, 6, 5, 4, 1, 7, false);
  const Image original8 = Pattern(Depth::U8, 5, 4, -2, 4, 8, false);
  host_.setParamValue(PARAM_OPACITY, PercentFixed(75));
  for (const A_long item : items) {
    for (const A_long placement : {PLACEMENT_ON_TOP, PLACEMENT_BEHIND}) {
      SCOPED_TRACE("item " + std::to_string(item) + ", placement " + std::to_string(placement));
      host_.setParamValue(PARAM_MODE, item);
      host_.setParamValue(PARAM_PLACEMENT, placement);
      const Image at8 = renderLayer(input8, original8);
      const Image at16 = renderLayer(input8.convertedTo(Depth::U16), original8.convertedTo(Depth::U16));
      const Image at32 = renderLayer(input8.convertedTo(Depth::F32), original8.convertedTo(Depth::F32));
      // The 8-bit render rounds its own results, so it gets two levels of slack; 16 bits and float
      // may differ by one level, which rounding to 8 bits can cause when two close values fall on
      // either side of a step.
      EXPECT_LE(LevelsApart(at8, at32), 2);
      EXPECT_LE(LevelsApart(at16, at32), 1);
      EXPECT_LE(LevelsApart(at8, at16), 2);
    }
  }
}

}  // namespace
}  // namespace render_test
