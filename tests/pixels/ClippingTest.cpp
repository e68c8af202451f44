#include <gtest/gtest.h>

#include <climits>
#include <cstdint>
#include <optional>

#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::WorldStore;

namespace {

constexpr int SRC_W = 4, SRC_H = 3, DST_W = 7, DST_H = 5;

// A source rectangle (null: the whole source) placed with its top-left pixel at (destX, destY).
struct ClipCase {
  const char* name;
  std::optional<PF_LRect> srcRect;
  A_long destX, destY;
};

const std::vector<ClipCase> CLIP_CASES{
    {"whole source inside", std::nullopt, 1, 1},
    {"negative offset", PF_LRect{0, 0, SRC_W, SRC_H}, -2, -1},
    {"past the right and bottom edges", PF_LRect{0, 0, SRC_W, SRC_H}, 5, 4},
    {"part of the source", PF_LRect{1, 1, 3, 3}, 0, 0},
    {"rect larger than the source", PF_LRect{-2, -2, 10, 10}, 0, 0},
    {"empty rect", PF_LRect{2, 2, 2, 3}, 1, 1},
    {"inverted rect", PF_LRect{3, 3, 1, 1}, 1, 1},
    {"disjoint right", PF_LRect{0, 0, SRC_W, SRC_H}, 100, 0},
    {"disjoint above", PF_LRect{0, 0, SRC_W, SRC_H}, 0, -SRC_H},
    {"destination at A_long max", PF_LRect{0, 0, SRC_W, SRC_H}, INT_MAX - SRC_W, INT_MAX - SRC_H},
    {"destination at A_long min", PF_LRect{0, 0, SRC_W, SRC_H}, INT_MIN, INT_MIN},
    {"source rect at A_long min", PF_LRect{INT_MIN, INT_MIN, INT_MIN + SRC_W, INT_MIN + SRC_H}, 0, 0},
    {"rect spanning all of A_long", PF_LRect{INT_MIN, INT_MIN, INT_MAX, INT_MAX}, INT_MIN, INT_MIN},
    {"nearly all of A_long, shifted", PF_LRect{INT_MIN + 10, INT_MIN + 10, INT_MAX - 10, INT_MAX - 10}, INT_MIN + 11,
     INT_MIN + 12},
};

PF_LRect WholeSource() { return {0, 0, SRC_W, SRC_H}; }

// The destination rectangle of the same size, for PF_COPY and PF_FILL.
PF_LRect DestinationRect(const ClipCase& c) {
  const PF_LRect s = c.srcRect.value_or(WholeSource());
  const std::int64_t right = std::int64_t{c.destX} + s.right - s.left;
  const std::int64_t bottom = std::int64_t{c.destY} + s.bottom - s.top;
  EXPECT_TRUE(right <= INT_MAX && bottom <= INT_MAX && right >= INT_MIN && bottom >= INT_MIN);
  return {c.destX, c.destY, static_cast<A_long>(right), static_cast<A_long>(bottom)};
}

// What the destination should hold: each pixel checked on its own, without any rectangle algebra.
Image ExpectedAfterCopy(const Image& src, const Image& dst, const ClipCase& c) {
  const PF_LRect r = c.srcRect.value_or(WholeSource());
  Image expected = dst;
  for (int y = 0; y < dst.height(); ++y) {
    for (int x = 0; x < dst.width(); ++x) {
      const std::int64_t sx = std::int64_t{x} + r.left - c.destX;
      const std::int64_t sy = std::int64_t{y} + r.top - c.destY;
      const bool inRect = sx >= r.left && sx < r.right && sy >= r.top && sy < r.bottom;
      const bool inSource = sx >= 0 && sx < src.width() && sy >= 0 && sy < src.height();
      if (inRect && inSource) expected.set(x, y, src.get(static_cast<int>(sx), static_cast<int>(sy)));
    }
  }
  return expected;
}

Image ExpectedAfterFill(const Image& dst, const std::optional<PF_LRect>& rect, Rgba color) {
  Image expected = dst;
  for (int y = 0; y < dst.height(); ++y) {
    for (int x = 0; x < dst.width(); ++x) {
      if (!rect || (x >= rect->left && x < rect->right && y >= rect->top && y < rect->bottom)) {
        expected.set(x, y, color);
      }
    }
  }
  return expected;
}

class Clipping : public ::testing::TestWithParam<Depth> {
 protected:
  WorldStore store_;
  const Image src_ = Patterned(GetParam(), SRC_W, SRC_H, 1);
  const Image dst_ = Patterned(GetParam(), DST_W, DST_H, 2);
  PF_EffectWorld* srcWorld_ = store_.createFrom(src_);
  PF_EffectWorld* dstWorld_ = store_.createFrom(dst_);

