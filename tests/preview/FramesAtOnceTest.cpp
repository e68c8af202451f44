// How many frames a sequence holds at once: as many as the threads keep busy, fewer as the
// memory limit demands, and never more memory in all than the limit.
#include <gtest/gtest.h>

#include <string>

#include "FramesAtOnce.h"
#include "NamedCases.h"

namespace {

using pelund::render::ChooseFramesAtOnce;
using pelund::render::FrameMemory;
using pelund::render::FramesAtOnce;
using pelund::render::MemoryAtOnce;

// The tool 5, layers of 10 and 20, outputs of 30 and 40: a frame of 105 with the tool, each frame
// ahead 30 more, each encoding 70.
constexpr FrameMemory FRAME{.tool = 5, .input = 10, .original = 20, .output = 30, .contactSheet = 40};

struct AtOnceCase {
  std::string name;
  double limit;
  std::size_t threads, frames;
  std::size_t ahead, encoding;
};
using pelund::test::PrintTo;

class FramesAtOnceChoice : public ::testing::TestWithParam<AtOnceCase> {};

TEST_P(FramesAtOnceChoice, KeepsTheThreadsBusyWithinTheLimit) {
  const AtOnceCase& c = GetParam();
  const FramesAtOnce chosen = ChooseFramesAtOnce(FRAME, static_cast<std::uint64_t>(c.limit), c.threads, c.frames);
  EXPECT_EQ(chosen.ahead, c.ahead);
  EXPECT_EQ(chosen.encoding, c.encoding);
  EXPECT_LE(MemoryAtOnce(FRAME, chosen), c.limit);
}

INSTANTIATE_TEST_SUITE_P(Limits, FramesAtOnceChoice,
                         ::testing::Values(AtOnceCase{"RoomForAll", 1e9, 16, 100, 8, 8},
                                           AtOnceCase{"OneThread", 1e9, 1, 100, 1, 1},
                                           AtOnceCase{"FewFrames", 1e9, 16, 3, 2, 2},
                                           AtOnceCase{"OneFrame", 1e9, 16, 1, 0, 0},
                                           AtOnceCase{"OnlyTheRenderingFrame", 134, 16, 100, 0, 0},
                                           AtOnceCase{"AheadWhereNoEncodingFrameFits", 165, 16, 100, 2, 0},
                                           AtOnceCase{"AnEncodingFrameFirst", 175, 16, 100, 0, 1},
                                           AtOnceCase{"ThenAFrameAhead", 205, 16, 100, 1, 1},
                                           AtOnceCase{"AheadWhereAnotherEncodingOneWouldNotFit", 274, 16, 100, 3, 1}),
                         pelund::test::CaseName<AtOnceCase>);

TEST(FramesAtOnce, MemoryCountsEveryFrameAtItsPart) {
  EXPECT_EQ(MemoryAtOnce(FRAME, {}), 105);
  EXPECT_EQ(MemoryAtOnce(FRAME, {2, 3}), 105 + 2 * 30 + 3 * 70);
}

TEST(FramesAtOnce, FramesEncodedBesideOthersCountTheirOneStreamsRows) {
  FrameMemory png = FRAME;
  png.oneStreamRows = 7;
  EXPECT_EQ(MemoryAtOnce(png, {2, 0}), 105 + 2 * 30);
  // The rendering frame's files encode beside the three behind it.
  EXPECT_EQ(MemoryAtOnce(png, {2, 3}), 105 + 2 * 30 + 3 * 70 + 4 * 7);
}

TEST(FramesAtOnce, OnlyAn8BitFrameEncodedBesideOthersIsOneStream) {
  using pelund::render::PngDeflation;
  using pelund::render::PngDeflationOf;
  EXPECT_EQ(PngDeflationOf(simhost::Depth::U8, {3, 1}), PngDeflation::ONE_STREAM);
  EXPECT_EQ(PngDeflationOf(simhost::Depth::U8, {3, 0}), PngDeflation::BANDS);
  EXPECT_EQ(PngDeflationOf(simhost::Depth::U16, {3, 1}), PngDeflation::BANDS);
  EXPECT_EQ(PngDeflationOf(simhost::Depth::F32, {3, 1}), PngDeflation::BANDS);
}

}  // namespace
