// Small helpers shared by the pixel tests.
#pragma once

#include <cmath>
#include <cstdint>
#include <ostream>
#include <span>
#include <sstream>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "HostRecords.h"
#include "Image.h"
#include "ModeMenu.h"
#include "NamedCases.h"
#include "PixelOps.h"
#include "RowKernels.h"
#include "WorldStore.h"

namespace pixeltest {

using simhost::Depth;
using simhost::Image;
using simhost::Rgba;

inline const std::vector<Depth> ALL_DEPTHS{Depth::U8, Depth::U16, Depth::F32};

// A depth as Image.h prints it, without the hyphen that test names may not hold: "8bit".
inline std::string DepthName(Depth depth) {
  std::ostringstream printed;
  printed << depth;
  std::string name = printed.str();
  std::erase(name, '-');
  return name;
}

// An instruction set as test names may hold it: "AVX512".
inline std::string IsaName(simhost::kernels::Isa isa) {
  using simhost::kernels::Isa;
  return isa == Isa::SSE2 ? "SSE2" : isa == Isa::AVX2 ? "AVX2" : "AVX512";
}

struct NamedMode {
  PF_TransferMode xfer;
  std::string name;
};

using pelund::test::PrintTo;

// Every distinct transfer mode the effect's menu can yield, named by its item without spaces.
inline const std::vector<NamedMode> MENU_MODES = [] {
  std::vector<NamedMode> modes;
  for (const ModeMenuRow& row : MODE_MENU_ROWS) {
    if (row.transferMode == MODE_OF_NEXT_ITEM) continue;
    std::string name = row.text;
    std::erase(name, ' ');
    modes.push_back({row.transferMode, std::move(name)});
  }
  return modes;
}();

// The record's two forms of each opacity these tests use: the nearest 8-bit step of 255 and
// 16-bit step of 32768.
struct OpacityForms {
  double fraction;
  A_u_char opacity;
  A_u_short opacitySu;
};
inline constexpr OpacityForms OPACITY_FORMS[] = {
    {0.0, 0, 0},       {0.37, 94, 12124}, {0.5, 128, 16384}, {0.6, 153, 19661},
    {0.7, 179, 22938}, {0.8, 204, 26214}, {1.0, 255, 32768},
};

inline PF_CompositeMode CompositeMode(PF_TransferMode xfer, double opacity = 1.0, bool rgbOnly = false) {
  for (const OpacityForms& forms : OPACITY_FORMS) {
    if (forms.fraction == opacity) {
      PF_CompositeMode mode{};
      mode.xfer = xfer;
      mode.opacity = forms.opacity;
      mode.rgb_only = rgbOnly;
      mode.opacitySu = forms.opacitySu;
      return mode;
    }
  }
  throw std::invalid_argument("CompositeMode: opacity " + std::to_string(opacity) + " is not in OPACITY_FORMS");
}

inline PF_Err TransferWhole(simhost::WorldStore& store, const PF_EffectWorld* src, const PF_CompositeMode& mode,
                            PF_EffectWorld* dst, A_long x = 0, A_long y = 0) {
  return simhost::TransferRect(store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, src, &mode, nullptr,
                               x, y, dst);
}

// Blends one source pixel over one destination pixel at a depth.
inline Rgba BlendPixel(Depth depth, const PF_CompositeMode& mode, Rgba src, Rgba dst) {
  simhost::WorldStore store;
  Image s(depth, 1, 1);
  Image d(depth, 1, 1);
  s.set(0, 0, src);
  d.set(0, 0, dst);
  PF_EffectWorld* dstWorld = store.createFrom(d);
  TransferWhole(store, store.createFrom(s), mode, dstWorld);
  store.checkGuards();
  return store.toImage(*dstWorld).get(0, 0);
}

// Distinct, depth-exact values per pixel, alpha included.
inline Image Patterned(Depth depth, int width, int height, int seed) {
  Image image(depth, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      auto level = [&](int k) { return static_cast<float>((x * 37 + y * 91 + seed * 13 + k * 59) % 256) / 255.0f; };
      image.set(x, y, {level(1), level(2), level(3), level(4)});
    }
  }
  return image;
}

// A small linear congruential generator: the same numbers on every platform and library, as the
// digests of OutputDigestTest need.
class Lcg {
 public:
  explicit Lcg(std::uint32_t seed) : state_(seed) {}
  std::uint32_t next() {
    state_ = state_ * 1664525U + 1013904223U;
    return state_ >> 8;
  }

 private:
  std::uint32_t state_;
};

// Random pixels for holding kernels against each other: 8-bit any byte; 16-bit mostly within
// 0..32768, some above as a host may store; float channels noise over [-0.4, 1.6] or one of
// `special` a third of the time, and a quarter of alphas exactly 0 or 1.
inline Image RandomImage(Depth depth, int width, int height, std::uint32_t seed, std::span<const float> special) {
  Image image(depth, width, height);
  Lcg lcg(seed);
  auto channel = [&] {
    const std::uint32_t pick = lcg.next();
    if (pick % 3 == 0) return special[(pick / 3) % special.size()];
    return static_cast<float>(lcg.next() % 20001) / 10000.0f - 0.4f;
  };
  for (int y = 0; y < height; ++y) {
    if (depth == Depth::F32) {
      for (PF_PixelFloat& p : image.row<PF_PixelFloat>(y)) {
        p = {channel(), channel(), channel(), channel()};
        if (lcg.next() % 4 == 0) p.alpha = static_cast<float>(lcg.next() % 2);
      }
    } else if (depth == Depth::U16) {
      for (PF_Pixel16& p : image.row<PF_Pixel16>(y)) {
        auto level = [&] {
          return static_cast<A_u_short>(lcg.next() % 4 == 0 ? lcg.next() % 65536 : lcg.next() % 32769);
        };
        p = {level(), level(), level(), level()};
      }
    } else {
      for (std::byte& b : image.rowBytes(y)) b = static_cast<std::byte>(lcg.next());
    }
  }
  return image;
}

}  // namespace pixeltest
