#include "FrameDriver.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <stdexcept>
#include <string>

namespace simhost {
namespace {

PF_LRect Union(const PF_LRect& a, const PF_LRect& b) {
  return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// The layer's size before downsampling, from its size at the current downsampling.
A_long FullSize(int size, PF_RationalScale scale) {
  if (scale.num <= 0) return size;
  return static_cast<A_long>(std::lround(static_cast<double>(size) * scale.den / scale.num));
}

}  // namespace

PF_LRect ExtentOf(const Image& image) {
  const std::int64_t right = std::int64_t{image.originX()} + image.width();
  const std::int64_t bottom = std::int64_t{image.originY()} + image.height();
  if (right > INT32_MAX || bottom > INT32_MAX) {
    throw std::invalid_argument("an image of " + std::to_string(image.width()) + "x" + std::to_string(image.height()) +
                                " at (" + std::to_string(image.originX()) + ", " + std::to_string(image.originY()) +
                                ") reaches beyond the host's 32-bit coordinates");
  }
  return {image.originX(), image.originY(), static_cast<A_long>(right), static_cast<A_long>(bottom)};
}

FrameOutcome RenderFrame(Host& host, Frame frame) {
  for (const auto& [index, value] : frame.params) host.setParamValue(index, value);
  host.setTime(frame.time, 1, FRAME_TIME_SCALE);
  host.setDownsample(frame.downsampleX, frame.downsampleY);
  const Image& layer = frame.original ? *frame.original : frame.input;
  const PF_LRect inputExtent = ExtentOf(frame.input);
  host.setInputLayer({inputExtent, inputExtent, frame.refWidth.value_or(FullSize(layer.width(), frame.downsampleX)),
                      frame.refHeight.value_or(FullSize(layer.height(), frame.downsampleY))});

  PreRenderSetup setup;
  setup.request.rect =
      frame.requestRect.value_or(frame.original ? Union(inputExtent, ExtentOf(*frame.original)) : inputExtent);
  setup.bitdepth = static_cast<A_short>(frame.input.depth());
  const Depth depth = frame.input.depth();
  host.setInputImage(std::move(frame.input), ImageKeeping::NEXT_RENDER);
  host.setOriginal(std::move(frame.original), ImageKeeping::NEXT_RENDER);
  const PreRenderResult preRender = host.smartPreRender(setup);

  FrameOutcome outcome;
  outcome.preRenderErr = preRender.err;
  outcome.preRender = preRender.output;
  if (!preRender.renderMayFollow) return outcome;

  RenderSetup render;
  render.depth = depth;
  render.bitdepth = setup.bitdepth;
  render.outputRect = preRender.output.result_rect;
  RenderResult rendered = host.smartRender(render);
  outcome.renderErr = rendered.err;
  outcome.output = std::move(rendered.output);
  return outcome;
}

}  // namespace simhost
