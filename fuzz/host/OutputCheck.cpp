#include "OutputCheck.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <optional>
#include <span>

#include "ReferenceBlend.h"
#include "pixels/PixelOps.h"
#include "pixels/WorldStore.h"

namespace pelund_fuzz {
namespace {

using simhost::Image;

// Where a world's columns or rows land in the output's, clipped to it; empty when none do.
struct Span {
  int from = 0;  // in the output
  int to = 0;
  std::int64_t offset = 0;  // the world's first column or row in the output's coordinates
};

Span Landing(std::int64_t worldOrigin, int worldSize, std::int64_t outputOrigin, int outputSize) {
  const std::int64_t offset = worldOrigin - outputOrigin;
  const std::int64_t from = std::max<std::int64_t>(offset, 0);
  const std::int64_t to = std::min<std::int64_t>(offset + worldSize, outputSize);
  return to > from ? Span{static_cast<int>(from), static_cast<int>(to), offset} : Span{0, 0, offset};
}

std::vector<std::byte> PoisonPixel(simhost::Depth depth) {
  std::vector<std::byte> pixel(simhost::PixelBytes(depth), simhost::WorldStore::POISON_BYTE);
  if (depth == simhost::Depth::F32) {
    for (std::size_t i = 0; i < pixel.size(); i += 4) {
      std::memcpy(&pixel[i], &simhost::WorldStore::POISON_FLOAT_BITS, 4);
    }
  }
  return pixel;
}

void PasteBase(Image& expected, const Image& base) {
  const Span columns = Landing(base.originX(), base.width(), expected.originX(), expected.width());
  const Span rows = Landing(base.originY(), base.height(), expected.originY(), expected.height());
  if (columns.to == columns.from) return;
  const std::size_t bytes = simhost::PixelBytes(expected.depth());
  for (int y = rows.from; y < rows.to; ++y) {
    const std::span<const std::byte> from = base.rowBytes(static_cast<int>(y - rows.offset));
    std::copy_n(from.begin() + static_cast<std::ptrdiff_t>((columns.from - columns.offset) * bytes),
                static_cast<std::size_t>(columns.to - columns.from) * bytes,
                expected.rowBytes(y).begin() + static_cast<std::ptrdiff_t>(columns.from * bytes));
  }
}

// The host's blend of the part of the overlay that lands in the output.
Image Blend(const Image& under, const Image& overlay, const PF_CompositeMode& mode) {
  const Span columns = Landing(overlay.originX(), overlay.width(), under.originX(), under.width());
  const Span rows = Landing(overlay.originY(), overlay.height(), under.originY(), under.height());
  if (columns.to == columns.from || rows.to == rows.from) return under;
  simhost::WorldStore store;
  PF_EffectWorld* destination = store.createFrom(under);
  const PF_EffectWorld* source = store.createFrom(overlay);
  const PF_LRect sourceRect{
      static_cast<A_long>(columns.from - columns.offset), static_cast<A_long>(rows.from - rows.offset),
      static_cast<A_long>(columns.to - columns.offset), static_cast<A_long>(rows.to - rows.offset)};
  simhost::TransferRect(store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, &sourceRect, source, &mode, nullptr,
                        columns.from, rows.from, destination);
  return store.toImage(*destination);
}

// How far a float blend may stray from the double-precision statement, on the 0..1 scale.
constexpr double BLEND_TOLERANCE = 1e-5;

Channels ChannelsOf(const simhost::Rgba& c) { return {c.r, c.g, c.b, c.a}; }

// The opacity as the host reads the record at a depth.
double OpacityAt(simhost::Depth depth, const PF_CompositeMode& mode) {
  if (depth == simhost::Depth::U8) return static_cast<float>(mode.opacity) / 255.0f;
  return static_cast<float>(std::min<A_u_short>(mode.opacitySu, 32768)) / 32768.0f;
}

// Integer depths round the clamped result to the nearest step; float keeps it.
bool Agrees(simhost::Depth depth, double got, double want) {
  if (depth == simhost::Depth::F32) return std::abs(got - want) <= BLEND_TOLERANCE * (1.0 + std::abs(want));
  const double white = depth == simhost::Depth::U8 ? 255.0 : 32768.0;
  return std::abs(got * white - std::clamp(want, 0.0, 1.0) * white) <= 0.5 + BLEND_TOLERANCE * white;
}

// The blended pixels against the statement of each mode; RGB Only keeps the alpha under it exactly.
std::string CheckBlendedPixels(const Image& output, const Image& under, const Image& overlay,
                               const PF_CompositeMode& mode) {
  const Span columns = Landing(overlay.originX(), overlay.width(), under.originX(), under.width());
  const Span rows = Landing(overlay.originY(), overlay.height(), under.originY(), under.height());
  const double opacity = OpacityAt(output.depth(), mode);
  for (int y = rows.from; y < rows.to; ++y) {
    for (int x = columns.from; x < columns.to; ++x) {
      const simhost::Rgba d = under.get(x, y);
      const simhost::Rgba got = output.get(x, y);
      const std::optional<StatedPixel> stated = ReferenceBlend(
          mode.xfer, ChannelsOf(overlay.get(static_cast<int>(x - columns.offset), static_cast<int>(y - rows.offset))),
          ChannelsOf(d), opacity);
      const bool alphaKept = mode.rgb_only == 0 || got.a == d.a;
      const bool exact = stated && stated->exact;
      auto same = [&](double gotChannel, double wantChannel) {
        return exact ? gotChannel == wantChannel : Agrees(output.depth(), gotChannel, wantChannel);
      };
      const Channels* want = stated ? &stated->channels : nullptr;
      const bool agrees = !want || (same(got.r, want->r) && same(got.g, want->g) && same(got.b, want->b) &&
                                    (mode.rgb_only != 0 || same(got.a, want->a)));
      if (!alphaKept || !agrees) {
        const std::string wantText = want ? std::to_string(want->r) + ", " + std::to_string(want->g) + ", " +
                                                std::to_string(want->b) + ", " + std::to_string(want->a)
                                          : "its alpha kept";
        return "pixel at (" + std::to_string(x) + ", " + std::to_string(y) + ") of the output is (" +
               std::to_string(got.r) + ", " + std::to_string(got.g) + ", " + std::to_string(got.b) + ", " +
               std::to_string(got.a) + ") where transfer mode " + std::to_string(mode.xfer) + " gives (" + wantText +
               ")";
      }
    }
  }
  return {};
}

bool Lands(int x, int y, const Image& output, const Image* image) {
  if (image == nullptr) return false;
  const Span columns = Landing(image->originX(), image->width(), output.originX(), output.width());
  const Span rows = Landing(image->originY(), image->height(), output.originY(), output.height());
  return x >= columns.from && x < columns.to && y >= rows.from && y < rows.to;
}

}  // namespace

std::string CheckOutput(const Image& output, OutputStage stage, const Composite& composite) {
  const std::size_t bytes = simhost::PixelBytes(output.depth());
  Image expected(output.depth(), output.width(), output.height(), output.originX(), output.originY());
  if (stage == OutputStage::UNTOUCHED) {
    const std::vector<std::byte> poison = PoisonPixel(output.depth());
    for (int y = 0; y < expected.height(); ++y) {
      const std::span<std::byte> row = expected.rowBytes(y);
      for (std::size_t at = 0; at < row.size(); at += bytes) std::ranges::copy(poison, row.subspan(at, bytes).begin());
    }
  }
  if (stage >= OutputStage::BASE_COPIED) PasteBase(expected, *composite.base);
  std::optional<Image> under;
  if (stage == OutputStage::COMPOSITED) {
    under = expected;
    expected = Blend(expected, *composite.overlay, composite.mode);
  }

  for (int y = 0; y < output.height(); ++y) {
    const std::span<const std::byte> got = output.rowBytes(y);
    const std::span<const std::byte> want = expected.rowBytes(y);
    const auto [at, _] = std::mismatch(got.begin(), got.end(), want.begin(), want.end());
    if (at == got.end()) continue;
    const int x = static_cast<int>(static_cast<std::size_t>(at - got.begin()) / bytes);
    const char* where = stage == OutputStage::UNTOUCHED ? "written by a render that must not touch the output"
                        : stage == OutputStage::COMPOSITED && Lands(x, y, output, composite.overlay)
                            ? "differs from the blend of the overlay"
                        : stage >= OutputStage::BASE_COPIED && Lands(x, y, output, composite.base)
                            ? "differs from the copied base"
                            : "lies outside the composite but is not transparent black";
    return "pixel at (" + std::to_string(x) + ", " + std::to_string(y) + ") of the output " + where;
  }
  // The host's blend itself, against a statement made without its kernels.
  return under ? CheckBlendedPixels(output, *under, *composite.overlay, composite.mode) : std::string();
}

}  // namespace pelund_fuzz
