// Images given for one render: their pixels are that render's worlds and the output world's
// pixels the result, with nothing copied; a second render of them is refused.
#include <utility>

#include "RenderSupport.h"

namespace render_test {
namespace {

using simhost::ImageKeeping;
using simhost::RenderResult;

class ImageKeepingTest : public EffectTest, public ::testing::WithParamInterface<Depth> {
 protected:
  RenderResult render(ImageKeeping keeping) {
    const Depth depth = GetParam();
    host_.setParamValue(PARAM_PLACEMENT, PLACEMENT_ON_TOP);
    Image input = Pattern(depth, 40, 30, 0, 0, 3, false);
    Image original = Pattern(depth, 30, 20, 5, 4, 4, false);
    host_.setInputLayer({Extent(input), Extent(input), 40, 30});
    inputPixels_ = input.rowBytes(0).data();
    originalPixels_ = original.rowBytes(0).data();
    host_.setInputImage(std::move(input), keeping);
    host_.setOriginal(std::move(original), keeping);
    return preRenderAndRender({0, 0, 40, 30}, depth);
  }

  const void* inputPixels_ = nullptr;
  const void* originalPixels_ = nullptr;
};

TEST_P(ImageKeepingTest, ImagesForOneRenderAreItsWorldsAndItsOutputWorldTheResult) {
  const RenderResult kept = render(ImageKeeping::EVERY_RENDER);
  ASSERT_EQ(kept.err, PF_Err_NONE) << host_.report();
  EXPECT_NE(kept.inputPixels, inputPixels_);
  EXPECT_NE(kept.originalPixels, originalPixels_);
  const RenderResult lent = render(ImageKeeping::NEXT_RENDER);
  ASSERT_EQ(lent.err, PF_Err_NONE) << host_.report();
  EXPECT_EQ(lent.inputPixels, inputPixels_);
  EXPECT_EQ(lent.originalPixels, originalPixels_);
  ASSERT_TRUE(lent.output && kept.output);
  EXPECT_EQ(lent.output->rowBytes(0).data(), lent.outputPixels);
  EXPECT_EQ(*lent.output, *kept.output);
}

TEST_P(ImageKeepingTest, ARenderAfterTheOneTheImagesWereForIsRefused) {
  ASSERT_EQ(render(ImageKeeping::NEXT_RENDER).err, PF_Err_NONE) << host_.report();
  ASSERT_EQ(host_.smartPreRender().err, PF_Err_NONE) << host_.report();
  simhost::RenderSetup setup;
  setup.depth = GetParam();
  setup.bitdepth = static_cast<A_short>(GetParam());
  setup.outputRect = {0, 0, 40, 30};
  EXPECT_THROW(host_.smartRender(setup), std::logic_error);
  host_.discardPreRender();
}

INSTANTIATE_TEST_SUITE_P(Depths, ImageKeepingTest, ::testing::Values(Depth::U8, Depth::U16, Depth::F32),
                         [](const ::testing::TestParamInfo<Depth>& info) { return DepthName(info.param); });

}  // namespace
}  // namespace render_test
