#include "LayerPlacement.h"

#include <algorithm>
#include <vector>

#include "ParallelRows.h"
#include "PixelTraits.h"

namespace pelund::render {
namespace {

int FloorDiv(int value, int divisor) { return value / divisor - (value % divisor < 0 ? 1 : 0); }

// Straight-alpha pixels of source rows [top, top + size), as Image::get reads them.
std::vector<simhost::Rgba> BandOf(const simhost::Image& image, int top, int size) {
  std::vector<simhost::Rgba> band;
  band.reserve(static_cast<size_t>(image.width()) * size);
  simhost::WithPixelType(image.depth(), [&]<class Pixel>(simhost::PixelTag<Pixel>) {
    for (int y = top; y < std::min(top + size, image.height()); ++y)
      for (const Pixel& pixel : image.row<Pixel>(y)) band.push_back(simhost::ToRgba(pixel));
  });
  return band;
}

struct ColourSums {
  double r = 0, g = 0, b = 0;
};

simhost::Rgba BlockAverage(const std::vector<simhost::Rgba>& band, int width, int left, int size) {
  ColourSums weighted, plain;
  double alpha = 0;
  int count = 0;
  const int rows = static_cast<int>(band.size()) / width;
  for (int y = 0; y < rows; ++y)
    for (int x = left; x < std::min(left + size, width); ++x, ++count) {
      const simhost::Rgba p = band[static_cast<size_t>(y) * width + x];
      weighted = {weighted.r + p.r * p.a, weighted.g + p.g * p.a, weighted.b + p.b * p.a};
      plain = {plain.r + p.r, plain.g + p.g, plain.b + p.b};
      alpha += p.a;
    }
  const auto colour = [&](double ColourSums::*channel) {
    return static_cast<float>(alpha > 0 ? weighted.*channel / alpha : plain.*channel / count);
  };
  return {colour(&ColourSums::r), colour(&ColourSums::g), colour(&ColourSums::b), static_cast<float>(alpha / count)};
}

template <class Pixel>
void FillRow(std::span<Pixel> placed, const simhost::Image& image, int y, int downsample) {
  if (downsample == 1) {
    simhost::WithPixelType(image.depth(), [&]<class Source>(simhost::PixelTag<Source>) {
      const std::span<const Source> source = image.row<Source>(y);
      std::transform(source.begin(), source.end(), placed.begin(),
                     [](const Source& p) { return simhost::FromRgba<Pixel>(simhost::ToRgba(p)); });
    });
    return;
  }
  const std::vector<simhost::Rgba> band = BandOf(image, y * downsample, downsample);
  for (size_t x = 0; x < placed.size(); ++x)
    placed[x] =
        simhost::FromRgba<Pixel>(BlockAverage(band, image.width(), static_cast<int>(x) * downsample, downsample));
}

}  // namespace

simhost::Image PlaceLayer(simhost::Image image, Point origin, int downsample, simhost::Depth depth) {
  if (downsample == 1 && image.depth() == depth) {
    image.setOrigin(origin.x, origin.y);
    return image;
  }
  const int width = (image.width() + downsample - 1) / downsample;
  const int height = (image.height() + downsample - 1) / downsample;
  simhost::Image placed(depth, width, height, FloorDiv(origin.x, downsample), FloorDiv(origin.y, downsample));
  simhost::ForEachRowBlockRethrowing(0, 0, height, width, [&](std::int64_t first, std::int64_t end) {
    for (auto y = static_cast<int>(first); y < end; ++y)
      simhost::WithPixelType(
          depth, [&]<class Pixel>(simhost::PixelTag<Pixel>) { FillRow(placed.row<Pixel>(y), image, y, downsample); });
  });
  return placed;
}

}  // namespace pelund::render
