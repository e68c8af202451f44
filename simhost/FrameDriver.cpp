#include "FrameDriver.h"

#include <algorithm>
#include <cmath>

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
  return {image.originX(), image.originY(), image.originX() + image.width(), image.originY() + image.height()};
}

FrameOutcome RenderFrame(Host& host, const Frame& frame) {
  for (const auto& [index, value] : frame.params) host.setParamValue(index, value);
  host.setTime(frame.time, 1, 24);
  host.setDownsample(frame.downsampleX, frame.downsampleY);
  const Image& layer = frame.original ? *frame.original : frame.input;
  const PF_LRect inputExtent = ExtentOf(frame.input);
  host.setInputLayer({inputExtent, inputExtent, frame.refWidth.value_or(FullSize(layer.width(), frame.downsampleX)),
                      frame.refHeight.value_or(FullSize(layer.height(), frame.downsampleY))});
  host.setInputImage(frame.input);
  host.setOriginal(frame.original);

  PreRenderSetup setup;
  setup.request.rect = frame.requestRect.value_or(frame.original ? Union(inputExtent, ExtentOf(*frame.original))
                                                                 : inputExtent);
  setup.bitdepth = static_cast<A_short>(frame.input.depth());
  const PreRenderResult preRender = host.smartPreRender(setup);

  FrameOutcome outcome;
  outcome.preRenderErr = preRender.err;
  outcome.preRender = preRender.output;
  if (!preRender.renderMayFollow) return outcome;

  RenderSetup render;
  render.depth = frame.input.depth();
  render.bitdepth = setup.bitdepth;
  render.outputRect = preRender.output.result_rect;
  RenderResult rendered = host.smartRender(render);
  outcome.renderErr = rendered.err;
  outcome.output = std::move(rendered.output);
  return outcome;
}

}  // namespace simhost
