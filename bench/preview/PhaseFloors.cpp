#include "PhaseFloors.h"

#include <ImfRgbaFile.h>
#include <spng.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include "MemoryLimitLoop.h"

namespace pelund::bench {
namespace {

using Clock = std::chrono::steady_clock;
double SecondsSince(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

struct SpngFree {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
struct FileClose {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using Spng = std::unique_ptr<spng_ctx, SpngFree>;
using File = std::unique_ptr<std::FILE, FileClose>;

void Check(int spngError, const std::filesystem::path& file) {
  if (spngError != 0) throw std::runtime_error(file.string() + ": libspng: " + spng_strerror(spngError));
}

File Open(const std::filesystem::path& file, const char* mode) {
  File f(std::fopen(file.c_str(), mode));
  if (!f) throw std::runtime_error("cannot open " + file.string());
  return f;
}

std::vector<unsigned char> DecodePng(const std::filesystem::path& file, int& width, int& height) {
  const File f = Open(file, "rb");
  const Spng ctx(spng_ctx_new(0));
  Check(spng_set_png_file(ctx.get(), f.get()), file);
  spng_ihdr header{};
  Check(spng_get_ihdr(ctx.get(), &header), file);
  width = static_cast<int>(header.width);
  height = static_cast<int>(header.height);
  std::size_t size = 0;
  Check(spng_decoded_image_size(ctx.get(), SPNG_FMT_RGBA8, &size), file);
  std::vector<unsigned char> pixels(size);
  Check(spng_decode_image(ctx.get(), pixels.data(), size, SPNG_FMT_RGBA8, 0), file);
  return pixels;
}

std::vector<unsigned char> DecodeExr(const std::filesystem::path& file, int& width, int& height) {
  Imf::RgbaInputFile in(file.c_str());
  const Imath::Box2i window = in.dataWindow();
  width = window.max.x - window.min.x + 1;
  height = window.max.y - window.min.y + 1;
  std::vector<unsigned char> bytes(sizeof(Imf::Rgba) * static_cast<std::size_t>(width) *
                                   static_cast<std::size_t>(height));
  auto* pixels = reinterpret_cast<Imf::Rgba*>(bytes.data());  // NOLINT(cppcoreguidelines-pro-type-reinterpret-cast)
  in.setFrameBuffer(pixels - window.min.x - std::ptrdiff_t{window.min.y} * width, 1, static_cast<std::size_t>(width));
  in.readPixels(window.min.y, window.max.y);
  return bytes;
}

int SpngFilters(render::PngFilter filter) {
  switch (filter) {
    case render::PngFilter::NONE:
      return SPNG_FILTER_CHOICE_NONE;
    case render::PngFilter::SUB:
      return SPNG_FILTER_CHOICE_SUB;
    case render::PngFilter::UP:
      return SPNG_FILTER_CHOICE_UP;
    case render::PngFilter::AVERAGE:
      return SPNG_FILTER_CHOICE_AVG;
    case render::PngFilter::PAETH:
      return SPNG_FILTER_CHOICE_PAETH;
    case render::PngFilter::ADAPTIVE:
      return SPNG_FILTER_CHOICE_ALL;
  }
  return SPNG_FILTER_CHOICE_ALL;
}

}  // namespace

double DecodeFloor(const std::filesystem::path& input, const std::filesystem::path& original, DecodedLayers& into) {
  into.exr = input.extension() == ".exr";
  const auto start = Clock::now();
  auto decode = into.exr ? DecodeExr : DecodePng;
  into.input = decode(input, into.width, into.height);
  into.original = decode(original, into.width, into.height);
  return SecondsSince(start);
}

double PlacementFloor(const DecodedLayers& layers) {
  std::vector<unsigned char> input(layers.input.size()), original(layers.original.size());
  const auto start = Clock::now();
  std::memcpy(input.data(), layers.input.data(), input.size());
  std::memcpy(original.data(), layers.original.data(), original.size());
  return SecondsSince(start);
}

double RenderFloor(DecodedLayers& layers, int threads) {
  const std::size_t words = std::min(layers.input.size(), layers.original.size()) / sizeof(std::uint32_t);
  const auto start = Clock::now();
  // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the loop reads words
  TwoReadsOneWrite(reinterpret_cast<const std::uint32_t*>(layers.input.data()),
                   reinterpret_cast<std::uint32_t*>(layers.original.data()), words, threads);  // NOLINT
  return SecondsSince(start);
}

double EncodeFloor(const DecodedLayers& layers, const std::filesystem::path& output, const FloorSettings& settings) {
  const auto start = Clock::now();
  if (layers.exr) {
    const Imath::Box2i window({0, 0}, {layers.width - 1, layers.height - 1});
    Imf::RgbaOutputFile out(output.c_str(), window, window, Imf::WRITE_RGBA, 1, Imath::V2f(0, 0), 1, Imf::INCREASING_Y,
                            static_cast<Imf::Compression>(settings.exrCompressionId));
    // NOLINTNEXTLINE(cppcoreguidelines-pro-type-reinterpret-cast): the bytes are OpenEXR's own pixels
    out.setFrameBuffer(reinterpret_cast<const Imf::Rgba*>(layers.original.data()), 1,
                       static_cast<std::size_t>(layers.width));
    out.writePixels(layers.height);
    return SecondsSince(start);
  }
  const File f = Open(output, "wb");
  const Spng ctx(spng_ctx_new(SPNG_CTX_ENCODER));
  Check(spng_set_png_file(ctx.get(), f.get()), output);
  spng_ihdr header{};
  header.width = static_cast<std::uint32_t>(layers.width);
  header.height = static_cast<std::uint32_t>(layers.height);
  header.bit_depth = 8;
  header.color_type = SPNG_COLOR_TYPE_TRUECOLOR_ALPHA;
  Check(spng_set_ihdr(ctx.get(), &header), output);
  Check(spng_set_option(ctx.get(), SPNG_IMG_COMPRESSION_LEVEL, settings.png.level), output);
  Check(spng_set_option(ctx.get(), SPNG_FILTER_CHOICE, SpngFilters(settings.png.filter)), output);
  Check(
      spng_encode_image(ctx.get(), layers.original.data(), layers.original.size(), SPNG_FMT_PNG, SPNG_ENCODE_FINALIZE),
      output);
  return SecondsSince(start);
}

}  // namespace pelund::bench
