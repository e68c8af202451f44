// Pixels between an image file's channel buffer (interleaved, rows packed, one channel type)
// and the host's layout, converted in bulk. Each value is converted exactly as one
// Image::get or Image::set and the file library's own conversion of a float would.
#pragma once

#include <cstddef>
#include <vector>

#include "Image.h"

namespace pelund::render {

// How a file stores its channel values: their size, and their conversions to and from float
// as the library that reads the file makes them, so that the tool's values are the library's.
// Float, used in place, needs none.
struct ChannelType {
  std::size_t bytes = sizeof(float);
  void (*toFloats)(const std::byte* stored, float* values, std::size_t count) = nullptr;
  void (*fromFloats)(const float* values, std::byte* stored, std::size_t count) = nullptr;

  bool isFloat() const { return toFloats == nullptr; }
};

inline constexpr ChannelType FLOAT_CHANNELS{};
// Imath's half floats, which OpenEXR stores and OpenImageIO converts alike.
extern const ChannelType HALF_CHANNELS;
// Unsigned integers in native byte order, converted as OpenImageIO converts whole pixels of
// four channels: v / max to float; back, round(v * max) half away from zero, clamped, NaN 0.
extern const ChannelType U8_CHANNELS;
extern const ChannelType U16_CHANNELS;

struct FileLayout {
  int width = 0;
  int height = 0;
  int channels = 0;
  ChannelType type;
  int alpha = -1;              // the channel holding alpha, or -1
  bool premultiplied = false;  // colour is held multiplied by alpha

  std::size_t bytesPerRow() const { return static_cast<std::size_t>(width) * channels * type.bytes; }
};

// Alpha below 0, which float files can hold, is no coverage: it reads as 0. Straight colour
// under it is kept.
inline simhost::Rgba WithAlphaAtLeastZero(simhost::Rgba p) {
  return p.a < 0.0f ? simhost::Rgba{p.r, p.g, p.b, 0.0f} : p;
}

// Straight colour from colour held multiplied by alpha. Where alpha is 0 there is nothing to
// divide by, and the pixel stays as it is; where it is below 0, the colour multiplied by the
// alpha it reads as, 0, is transparent black (dividing would flip the colour's sign).
inline simhost::Rgba Unpremultiplied(simhost::Rgba p) {
  if (p.a < 0.0f) return {0.0f, 0.0f, 0.0f, 0.0f};
  return p.a > 0.0f ? simhost::Rgba{p.r / p.a, p.g / p.a, p.b / p.a, p.a} : p;
}

// A file's channel buffer; zeroed without a pass of its own, as an image is.
using FileBytes = std::vector<std::byte, simhost::ZeroedAllocator<std::byte>>;

// Grey fills green and blue, a missing alpha reads 1, premultiplied colour is divided by
// alpha where alpha is above 0. image has the layout's size.
void HostPixelsFromFile(const std::byte* file, const FileLayout& layout, simhost::Image& image);
// As HostPixelsFromFile for the file's rows [first, first + count), held at rows.
void HostRowsFromFile(const std::byte* rows, const FileLayout& layout, simhost::Image& image, int first, int count);

// Colour is multiplied by alpha when premultiplied; a layout without alpha holds the colour
// over black.
FileBytes FilePixelsFromHost(const simhost::Image& image, const FileLayout& layout);
// One row of FilePixelsFromHost into stored (layout.bytesPerRow() bytes); scratch holds
// width x channels floats for a type that is not float.
void FileRowFromHost(const simhost::Image& image, const FileLayout& layout, int y, std::byte* stored, float* scratch);

}  // namespace pelund::render
