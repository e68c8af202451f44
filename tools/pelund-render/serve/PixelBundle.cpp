#include "PixelBundle.h"

#include <algorithm>
#include <cstring>

namespace pelund::render::serve {
namespace {

template <class Pixel>
void AppendRgba(std::string& out, const simhost::Image& image) {
  using Channel = decltype(Pixel::alpha);
  std::vector<Channel> row(static_cast<std::size_t>(image.width()) * 4);
  for (int y = 0; y < image.height(); ++y) {
    const auto pixels = image.row<Pixel>(y);
    for (std::size_t x = 0; x < pixels.size(); ++x) {
      row[4 * x] = pixels[x].red;
      row[4 * x + 1] = pixels[x].green;
      row[4 * x + 2] = pixels[x].blue;
      row[4 * x + 3] = pixels[x].alpha;
    }
    out.append(reinterpret_cast<const char*>(row.data()), row.size() * sizeof(Channel));
  }
}

void AppendPixels(std::string& out, const simhost::Image& image) {
  switch (image.depth()) {
    case simhost::Depth::U8:
      return AppendRgba<PF_Pixel>(out, image);
    case simhost::Depth::U16:
      return AppendRgba<PF_Pixel16>(out, image);
    case simhost::Depth::F32:
      return AppendRgba<PF_PixelFloat>(out, image);
  }
}

}  // namespace

std::string PixelBundle(JsonList header, std::span<const NamedImage> images) {
  JsonList list = JsonArray();
  std::size_t offset = 0;
  for (const NamedImage& named : images) {
    const simhost::Image& image = *named.image;
    const std::size_t bytes =
        static_cast<std::size_t>(image.width()) * image.height() * simhost::PixelBytes(image.depth());
    list.add(JsonObject()
                 .add("name", JsonText(named.name))
                 .add("width", std::to_string(image.width()))
                 .add("height", std::to_string(image.height()))
                 .add("originX", std::to_string(image.originX()))
                 .add("originY", std::to_string(image.originY()))
                 .add("depth", std::to_string(static_cast<int>(image.depth())))
                 .add("offset", std::to_string(offset))
                 .add("bytes", std::to_string(bytes))
                 .text());
    offset += bytes;
  }
  std::string json = header.add("images", list.text()).text();
  json.append((4 - json.size() % 4) % 4, ' ');
  std::string out(4, '\0');
  const auto length = static_cast<std::uint32_t>(json.size());
  for (int i = 0; i < 4; ++i) out[i] = static_cast<char>((length >> (8 * i)) & 0xffU);
  out.reserve(out.size() + json.size() + offset);
  out += json;
  for (const NamedImage& named : images) AppendPixels(out, *named.image);
  return out;
}

simhost::Image Thumbnail(const simhost::Image& image, int side) {
  const int step = std::max({1, (image.width() + side - 1) / side, (image.height() + side - 1) / side});
  simhost::Image thumb(simhost::Depth::U8, std::max(1, image.width() / step), std::max(1, image.height() / step));
  for (int y = 0; y < thumb.height(); ++y)
    for (int x = 0; x < thumb.width(); ++x)
      thumb.set(x, y, image.get(std::min(x * step, image.width() - 1), std::min(y * step, image.height() - 1)));
  return thumb;
}

}  // namespace pelund::render::serve
