// Shared helpers of the rendering tests: a strict host with the effect set up, small scenes,
// and readers for what the plug-in leaves in host memory.
#pragma once

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "FrameDriver.h"
#include "Host.h"
#include "NamedCases.h"
#include "PelundPlugin.h"
#include "StrictHostTest.h"

inline bool operator==(const PF_LRect& a, const PF_LRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline std::ostream& operator<<(std::ostream& out, const PF_LRect& r) {
  return out << "(" << r.left << "," << r.top << "," << r.right << "," << r.bottom << ")";
}

namespace render_test {

using simhost::Depth;
using simhost::Image;
using simhost::Rgba;

// Arbitrary host codes, distinct from the plug-in's own 4, 512 and 516.
constexpr PF_Err ERR_E = 1001;
constexpr PF_Err ERR_F = 1002;

constexpr PF_Fixed PercentFixed(A_long percent) { return FixedFromLong(percent); }

inline PF_LRect Extent(const Image& image) { return simhost::ExtentOf(image); }

// "8bit", "16bit", "32bit", for test names.
inline std::string DepthName(Depth depth) { return std::to_string(static_cast<int>(depth)) + "bit"; }

using pelund::test::CaseName;
// Deterministic, varied straight-alpha pixels; opaque when asked.
inline Image Pattern(Depth depth, int width, int height, int originX, int originY, int seed, bool opaque) {
  Image image(depth, width, height, originX, originY);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int k = seed * 31 + x * 7 + y * 13;
      const float a = opaque ? 1.0f : static_cast<float>(64 + (k * 37) % 192) / 255.0f;
      image.set(x, y,
                {static_cast<float>((k * 53) % 256) / 255.0f, static_cast<float>((k * 97 + 40) % 256) / 255.0f,
                 static_cast<float>((k * 11 + 200) % 256) / 255.0f, a});
    }
  }
  return image;
}

inline bool AllZero(const Image& image) {
  for (int y = 0; y < image.height(); ++y) {
    for (std::byte b : image.rowBytes(y)) {
      if (b != std::byte{0}) return false;
    }
  }
  return true;
}

// The CompositeInfo at the start of a pre-render handle's memory, while the handle lives.
inline std::optional<CompositeInfo> InfoIn(const simhost::Host& host, void* preRenderData) {
  const auto info = host.handleInfo(static_cast<PF_Handle>(preRenderData));
  if (!info || !info->live || info->bytes.size() < sizeof(CompositeInfo)) return std::nullopt;
  CompositeInfo record{};
  std::memcpy(&record, info->bytes.data(), sizeof record);
  return record;
}

inline std::vector<std::int64_t> Indices(const simhost::CallLog& log, const char* op, bool succeededOnly) {
  std::vector<std::int64_t> found;
  for (const simhost::CallEntry& entry : log.entries(op)) {
    if (!succeededOnly || entry.err() == PF_Err_NONE) found.push_back(entry.integer("index"));
  }
  return found;
}

// Effect references the plug-in obtained and has not disposed of.
inline std::size_t LiveEffectReferences(const simhost::Host& host) {
  std::size_t live = 0;
  for (const std::string& leak : host.leaks()) live += leak.find("effect reference") != std::string::npos;
  return live;
}

// A strict host with the effect's global and parameter setup done and the log cleared.
class EffectTest : public simhost::StrictHostTest {
 protected:
  void SetUp() override {
    setUpEffect();
    host_.log().clear();
  }

  // Input image, checkout answer and original of one small frame.
  void useScene(const Image& input, std::optional<Image> original, A_long refWidth, A_long refHeight) {
    host_.setInputImage(input);
    host_.setOriginal(std::move(original));
    host_.setInputLayer({Extent(input), Extent(input), refWidth, refHeight});
  }

  // Pre-render then render into an output world of `outputRect`; the pre-render must succeed.
  // `beforeRender` runs between the two, to arm faults for the render only.
  simhost::RenderResult preRenderAndRender(const PF_LRect& outputRect, Depth depth = Depth::U8,
                                           const std::function<void()>& beforeRender = {}) {
    const simhost::PreRenderResult pre = host_.smartPreRender();
    EXPECT_EQ(pre.err, PF_Err_NONE) << host_.report();
    preRenderData_ = pre.output.pre_render_data;
    simhost::RenderSetup setup;
    setup.depth = depth;
    setup.bitdepth = static_cast<A_short>(depth);
    setup.outputRect = outputRect;
    host_.log().clear();
    if (beforeRender) beforeRender();
    return host_.smartRender(setup);
  }

  void* preRenderData_ = nullptr;
};

}  // namespace render_test
