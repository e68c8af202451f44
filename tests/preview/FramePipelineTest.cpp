// The frame loop's file work: layers shared while their file stays the same, reports in
// frame order after their files are written, and write failures reaching the caller.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "Errors.h"
#include "FramePipeline.h"
#include "ImageIo.h"

namespace {

namespace fs = std::filesystem;
using pelund::render::ExrChannels;
using pelund::render::FramePipeline;

class FramePipelineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    folder_ = fs::path(::testing::TempDir()) / ("pelund-pipeline-" + std::to_string(getpid()));
    fs::create_directories(folder_);
    for (const std::string name : {"a.png", "b.png"})
      pelund::render::WriteImage(folder_ / name, simhost::Image(simhost::Depth::U8, 4, 3), ExrChannels::HALF);
  }
  void TearDown() override { fs::remove_all(folder_); }
  std::string path(const std::string& name) const { return (folder_ / name).string(); }

  fs::path folder_;
};

TEST_F(FramePipelineTest, AFileUnchangedFromTheLastFrameIsDecodedOnce) {
  FramePipeline pipeline;
  const auto first = pipeline.read({path("a.png"), path("b.png")}, {{path("b.png"), path("b.png")}});
  const auto second = pipeline.read({path("b.png"), path("b.png")}, {{path("a.png"), path("b.png")}});
  EXPECT_NE(first.input, first.original);
  EXPECT_EQ(second.input, first.original);
  EXPECT_EQ(second.original, first.original);
  const auto third = pipeline.read({path("a.png"), path("b.png")}, std::nullopt);
  EXPECT_NE(third.input, first.input) << "only the last frame's files are kept";
}

// What no later frame reads is the caller's to move into the render.
TEST_F(FramePipelineTest, OnlyTheLayersTheNextFrameReadsAreKept) {
  FramePipeline pipeline;
  const auto first = pipeline.read({path("a.png"), path("b.png")}, {{path("c.png"), path("b.png")}});
  EXPECT_EQ(first.input.use_count(), 1);
  EXPECT_EQ(first.original.use_count(), 2);
  const auto last = pipeline.read({path("a.png"), path("b.png")}, std::nullopt);
  EXPECT_EQ(last.original, first.original);
  EXPECT_EQ(last.input.use_count(), 1);
  EXPECT_EQ(last.original.use_count(), 2) << "held here by the first frame only";
}

TEST_F(FramePipelineTest, ReportsComeInFrameOrderOnceTheFilesAreWritten) {
  std::vector<int> reported;
  FramePipeline pipeline;
  for (int frame = 0; frame < 9; ++frame) {
    const std::string output = path("out" + std::to_string(frame) + ".png");
    pipeline.write(output, simhost::Image(simhost::Depth::U8, 640, 360), ExrChannels::HALF);
    pipeline.endFrame([&reported, output, frame] {
      EXPECT_TRUE(fs::exists(output)) << output;
      reported.push_back(frame);
    });
  }
  pipeline.finish();
  EXPECT_EQ(reported, (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7, 8}));
}

TEST_F(FramePipelineTest, AFailedWriteThrowsAndSkipsItsReport) {
  bool reported = false;
  FramePipeline pipeline;
  pipeline.write(path("missing-folder/out.png"), simhost::Image(simhost::Depth::U8, 4, 3), ExrChannels::HALF);
  // The failure surfaces from whichever call first finds the write done.
  EXPECT_THROW(
      {
        pipeline.endFrame([&reported] { reported = true; });
        pipeline.finish();
      },
      pelund::render::RenderFailure);
  EXPECT_FALSE(reported);
}

TEST_F(FramePipelineTest, ADamagedLayerThrowsBadInput) {
  std::ofstream(folder_ / "broken.png") << "not a picture";
  FramePipeline pipeline;
  EXPECT_THROW(pipeline.read({path("broken.png"), path("a.png")}, std::nullopt), pelund::render::BadInput);
}

}  // namespace
