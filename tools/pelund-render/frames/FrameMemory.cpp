#include "FrameMemory.h"

#include <algorithm>

#include "ContactSheetLayout.h"
#include "ExrFiles.h"
#include "PngFiles.h"

namespace pelund::render {
namespace {

constexpr double FLOAT_RGBA_BYTES = 16;
// The tool's code, libraries, plug-in and threads: a 1 x 1 frame peaks at 10 to 13 MiB.
constexpr double TOOL_BYTES = 16.0 * (1 << 20);

long long FloorDiv(long long value, long long divisor) { return value / divisor - (value % divisor < 0 ? 1 : 0); }

Span PlacedSpan(long long origin, int size, int downsample) {
  const long long start = FloorDiv(origin, downsample);
  return {start, start + (size + downsample - 1) / downsample};
}

// An image's memory, laid out as the host's worlds are, guards and all.
double ImageBytes(simhost::Depth depth, long long width, long long height) {
  const simhost::WorldLayout layout =
      simhost::LayoutOf(static_cast<std::int64_t>(simhost::PixelBytes(depth)), width, height);
  return static_cast<double>(layout.rowbytes) * static_cast<double>(layout.rows);
}

long long PlacedSize(int size, int downsample) { return (size + downsample - 1) / downsample; }

double PlacedBytes(const ImageHeader& header, const FrameShape& shape) {
  return ImageBytes(shape.renderDepth, PlacedSize(header.width, shape.downsample),
                    PlacedSize(header.height, shape.downsample));
}

struct LayerMemory {
  double placed = 0;    // held through the render, as the host's world
  double decoding = 0;  // gone once the layer is placed
};

LayerMemory LayerBytes(const ImageHeader& header, const FrameShape& shape) {
  const double pixels = static_cast<double>(header.width) * header.height;
  const double decoded =
      header.decodedInPlace ? 0 : header.channels * (header.bytesPerChannel + static_cast<double>(sizeof(float)));
  const double read = ImageBytes(header.depth, header.width, header.height);
  const double buffers = pixels * decoded + header.decoderBytes;
  // A layer read at the render depth and full size is the host's world itself.
  if (header.depth == shape.renderDepth && shape.downsample == 1) return {read, buffers};
  return {PlacedBytes(header, shape), buffers + read};
}

// What the encoder holds beside the image.
double EncoderBytes(const FrameShape& shape) {
  const Extent extent = shape.output;
  const double pixels = static_cast<double>(extent.width) * static_cast<double>(extent.height);
  switch (shape.outputEncoding) {
    case OutputEncoding::ROWS_TO_STREAM:
      // Deflate keeps the stream within the file's rows, four 8- or 16-bit channels.
      return pixels * (shape.renderDepth == simhost::Depth::U8 ? 4 : 8);
    case OutputEncoding::BANDS:
      return ExrWriterBytes(extent.width, extent.height, shape.exrChannels);
    case OutputEncoding::WHOLE_COPIES:
      break;
  }
  return pixels * 2 * FLOAT_RGBA_BYTES;
}

}  // namespace

OutputEncoding OutputEncodingOf(const std::string& file) {
  if (NamesPng(file)) return OutputEncoding::ROWS_TO_STREAM;
  if (NamesExr(file)) return OutputEncoding::BANDS;
  return OutputEncoding::WHOLE_COPIES;
}

PlacedLayer Placed(const ImageHeader& header, Point origin, int downsample) {
  return {PlacedSpan(origin.x, header.width, downsample), PlacedSpan(origin.y, header.height, downsample)};
}

FrameMemory EstimateFrameMemory(const FrameShape& shape) {
  const Extent extent = shape.output;
  const auto renderPixel = static_cast<double>(simhost::PixelBytes(shape.renderDepth));
  const double outputWorld = ImageBytes(shape.renderDepth, extent.width, extent.height);
  const LayerMemory input = LayerBytes(shape.input, shape), original = LayerBytes(shape.original, shape);
  const double rendered = shape.single ? outputWorld + EncoderBytes(shape) : 0;
  FrameMemory memory{TOOL_BYTES,
                     input.placed + input.decoding,
                     original.placed + original.decoding,
                     rendered,
                     0,
                     input.decoding + original.decoding,
                     rendered};
  if (shape.single && shape.outputEncoding == OutputEncoding::ROWS_TO_STREAM && shape.renderDepth == simhost::Depth::U8)
    memory.oneStreamRows = static_cast<double>(extent.height) * (1 + 4 * static_cast<double>(extent.width));
  if (shape.sheetTiles > 0) {
    // Cells are at least as large as their tiles, and sized in doubles: a tile this large
    // would overflow the layout's ints.
    const double cellWidth = std::max<double>(static_cast<double>(extent.width), ContactSheetLayout::MIN_CELL_WIDTH) +
                             ContactSheetLayout::MARGIN;
    const double cellHeight =
        static_cast<double>(extent.height) + ContactSheetLayout::LABEL_HEIGHT + ContactSheetLayout::MARGIN;
    const double sheetPixels =
        shape.sheetTiles * cellWidth * cellHeight +
        (ContactSheetLayout::TITLE_HEIGHT + ContactSheetLayout::MARGIN) * cellWidth * shape.sheetTiles;
    // Each tile renders copies of the placed layers, which the host takes, into an output world;
    // the tiles, none larger than that, are kept for the sheet.
    const double render = PlacedBytes(shape.input, shape) + PlacedBytes(shape.original, shape) + outputWorld;
    memory.contactSheet = render + shape.sheetTiles * outputWorld + sheetPixels * (renderPixel + 2 * FLOAT_RGBA_BYTES);
  }
  return memory;
}

}  // namespace pelund::render