  void expectResult(const Image& expected) {
    EXPECT_NO_THROW(store_.checkGuards());
    EXPECT_EQ(store_.toImage(*srcWorld_), src_);
    EXPECT_EQ(store_.toImage(*dstWorld_), expected);
  }
};

TEST_P(Clipping, TransferRectChangesExactlyThePixelsItCovers) {
  const PF_CompositeMode mode = CompositeMode(PF_Xfer_COPY);
  for (const ClipCase& c : CLIP_CASES) {
    SCOPED_TRACE(c.name);
    store_.release(dstWorld_);
    dstWorld_ = store_.createFrom(dst_);
    const PF_LRect* rect = c.srcRect ? &*c.srcRect : nullptr;
    ASSERT_EQ(simhost::TransferRect(store_, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, rect, srcWorld_, &mode,
                                    nullptr, c.destX, c.destY, dstWorld_),
              PF_Err_NONE);
    expectResult(ExpectedAfterCopy(src_, dst_, c));
  }
}

TEST_P(Clipping, CopyChangesExactlyThePixelsItCovers) {
  for (const ClipCase& c : CLIP_CASES) {
    SCOPED_TRACE(c.name);
    store_.release(dstWorld_);
    dstWorld_ = store_.createFrom(dst_);
    const PF_LRect from = c.srcRect.value_or(WholeSource());
    const PF_LRect to = DestinationRect(c);
    ASSERT_EQ(simhost::CopyWorld(store_, srcWorld_, dstWorld_, &from, &to), PF_Err_NONE);
    expectResult(ExpectedAfterCopy(src_, dst_, c));
  }
}

TEST_P(Clipping, FillChangesExactlyThePixelsItCovers) {
  const PF_Pixel color{200, 10, 120, 255};
  Image colorImage(GetParam(), 1, 1);
  colorImage.set(0, 0, {10 / 255.0f, 120 / 255.0f, 1.0f, 200 / 255.0f});
  for (const ClipCase& c : CLIP_CASES) {
    SCOPED_TRACE(c.name);
    store_.release(dstWorld_);
    dstWorld_ = store_.createFrom(dst_);
    const PF_LRect rect = DestinationRect(c);
    ASSERT_EQ(simhost::FillWorld(store_, &color, &rect, dstWorld_), PF_Err_NONE);
    expectResult(ExpectedAfterFill(dst_, rect, colorImage.get(0, 0)));
  }
}

TEST_P(Clipping, NullRectanglesMeanTheWholeWorld) {
  const PF_Pixel zero{0, 0, 0, 0};
  ASSERT_EQ(simhost::FillWorld(store_, &zero, nullptr, dstWorld_), PF_Err_NONE);
  expectResult(Image(GetParam(), DST_W, DST_H));

  PF_EffectWorld* sameSize = store_.createFrom(Patterned(GetParam(), SRC_W, SRC_H, 5));
  ASSERT_EQ(simhost::CopyWorld(store_, srcWorld_, sameSize, nullptr, nullptr), PF_Err_NONE);
  EXPECT_EQ(store_.toImage(*sameSize), src_);
}

TEST_P(Clipping, AWorldCopiedOntoItselfReadsThePixelsAsTheyWere) {
  const PF_LRect from{0, 0, DST_W - 1, DST_H - 1};
  const PF_LRect to{1, 1, DST_W, DST_H};
  ASSERT_EQ(simhost::CopyWorld(store_, dstWorld_, dstWorld_, &from, &to), PF_Err_NONE);
  expectResult(ExpectedAfterCopy(dst_, dst_, {"self", from, 1, 1}));

  const Image shifted = store_.toImage(*dstWorld_);
  const PF_CompositeMode mode = CompositeMode(PF_Xfer_COPY);
  ASSERT_EQ(simhost::TransferRect(store_, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, &to, dstWorld_, &mode,
                                  nullptr, 0, 0, dstWorld_),
            PF_Err_NONE);
  expectResult(ExpectedAfterCopy(shifted, shifted, {"self back", to, 0, 0}));
}

INSTANTIATE_TEST_SUITE_P(AllDepths, Clipping, ::testing::ValuesIn(ALL_DEPTHS),
                         [](const auto& info) { return DepthName(info.param); });

}  // namespace
