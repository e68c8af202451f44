#include "BenchFrames.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <future>
#include <vector>

#include "ImageIo.h"

namespace pelund::bench {
namespace {

constexpr float GRAIN = 4.0f / 255.0f;
constexpr int SHAPES = 6;
constexpr int WRITERS_AT_ONCE = 8;

// A repeatable value in [-1, 1) per pixel and frame.
float Grain(int x, int y, int frame) {
  std::uint32_t h = static_cast<std::uint32_t>(x) * 73856093U ^ static_cast<std::uint32_t>(y) * 19349663U ^
                    static_cast<std::uint32_t>(frame) * 83492791U;
  h ^= h >> 13;
  h *= 0x5bd1e995U;
  h ^= h >> 15;
  return static_cast<float>(h & 0xffffU) / 32768.0f - 1.0f;
}

simhost::Rgba Shade(float u, float v, int frame, int layer) {
  const float t = 0.02f * static_cast<float>(frame) + static_cast<float>(layer);
  // Partly transparent everywhere in both layers, so that every pixel is blended.
  const float veil = 0.45f + 0.3f * std::sin(7.0f * u + t) * std::cos(5.0f * v - t);
  simhost::Rgba colour{0.2f + 0.6f * u, 0.3f + 0.4f * v, 0.5f + 0.3f * std::sin(3.0f * u + t), veil};
  for (int shape = 0; shape < SHAPES; ++shape) {
    const float phase = t + 1.7f * static_cast<float>(shape);
    const float cu = 0.5f + 0.35f * std::sin(phase), cv = 0.5f + 0.35f * std::cos(1.3f * phase);
    const float radius = 0.08f + 0.03f * static_cast<float>(shape);
    const float distance = std::hypot(u - cu, (v - cv) * 0.5625f);
    const float cover = std::clamp((radius - distance) / 0.02f, 0.0f, 1.0f);
    const float hue = static_cast<float>(shape) / SHAPES;
    colour = {colour.r + (hue - colour.r) * cover, colour.g + (1.0f - hue - colour.g) * cover,
              colour.b + (0.5f - colour.b) * cover, colour.a + (0.9f - colour.a) * cover};
  }
  return colour;
}

}  // namespace

simhost::Image PaintFrame(simhost::Depth depth, int width, int height, int frame, int layer) {
  simhost::Image painted(simhost::Depth::F32, width, height);
  for (int y = 0; y < height; ++y) {
    std::span<PF_PixelFloat> row = painted.row<PF_PixelFloat>(y);
    for (int x = 0; x < width; ++x) {
      const simhost::Rgba c = Shade(static_cast<float>(x) / static_cast<float>(width),
                                    static_cast<float>(y) / static_cast<float>(height), frame, layer);
      const float grain = GRAIN * Grain(x, y, frame + 1000 * layer);
      row[x] = {std::clamp(c.a + grain, 0.0f, 1.0f), std::clamp(c.r + grain, 0.0f, 1.0f),
                std::clamp(c.g + grain, 0.0f, 1.0f), std::clamp(c.b + grain, 0.0f, 1.0f)};
    }
  }
  return depth == simhost::Depth::F32 ? painted : painted.convertedTo(depth);
}

std::filesystem::path FrameFile(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& extension, int frame) {
  char number[16];
  std::snprintf(number, sizeof number, "%04d", frame);
  return folder / (stem + "." + number + "." + extension);
}

void WriteFrames(const std::filesystem::path& folder, const std::string& stem, const std::string& extension,
                 simhost::Depth depth, int width, int height, int count, int layer) {
  std::vector<std::future<void>> writers;
  for (int frame = 1; frame <= count; ++frame) {
    if (writers.size() == WRITERS_AT_ONCE) {
      writers.front().get();
      writers.erase(writers.begin());
    }
    writers.push_back(std::async(std::launch::async, [=] {
      render::WriteImage(FrameFile(folder, stem, extension, frame), PaintFrame(depth, width, height, frame, layer),
                         render::ExrChannels::HALF);
    }));
  }
  for (std::future<void>& writer : writers) writer.get();
}

}  // namespace pelund::bench
