// Every mode at every depth against digests of the output the first, scalar kernels gave, so
// that faster kernels are seen to give the same bytes.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>

#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::WorldStore;

namespace {

// Thresholds of the formulas, both ends of the range and values beyond it: the values the
// digests were taken over.
constexpr std::array SPECIAL{0.0f, 1.0f, 0.5f, 0.25f, 0.75f, -0.25f, 1.5f, 2.0f, 1e-3f, 0.999f};

// An odd width, so that pixels beyond any whole number of vector lanes are covered.
Image Fixture(Depth depth, std::uint32_t seed) { return RandomImage(depth, 37, 11, seed, SPECIAL); }

std::uint64_t Fnv1a(std::uint64_t hash, std::span<const std::byte> bytes) {
  for (const std::byte b : bytes) hash = (hash ^ static_cast<std::uint8_t>(b)) * 0x100000001b3ull;
  return hash;
}

std::uint64_t DigestOfOutput(PF_TransferMode xfer, Depth depth) {
  std::uint64_t hash = 0xcbf29ce484222325ull;
  for (const double opacity : {1.0, 0.37}) {
    for (const bool rgbOnly : {false, true}) {
      WorldStore store;
      PF_EffectWorld* dst = store.createFrom(Fixture(depth, 2));
      EXPECT_EQ(TransferWhole(store, store.createFrom(Fixture(depth, 1)), CompositeMode(xfer, opacity, rgbOnly), dst),
                PF_Err_NONE);
      const Image out = store.toImage(*dst);
      for (int y = 0; y < out.height(); ++y) hash = Fnv1a(hash, out.rowBytes(y));
    }
  }
  return hash;
}

// Mode number and depth to the digest of its four outputs.
const std::map<std::pair<PF_TransferMode, Depth>, std::uint64_t> DIGESTS{
    {{0, Depth::U8}, 0x04d69dac757f79a1ull},   {{0, Depth::U16}, 0x0c9353bdc3d86323ull},
    {{0, Depth::F32}, 0x1cf8e0ae5da2bf48ull},  {{1, Depth::U8}, 0x5bc27d82078fc7b7ull},
    {{1, Depth::U16}, 0xafac0a4f284fcc58ull},  {{1, Depth::F32}, 0x367cf6c7655ef78dull},
    {{2, Depth::U8}, 0x310b124384d6d7ffull},   {{2, Depth::U16}, 0xb5a56eaef67b7204ull},
    {{2, Depth::F32}, 0x8f7636f23f8c3e96ull},  {{4, Depth::U8}, 0x3034cb46f75eba43ull},
    {{4, Depth::U16}, 0x7b8e2ba51d727a98ull},  {{4, Depth::F32}, 0x846c91586ad3dbc6ull},
    {{5, Depth::U8}, 0xc0caa8e7d6aef2abull},   {{5, Depth::U16}, 0x1d31fe2d4f26d0c8ull},
    {{5, Depth::F32}, 0xc1a0e5f1361cd432ull},  {{6, Depth::U8}, 0xa4475c7c386fac83ull},
    {{6, Depth::U16}, 0x2038348d4327bf2cull},  {{6, Depth::F32}, 0x4c6a7b603a11a40eull},
    {{7, Depth::U8}, 0x7d06529b81c88b57ull},   {{7, Depth::U16}, 0x172142c5b746dbe4ull},
    {{7, Depth::F32}, 0xa3dbae9a8e2bf8ceull},  {{8, Depth::U8}, 0x8e427039c107d3bfull},
    {{8, Depth::U16}, 0x860ca18ec34300ecull},  {{8, Depth::F32}, 0x9a9b6d7ceb0500f2ull},
    {{9, Depth::U8}, 0x1f50c7b4629f9713ull},   {{9, Depth::U16}, 0x10b32672943b0498ull},
    {{9, Depth::F32}, 0x36a90f56bf0f0fdeull},  {{10, Depth::U8}, 0xe88802d1b2f56e43ull},
    {{10, Depth::U16}, 0x27e468791f3496d8ull}, {{10, Depth::F32}, 0x381f7dea95c28ab2ull},
    {{11, Depth::U8}, 0xea50a9584947804bull},  {{11, Depth::U16}, 0x72cf67d6578350e0ull},
    {{11, Depth::F32}, 0x4bce431c4866f70aull}, {{12, Depth::U8}, 0x78325803bcf6f883ull},
    {{12, Depth::U16}, 0x6587a5375f5cc298ull}, {{12, Depth::F32}, 0x84e3d0974e47bd42ull},
    {{13, Depth::U8}, 0x376113e36d7a985full},  {{13, Depth::U16}, 0x963cc3555c78e014ull},
    {{13, Depth::F32}, 0x35418e342097127eull}, {{14, Depth::U8}, 0x778763449c0bc2c7ull},
    {{14, Depth::U16}, 0x59d31d13faa58d94ull}, {{14, Depth::F32}, 0x3cb8bc098e8d88c6ull},
    {{15, Depth::U8}, 0xeab7f09cba1d8b2bull},  {{15, Depth::U16}, 0xf5a2caf9fa1e6a28ull},
    {{15, Depth::F32}, 0x110c8e583eb4c1eaull}, {{16, Depth::U8}, 0xa585421b29c9fef7ull},
    {{16, Depth::U16}, 0x6d51005738ae7eb4ull}, {{16, Depth::F32}, 0xfbec80396ecf274aull},
    {{17, Depth::U8}, 0xf09d862cf4fd1373ull},  {{17, Depth::U16}, 0x15c2a842ee312906ull},
    {{17, Depth::F32}, 0x6297262ee389bbdbull}, {{18, Depth::U8}, 0xc8bbae7fea764229ull},
    {{18, Depth::U16}, 0x42e06823e6596a12ull}, {{18, Depth::F32}, 0x53ab0a1dc9a36189ull},
    {{19, Depth::U8}, 0x26c353318fcd9788ull},  {{19, Depth::U16}, 0x2544b1e29203d727ull},
    {{19, Depth::F32}, 0xcf2737a73d149735ull}, {{20, Depth::U8}, 0xabbe625fee8bdf95ull},
    {{20, Depth::U16}, 0xb5dc4113ce87dad0ull}, {{20, Depth::F32}, 0x8a50d42157065ae3ull},
    {{21, Depth::U8}, 0x3034cb46f75eba43ull},  {{21, Depth::U16}, 0x7b8e2ba51d727a98ull},
    {{21, Depth::F32}, 0xd2e45bb075c587caull}, {{22, Depth::U8}, 0x1d8f18a988636501ull},
    {{22, Depth::U16}, 0xf2235205df8df556ull}, {{22, Depth::F32}, 0x605dfb2483c9993bull},
    {{23, Depth::U8}, 0xed47afab1a89a213ull},  {{23, Depth::U16}, 0x91bf17d37f607aa8ull},
    {{23, Depth::F32}, 0x86e343ea9f045802ull}, {{24, Depth::U8}, 0x0ff852787f92cc87ull},
    {{24, Depth::U16}, 0x2b7628456e5a5ebcull}, {{24, Depth::F32}, 0xbdd67ce2d688757eull},
    {{25, Depth::U8}, 0xb31e1fa5c9b89abfull},  {{25, Depth::U16}, 0x4b5f63ac3f44f218ull},
    {{25, Depth::F32}, 0xbb5f46c5c1f776a2ull}, {{26, Depth::U8}, 0xc22f5785de643617ull},
    {{26, Depth::U16}, 0x5c6ccd56171ad77cull}, {{26, Depth::F32}, 0xda470a7a1ff856ceull},
    {{27, Depth::U8}, 0xa7a4beb57107457bull},  {{27, Depth::U16}, 0x55f68e4c895fca64ull},
    {{27, Depth::F32}, 0xcb07f5a440c6490aull}, {{28, Depth::U8}, 0xbf529d4a7b53acb7ull},
    {{28, Depth::U16}, 0xd4b0e62075032508ull}, {{28, Depth::F32}, 0x8ab30912aef65dd2ull},
    {{29, Depth::U8}, 0xe247e33b21605e53ull},  {{29, Depth::U16}, 0xbbdb1e31c26f0cccull},
    {{29, Depth::F32}, 0x3fe2794111b60826ull}, {{30, Depth::U8}, 0xa7bb3f13780cbebbull},
    {{30, Depth::U16}, 0xeec9a1433c24a28cull}, {{30, Depth::F32}, 0xacf48cf34a901622ull},
    {{31, Depth::U8}, 0x570e4bac2e63b1fbull},  {{31, Depth::U16}, 0xa09de4651f235dd4ull},
    {{31, Depth::F32}, 0xc741eb411ae3216eull}, {{32, Depth::U8}, 0x2fb35ef6229f175bull},
    {{32, Depth::U16}, 0x27080dcf106a5f9cull}, {{32, Depth::F32}, 0x9f61357d66ee479aull},
    {{33, Depth::U8}, 0xffa6d575fe2dc01bull},  {{33, Depth::U16}, 0x923b6094dfddaf3cull},
    {{33, Depth::F32}, 0x98023b6d2d346da6ull}, {{34, Depth::U8}, 0x0f16cac084c5fcf3ull},
    {{34, Depth::U16}, 0xb2fbadd198629becull}, {{34, Depth::F32}, 0xab7f89cfc06223aaull},
};

using ModeAndDepth = std::tuple<NamedMode, Depth>;

class OutputDigest : public ::testing::TestWithParam<ModeAndDepth> {};

TEST_P(OutputDigest, MatchesTheFirstKernels) {
  const auto [mode, depth] = GetParam();
  const std::uint64_t actual = DigestOfOutput(mode.xfer, depth);
  const auto it = DIGESTS.find({mode.xfer, depth});
  ASSERT_NE(it, DIGESTS.end());
  EXPECT_EQ(actual, it->second) << std::hex << "digest 0x" << actual;
}

INSTANTIATE_TEST_SUITE_P(MenuModes, OutputDigest,
                         ::testing::Combine(::testing::ValuesIn(MENU_MODES), ::testing::ValuesIn(ALL_DEPTHS)),
                         [](const auto& info) {
                           return std::string(std::get<0>(info.param).name) + "_" + DepthName(std::get<1>(info.param));
                         });

}  // namespace
