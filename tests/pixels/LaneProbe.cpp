// Compiled once per instruction set, as the kernel objects are. Plain pointers and no
// standard-library helpers, so that nothing inline is compiled differently in two of them.
#include "LaneProbe.h"

#include <cstring>

#include "PixelLanes.h"

namespace {

using pixeltest::LaneOp;
using simhost::lanes::Floats;

template <int N>
[[gnu::always_inline]] inline Floats<N> Apply(LaneOp op, Floats<N> a, Floats<N> b) {
  namespace lanes = simhost::lanes;
  switch (op) {
    case LaneOp::MIN:
      return lanes::Min<N>(a, b);
    case LaneOp::MAX:
      return lanes::Max<N>(a, b);
    case LaneOp::UNIT:
      return lanes::Unit<N>(a);
    case LaneOp::FINITE:
      return lanes::Finite<N>(a);
    case LaneOp::SQRT:
      return lanes::Sqrt<N>(a);
    case LaneOp::LEVEL_OVER_255:
      return lanes::LevelOver255<N>(a);
  }
  return a;
}

// Whole vectors, the last one padded with zeros.
template <int N>
[[gnu::flatten]] void ApplyAll(LaneOp op, const float* a, const float* b, float* out, std::size_t count) {
  constexpr std::size_t LANES = N;
  for (std::size_t i = 0; i < count; i += LANES) {
    const std::size_t bytes = (count - i < LANES ? count - i : LANES) * sizeof(float);
    Floats<N> va{}, vb{};
    std::memcpy(&va, a + i, bytes);
    std::memcpy(&vb, b + i, bytes);
    const Floats<N> result = Apply<N>(op, va, vb);
    std::memcpy(out + i, &result, bytes);
  }
}

template <int N, simhost::compositing::Loaded IN>
[[gnu::flatten]] void SetSatAll(const float* rgbs, float* rgb, std::size_t count) {
  constexpr std::size_t LANES = N;
  for (std::size_t i = 0; i < count; i += LANES) {
    simhost::compositing::Rgb<N> c{};
    Floats<N> s{};
    for (std::size_t k = 0; k < LANES && i + k < count; ++k) {
      const float* in = rgbs + 4 * (i + k);
      c.r[k] = in[0];
      c.g[k] = in[1];
      c.b[k] = in[2];
      s[k] = in[3];
    }
    const simhost::compositing::Rgb<N> out = simhost::compositing::SetSat<N, IN>(c, s);
    for (std::size_t k = 0; k < LANES && i + k < count; ++k) {
      float* o = rgb + 3 * (i + k);
      o[0] = out.r[k];
      o[1] = out.g[k];
      o[2] = out.b[k];
    }
  }
}

// Whole vectors of pixels, the last one padded with transparent black.
template <int N>
[[gnu::flatten]] void LoadPixelsAll(const PF_Pixel* pixels, float* rgba, std::size_t count) {
  constexpr std::size_t LANES = N;
  for (std::size_t i = 0; i < count; i += LANES) {
    PF_Pixel in[LANES] = {};
    std::memcpy(in, pixels + i, (count - i < LANES ? count - i : LANES) * sizeof(PF_Pixel));
    const simhost::compositing::Px<N> v = simhost::lanes::PixelLanes<PF_Pixel>::load<N>(in);
    for (std::size_t k = 0; k < LANES && i + k < count; ++k) {
      float* out = rgba + 4 * (i + k);
      out[0] = v.r[k];
      out[1] = v.g[k];
      out[2] = v.b[k];
      out[3] = v.a[k];
    }
  }
}

template <int N>
[[gnu::flatten]] void StorePixelsAll(const float* rgba, PF_Pixel* pixels, bool keepAlpha, std::size_t count) {
  constexpr std::size_t LANES = N;
  for (std::size_t i = 0; i < count; i += LANES) {
    const std::size_t bytes = (count - i < LANES ? count - i : LANES) * sizeof(PF_Pixel);
    simhost::compositing::Px<N> v{};
    for (std::size_t k = 0; k < LANES && i + k < count; ++k) {
      const float* in = rgba + 4 * (i + k);
      v.r[k] = in[0];
      v.g[k] = in[1];
      v.b[k] = in[2];
      v.a[k] = in[3];
    }
    PF_Pixel out[LANES] = {};
    std::memcpy(out, pixels + i, bytes);
    simhost::lanes::PixelLanes<PF_Pixel>::store<N>(out, v, keepAlpha);
    std::memcpy(pixels + i, out, bytes);
  }
}

template <int N>
pixeltest::LaneProbe Probe() {
  return {ApplyAll<N>, SetSatAll<N, simhost::compositing::Loaded{}>,
          SetSatAll<N, simhost::lanes::PixelLanes<PF_Pixel16>::LOADED>, LoadPixelsAll<N>, StorePixelsAll<N>};
}

}  // namespace

#if defined(__AVX512F__)
pixeltest::LaneProbe pixeltest::ProbeAvx512() { return Probe<16>(); }
#elif defined(__AVX2__) && defined(__FMA__)
pixeltest::LaneProbe pixeltest::ProbeAvx2() { return Probe<8>(); }
#else
pixeltest::LaneProbe pixeltest::ProbeSse2() { return Probe<4>(); }
#endif
