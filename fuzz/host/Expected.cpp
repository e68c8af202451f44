#include "Expected.h"

#include <algorithm>
#include <array>
#include <cstdint>

#include "PelundPlugin.h"

namespace pelund_fuzz {
namespace {

// The host's transfer mode of each menu item from 1 to 41; a divider blends as the item below it.
constexpr std::array<PF_TransferMode, 41> MODE_OF_ITEM{PF_Xfer_COPY,
                                                       PF_Xfer_BEHIND,
                                                       PF_Xfer_IN_FRONT,
                                                       PF_Xfer_DARKEN,
                                                       PF_Xfer_DARKEN,
                                                       PF_Xfer_MULTIPLY,
                                                       PF_Xfer_LINEAR_BURN,
                                                       PF_Xfer_COLOR_BURN2,
                                                       PF_Xfer_COLOR_BURN,
                                                       PF_Xfer_ADD,
                                                       PF_Xfer_ADD,
                                                       PF_Xfer_LIGHTEN,
                                                       PF_Xfer_SCREEN,
                                                       PF_Xfer_LINEAR_DODGE,
                                                       PF_Xfer_COLOR_DODGE2,
                                                       PF_Xfer_COLOR_DODGE,
                                                       PF_Xfer_OVERLAY,
                                                       PF_Xfer_OVERLAY,
                                                       PF_Xfer_SOFT_LIGHT,
                                                       PF_Xfer_HARD_LIGHT,
                                                       PF_Xfer_LINEAR_LIGHT,
                                                       PF_Xfer_VIVID_LIGHT,
                                                       PF_Xfer_PIN_LIGHT,
                                                       PF_Xfer_HARD_MIX,
                                                       PF_Xfer_DIFFERENCE2,
                                                       PF_Xfer_DIFFERENCE2,
                                                       PF_Xfer_DIFFERENCE,
                                                       PF_Xfer_EXCLUSION,
                                                       PF_Xfer_HUE,
                                                       PF_Xfer_HUE,
                                                       PF_Xfer_SATURATION,
                                                       PF_Xfer_COLOR,
                                                       PF_Xfer_LUMINOSITY,
                                                       PF_Xfer_MULTIPLY_ALPHA,
                                                       PF_Xfer_MULTIPLY_ALPHA,
                                                       PF_Xfer_MULTIPLY_ALPHA_LUMA,
                                                       PF_Xfer_MULTIPLY_NOT_ALPHA,
                                                       PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA,
                                                       PF_Xfer_ALPHA_ADD,
                                                       PF_Xfer_ALPHA_ADD,
                                                       PF_Xfer_ADDITIVE_PREMUL};

// Items above the last colour mode, Luminosity, are the matte and alpha group.
constexpr A_long LUMINOSITY_ITEM = 33;

PF_TransferMode TransferModeOf(A_long item) {
  if (item < 1 || item > static_cast<A_long>(MODE_OF_ITEM.size())) return PF_Xfer_COPY;
  return MODE_OF_ITEM.at(static_cast<std::size_t>(item - 1));
}

// value + 0.5, truncated, within 0 and most; no number (NaN) is 0.
unsigned RoundedWithin(double value, unsigned most) {
  const double rounded = value + 0.5;
  if (!(rounded > 0.0)) return 0;
  if (rounded >= static_cast<double>(most)) return most;
  return static_cast<unsigned>(rounded);
}

bool Empty(const PF_LRect& r) { return r.left >= r.right || r.top >= r.bottom; }

PF_LRect Union(const PF_LRect& into, const PF_LRect& from) {
  if (Empty(into)) return from;
  if (Empty(from)) return into;
  return {std::min(into.left, from.left), std::min(into.top, from.top), std::max(into.right, from.right),
          std::max(into.bottom, from.bottom)};
}

// The layer's side at the downsampling, rounded, within 32 bits; no denominator is full size.
A_long DownsampledSide(A_long side, const PF_RationalScale& scale) {
  const double factor = scale.den == 0 ? 1.0 : static_cast<double>(scale.num) / static_cast<double>(scale.den);
  const double value = static_cast<double>(side) * factor + 0.5;
  if (value >= 2147483647.0) return INT32_MAX;
  if (value <= -2147483648.0) return INT32_MIN;
  return static_cast<A_long>(value);
}

}  // namespace

bool RgbOnlyApplies(A_long item) { return item <= LUMINOSITY_ITEM; }

ExpectedRecord RecordOf(const Params& params) {
  return {static_cast<double>(params.opacity) / 65536.0 * 0.01, params.mode, params.placement, params.rgbOnly != 0};
}

PF_CompositeMode CompositeModeOf(double opacityFraction, A_long item, bool rgbOnly) {
  PF_CompositeMode mode{};
  mode.xfer = TransferModeOf(item);
  mode.rand_seed = 0;
  mode.opacity = static_cast<A_u_char>(RoundedWithin(255.0 * opacityFraction, 255));
  mode.rgb_only = rgbOnly && RgbOnlyApplies(item) ? 1 : 0;
  mode.opacitySu = static_cast<A_u_short>(RoundedWithin(32768.0 * opacityFraction, 65535));
  return mode;
}

ExpectedExtent ExtentOf(const PreRenderChoice& choice) {
  PF_LRect max = choice.layerMax;
  PF_RenderOutputFlags flags = choice.flags;
  if (!Empty(choice.layerResult)) {
    const A_long width = DownsampledSide(choice.refWidth, choice.downsampleX);
    const A_long height = DownsampledSide(choice.refHeight, choice.downsampleY);
    const PF_LRect widened{std::min(max.left, 0), std::min(max.top, 0), std::max(max.right, width),
                           std::max(max.bottom, height)};
    if (widened.left != max.left || widened.top != max.top || widened.right != max.right ||
        widened.bottom != max.bottom) {
      max = widened;
      flags |= PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS;
    }
  }
  return {Union(choice.outputResult, choice.layerResult), Union(choice.outputMax, max), flags};
}

std::optional<ExpectedDraw> DrawOf(const PF_EffectWorld& world, const PF_EffectWorld& output) {
  const std::int64_t left = std::int64_t{world.origin_x} - output.origin_x;
  const std::int64_t top = std::int64_t{world.origin_y} - output.origin_y;
  const std::int64_t right = left + world.width;
  const std::int64_t bottom = top + world.height;
  auto fits = [](std::int64_t v) { return v >= INT32_MIN && v <= INT32_MAX; };
  auto narrow = [](std::int64_t v) { return static_cast<A_long>(v); };
  if (fits(left) && fits(top) && fits(right) && fits(bottom)) {
    return ExpectedDraw{{0, 0, world.width, world.height}, {narrow(left), narrow(top), narrow(right), narrow(bottom)}};
  }
  const std::int64_t destLeft = std::max<std::int64_t>(left, 0);
  const std::int64_t destTop = std::max<std::int64_t>(top, 0);
  const std::int64_t destRight = std::min<std::int64_t>(right, output.width);
  const std::int64_t destBottom = std::min<std::int64_t>(bottom, output.height);
  if (destLeft >= destRight || destTop >= destBottom) return std::nullopt;
  return ExpectedDraw{
      {narrow(destLeft - left), narrow(destTop - top), narrow(destRight - left), narrow(destBottom - top)},
      {narrow(destLeft), narrow(destTop), narrow(destRight), narrow(destBottom)}};
}

const std::string& AboutText() {
  static const std::string text = std::string(PELUND_EFFECT_NAME) + ", v" + std::to_string(PELUND_MAJOR_VERSION) + "." +
                                  std::to_string(PELUND_MINOR_VERSION) + std::to_string(PELUND_BUG_VERSION) + "\r" +
                                  PELUND_NOTICE;
  return text;
}

A_long PackedVersion() {
  return static_cast<A_long>(PELUND_MAJOR_VERSION << 19 | PELUND_MINOR_VERSION << 15 | PELUND_BUG_VERSION << 11 |
                             PELUND_STAGE_VERSION << 9 | PELUND_BUILD_VERSION);
}

}  // namespace pelund_fuzz
