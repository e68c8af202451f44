// The frame loop's file work: frames decoded ahead as far as asked, layers shared while their
// file stays the same, reports in frame order after their files are written, and read and write
// failures reaching the caller in frame order.
#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "Errors.h"
#include "FramePipeline.h"
#include "ImageIo.h"

namespace {

namespace fs = std::filesystem;
using pelund::render::ExrChannels;
using pelund::render::FramePipeline;
using pelund::render::FrameSources;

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

// The files a pipeline has read, by name, for a test to wait on.
class ReadsSeen {
 public:
  pelund::render::LayerReader reader() {
    return [this](const std::string& file, std::string_view option, const std::string& layer) {
      simhost::Image image = pelund::render::ReadLayer(file, option, layer);
      {
        const std::lock_guard lock(mutex_);
        files_.insert(fs::path(file).filename().string());
      }
      changed_.notify_all();
      return image;
    };
  }
  // Once every one of wanted is read, or a minute has passed: the files read.
  std::multiset<std::string> after(const std::multiset<std::string>& wanted) {
    std::unique_lock lock(mutex_);
    changed_.wait_for(lock, std::chrono::minutes(1), [&] {
      return std::all_of(wanted.begin(), wanted.end(), [&](const std::string& name) { return files_.count(name) > 0; });
    });
    return files_;
  }

 private:
  std::mutex mutex_;
  std::condition_variable changed_;
  std::multiset<std::string> files_;
};

// Frames ahead are read while the caller holds an earlier one, and no more of them than asked.
class FramesAhead : public FramePipelineTest, public ::testing::WithParamInterface<std::size_t> {};

TEST_P(FramesAhead, AreReadBeforeTheCallerAsksForThem) {
  const std::size_t ahead = GetParam();
  constexpr std::size_t FRAMES = 6;
  std::vector<FrameSources> frames;
  for (std::size_t frame = 0; frame < FRAMES; ++frame) {
    const std::string name = "in" + std::to_string(frame) + ".png";
    fs::copy_file(folder_ / "a.png", folder_ / name);
    frames.push_back({path(name), path("b.png")});
  }
  ReadsSeen seen;
  FramePipeline pipeline(frames, {}, {ahead, 1}, 4, seen.reader());
  const auto readBy = [&](std::size_t frame) {  // the frames up to and ahead of frame
    std::multiset<std::string> names{"b.png"};
    for (std::size_t f = 0; f <= std::min(frame + ahead, FRAMES - 1); ++f)
      names.insert("in" + std::to_string(f) + ".png");
    return names;
  };
  const auto first = pipeline.read();
  EXPECT_EQ(seen.after(readBy(0)), readBy(0));
  const auto second = pipeline.read();
  EXPECT_EQ(seen.after(readBy(1)), readBy(1)) << "the still original is read once";
}

INSTANTIATE_TEST_SUITE_P(Counts, FramesAhead, ::testing::Values(0, 1, 3));

// A damaged frame decoded ahead is no concern of the frames before it: its failure comes when
// the caller reaches it, once they are written.
TEST_F(FramePipelineTest, ADamagedFrameAheadFailsInItsTurn) {
  std::ofstream(folder_ / "broken.png") << "not a picture";
  FramePipeline pipeline({{path("a.png"), path("b.png")}, {path("broken.png"), path("b.png")}}, {}, {2, 1}, 2);
  const auto first = pipeline.read();
  pipeline.write(path("out.png"), *first.input, ExrChannels::HALF);
  bool reported = false;
  pipeline.endFrame([&reported] { reported = true; });
  EXPECT_THROW(pipeline.read(), pelund::render::BadInput);
  EXPECT_TRUE(reported);
  EXPECT_TRUE(fs::exists(folder_ / "out.png"));
}

// However far ahead frames are decoded, sharing follows the files from one frame to the next.
class SharedLayers : public FramePipelineTest, public ::testing::WithParamInterface<std::size_t> {
 protected:
  FramePipeline pipeline(std::vector<FrameSources> frames) const {
    return FramePipeline(std::move(frames), {}, {GetParam(), 1}, 2);
  }
};

TEST_P(SharedLayers, AFileUnchangedFromTheLastFrameIsDecodedOnce) {
  FramePipeline frames =
      pipeline({{path("a.png"), path("b.png")}, {path("b.png"), path("b.png")}, {path("a.png"), path("b.png")}});
  const auto first = frames.read();
  const auto second = frames.read();
  EXPECT_NE(first.input, first.original);
  EXPECT_EQ(second.input, first.original);
  EXPECT_EQ(second.original, first.original);
  const auto third = frames.read();
  EXPECT_NE(third.input, first.input) << "only a file of the frame before is kept";
}

// What no later frame reads is the caller's to move into the render.
TEST_P(SharedLayers, OnlyTheLayersTheNextFrameReadsAreKept) {
  fs::copy_file(folder_ / "a.png", folder_ / "c.png");
  FramePipeline frames = pipeline({{path("a.png"), path("b.png")}, {path("c.png"), path("b.png")}});
  const auto first = frames.read();
  EXPECT_EQ(first.input.use_count(), 1);
  EXPECT_EQ(first.original.use_count(), 2);
  const auto last = frames.read();
  EXPECT_EQ(last.original, first.original);
  EXPECT_EQ(last.input.use_count(), 1);
  EXPECT_EQ(last.original.use_count(), 2) << "held here by the first frame only";
}

INSTANTIATE_TEST_SUITE_P(FramesAhead, SharedLayers, ::testing::Values(0, 1, 3));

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

// A frame encoded beside others is written as the writer writes it with the deflation
// PngDeflationOf picks, 8-bit frames as one stream, which differs from the bands byte for byte.
TEST_F(FramePipelineTest, WritesEachFrameWithTheDeflationItsDepthAndTheFramesEncodingPick) {
  const auto bytes = [](const std::string& file) {
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  };
  for (const simhost::Depth depth : {simhost::Depth::U8, simhost::Depth::U16}) {
    simhost::Image image(depth, 96, 64);
    for (int y = 0; y < image.height(); ++y)
      for (int x = 0; x < image.width(); ++x)
        image.set(x, y,
                  {static_cast<float>((x * 7 + y * 13) % 101) / 100.0f, static_cast<float>(x % 9) / 8.0f,
                   static_cast<float>(y % 5) / 4.0f, 1.0f});
    for (const std::size_t encoding : {std::size_t{0}, std::size_t{2}}) {
      const pelund::render::FramesAtOnce atOnce{0, encoding};
      const std::string name = std::to_string(static_cast<int>(depth)) + "-" + std::to_string(encoding);
      {
        FramePipeline pipeline({}, {}, atOnce);
        pipeline.write(path("piped" + name + ".png"), image, ExrChannels::HALF);
        pipeline.endFrame(std::function<void()>());
        pipeline.finish();
      }
      pelund::render::WriteImage(path("direct" + name + ".png"), image, ExrChannels::HALF, {},
                                 pelund::render::PngDeflationOf(depth, atOnce));
      EXPECT_EQ(bytes(path("piped" + name + ".png")), bytes(path("direct" + name + ".png"))) << name;
    }
  }
  EXPECT_NE(bytes(path("piped8-2.png")), bytes(path("piped8-0.png")));
  EXPECT_EQ(bytes(path("piped16-2.png")), bytes(path("piped16-0.png")));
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
  FramePipeline pipeline({{path("broken.png"), path("a.png")}});
  EXPECT_THROW(pipeline.read(), pelund::render::BadInput);
}

}  // namespace
