#include "LayerPlacement.h"

#include <algorithm>

namespace pelund::render {
namespace {

int FloorDiv(int value, int divisor) { return value / divisor - (value % divisor < 0 ? 1 : 0); }

simhost::Rgba BlockAverage(const simhost::Image& image, int left, int top, int size) {
  double weighted[3] = {}, plain[3] = {}, alpha = 0;
  int count = 0;
  for (int y = top; y < std::min(top + size, image.height()); ++y)
    for (int x = left; x < std::min(left + size, image.width()); ++x, ++count) {
      const simhost::Rgba p = image.get(x, y);
      const float channels[3] = {p.r, p.g, p.b};
      for (int c = 0; c < 3; ++c) {
        weighted[c] += channels[c] * p.a;
        plain[c] += channels[c];
      }
      alpha += p.a;
    }
  const auto colour = [&](int c) { return static_cast<float>(alpha > 0 ? weighted[c] / alpha : plain[c] / count); };
  return {colour(0), colour(1), colour(2), static_cast<float>(alpha / count)};
}

}  // namespace

simhost::Image PlaceLayer(const simhost::Image& image, Point origin, int downsample, simhost::Depth depth) {
  const int width = (image.width() + downsample - 1) / downsample;
  const int height = (image.height() + downsample - 1) / downsample;
  simhost::Image placed(depth, width, height, FloorDiv(origin.x, downsample), FloorDiv(origin.y, downsample));
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x)
      placed.set(x, y,
                 downsample == 1 ? image.get(x, y) : BlockAverage(image, x * downsample, y * downsample, downsample));
  return placed;
}

}  // namespace pelund::render
