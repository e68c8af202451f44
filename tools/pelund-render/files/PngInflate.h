// A PNG file's image data read the fast way: its IDAT chunks found and their CRCs checked,
// the zlib stream inflated whole by libdeflate (which checks its Adler-32) and the rows
// unfiltered a block at a time, for rows of 8- or 16-bit channels without interlacing. Any
// file it does not take as it expects (a damaged chunk or stream, a size that differs, bytes
// past the stream's end) it leaves to libspng, which gives its own reason or its own pixels.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <span>

namespace pelund::render {

struct PngRowShape {
  int width = 0;
  int height = 0;
  int channels = 0;  // 1 to 4, as the file holds them
  int bitDepth = 8;  // 8 or 16

  // One row as the file holds it, without its filter byte.
  std::size_t rowBytes() const { return static_cast<std::size_t>(width) * channels * (bitDepth / 8); }
  std::size_t inflatedBytes() const { return (rowBytes() + 1) * static_cast<std::size_t>(height); }
};

// Where the image data lies in a whole file: from its first IDAT chunk to just past its last,
// where the chunks after it start.
struct PngImageData {
  std::size_t start = 0;
  std::size_t end = 0;
};

// Finds the image data of file, whose chunks before it libspng has read, and checks each
// IDAT chunk's CRC; none when one is damaged or runs past the file's end.
std::optional<PngImageData> FindPngImageData(std::span<const unsigned char> file);

// For each row, its filter byte and its filtered bytes; not zeroed first, as the inflate
// writes every byte.
struct InflatedRows {
  std::unique_ptr<unsigned char[]> bytes;  // NOLINT(cppcoreguidelines-avoid-c-arrays): uninitialised on purpose
  std::size_t size = 0;
};

// The image data's zlib stream inflated; none unless it is whole, ends with the last IDAT
// chunk, holds exactly these rows and every filter byte is one PNG defines. The bytes of
// the image data in file are overwritten; those around them are kept.
std::optional<InflatedRows> InflatePngRows(std::span<unsigned char> file, const PngImageData& data,
                                           const PngRowShape& shape);

// Rows [first, first + count), packed, 16-bit channels in the host's byte order.
using PngRowBlock = std::function<void(const std::byte* rows, int first, int count)>;

// The inflated rows unfiltered into blocks of rowsPerBlock, handed to block in order, each on
// a thread of its own while the next is unfiltered.
void UnfilterPngRows(const InflatedRows& inflated, const PngRowShape& shape, int rowsPerBlock,
                     const PngRowBlock& block);

}  // namespace pelund::render
