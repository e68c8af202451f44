#include "LinearLight.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "PixelTraits.h"
#include "SourceRows.h"

namespace simhost {

double SrgbToLinear(double encoded) {
  return encoded <= 0.04045 ? encoded / 12.92 : std::pow((encoded + 0.055) / 1.055, 2.4);
}

double LinearToSrgb(double linear) {
  return linear <= 0.0031308 ? linear * 12.92 : 1.055 * std::pow(linear, 1.0 / 2.4) - 0.055;
}

namespace {

// Looked up, as a power per channel would cost more than the blend.
struct SrgbTables {
  std::vector<float> decoded;  // by stored level, every value the channel type holds
  // The linear value from which each level k = 1..white is the nearest, as the integer kernels
  // round: counting those at or below a value encodes it, clamped to 0..white.
  std::vector<double> thresholds;
};

template <class Pixel>
const SrgbTables& TablesOf() {
  using Channel = typename PixelTraits<Pixel>::Channel;
  constexpr double WHITE = PixelTraits<Pixel>::WHITE;
  static const SrgbTables tables = [] {
    SrgbTables t;
    t.decoded.resize(std::size_t{1} << (8 * sizeof(Channel)));
    for (std::size_t level = 0; level < t.decoded.size(); ++level)
      t.decoded[level] = static_cast<float>(SrgbToLinear(static_cast<double>(level) / WHITE));
    for (int level = 1; level <= static_cast<int>(WHITE); ++level)
      t.thresholds.push_back(SrgbToLinear((level - 0.5) / WHITE));
    return t;
  }();
  return tables;
}

}  // namespace

template <class Pixel>
void BlendInLinearLight(const kernels::TransferJob<Pixel>& job, kernels::RowKernel<PF_PixelFloat> floatKernel,
                        std::int64_t first, std::int64_t end) {
  using Channel = typename PixelTraits<Pixel>::Channel;
  constexpr float WHITE = PixelTraits<Pixel>::WHITE;
  const SrgbTables& tables = TablesOf<Pixel>();
  const auto decode = [&](const Pixel& p) {
    return PF_PixelFloat{ChannelToFloat(p.alpha, WHITE), tables.decoded[p.red], tables.decoded[p.green],
                         tables.decoded[p.blue]};
  };
  const auto encode = [&](float linear) {
    return static_cast<Channel>(std::upper_bound(tables.thresholds.begin(), tables.thresholds.end(), linear) -
                                tables.thresholds.begin());
  };
  const auto width = static_cast<std::size_t>(job.width);
  std::vector<PF_PixelFloat> src(width), dst(width);
  const SourceRows srcRow(reinterpret_cast<const std::byte*>(src.data()), 0);
  const kernels::TransferJob<PF_PixelFloat> row{srcRow, dst.data(), 0, job.width, job.opacity, job.rgbOnly};
  for (std::int64_t y = first; y < end; ++y) {
    const Pixel* s = job.src.template row<Pixel>(y);
    Pixel* d = job.dst + y * job.dstStride;
    std::transform(s, s + width, src.begin(), decode);
    std::transform(d, d + width, dst.begin(), decode);
    floatKernel(row, 0, 1);
    for (std::size_t x = 0; x < width; ++x) {
      const PF_PixelFloat& out = dst[x];
      d[x] = {job.rgbOnly ? d[x].alpha : ChannelFromFloat<Channel>(out.alpha, WHITE), encode(out.red),
              encode(out.green), encode(out.blue)};
    }
  }
}

template void BlendInLinearLight<PF_Pixel>(const kernels::TransferJob<PF_Pixel>&, kernels::RowKernel<PF_PixelFloat>,
                                           std::int64_t, std::int64_t);
template void BlendInLinearLight<PF_Pixel16>(const kernels::TransferJob<PF_Pixel16>&, kernels::RowKernel<PF_PixelFloat>,
                                             std::int64_t, std::int64_t);

}  // namespace simhost
