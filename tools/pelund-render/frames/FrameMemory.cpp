#include "FrameMemory.h"

#include <algorithm>

#include "ContactSheetLayout.h"

namespace pelund::render {
namespace {

constexpr double FLOAT_RGBA_BYTES = 16;
// Copies at the render depth: the placed layer or the result, the frame request's copy and
// the host's world.
constexpr double RENDER_COPIES = 3;

long long FloorDiv(long long value, long long divisor) { return value / divisor - (value % divisor < 0 ? 1 : 0); }

Span PlacedSpan(long long origin, int size, int downsample) {
  const long long start = FloorDiv(origin, downsample);
  return {start, start + (size + downsample - 1) / downsample};
}

double LayerBytes(const ImageHeader& header, const FrameShape& shape) {
  const double pixels = static_cast<double>(header.width) * header.height;
  const double placed = pixels / (static_cast<double>(shape.downsample) * shape.downsample);
  const double decoded =
      header.decodedInPlace ? 0 : header.channels * (header.bytesPerChannel + static_cast<double>(sizeof(float)));
  // A layer read at the render depth and full size is placed where it was read, not copied.
  const double copies = header.depth == shape.renderDepth && shape.downsample == 1 ? RENDER_COPIES - 1 : RENDER_COPIES;
  return pixels * (decoded + static_cast<double>(simhost::PixelBytes(header.depth))) + header.decoderBytes +
         placed * copies * static_cast<double>(simhost::PixelBytes(shape.renderDepth));
}

}  // namespace

PlacedLayer Placed(const ImageHeader& header, Point origin, int downsample) {
  return {PlacedSpan(origin.x, header.width, downsample), PlacedSpan(origin.y, header.height, downsample)};
}

FrameMemory EstimateFrameMemory(const FrameShape& shape) {
  const Extent extent = shape.output;
  const double outputPixels = static_cast<double>(extent.width) * static_cast<double>(extent.height);
  const auto renderPixel = static_cast<double>(simhost::PixelBytes(shape.renderDepth));
  const double perOutput = outputPixels * (RENDER_COPIES * renderPixel + 2 * FLOAT_RGBA_BYTES);
  // Encoded row by row, the file's whole stream held until written, which deflate keeps
  // within the image's own size.
  const double singleOutput = shape.outputInRows ? outputPixels * (RENDER_COPIES + 1) * renderPixel : perOutput;
  FrameMemory memory{LayerBytes(shape.input, shape), LayerBytes(shape.original, shape), shape.single ? singleOutput : 0,
                     0};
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
    memory.contactSheet = shape.sheetTiles * perOutput + sheetPixels * (renderPixel + 2 * FLOAT_RGBA_BYTES);
  }
  return memory;
}

}  // namespace pelund::render
