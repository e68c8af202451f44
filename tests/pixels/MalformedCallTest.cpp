#include <gtest/gtest.h>

#include <cctype>
#include <functional>

#include "NamedCases.h"
#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::HostCallError;
using simhost::WorldStore;

namespace {

// Worlds every malformed call can pick from; the destination must come out untouched.
struct Worlds {
  WorldStore store;
  PF_EffectWorld* src8 = store.createFrom(Patterned(Depth::U8, 4, 4, 1));
  PF_EffectWorld* src16 = store.createFrom(Patterned(Depth::U16, 4, 4, 2));
  PF_EffectWorld* dst = store.createFrom(Patterned(Depth::U8, 4, 4, 3));
  PF_EffectWorld noPixels{};
  PF_EffectWorld foreign = *dst;
  PF_EffectWorld wrongSize = *dst;
  PF_Pixel colour{255, 1, 2, 3};
  PF_CompositeMode mode = CompositeMode(PF_Xfer_IN_FRONT);
  PF_LRect whole{0, 0, 4, 4};
  PF_LRect smaller{0, 0, 3, 4};
  std::vector<std::byte> foreignPixels = std::vector<std::byte>(256);
  PF_MaskWorld mask{};

  Worlds() {
    foreign.data = foreignPixels.data();
    wrongSize.width = 5;
    mask.mask = *src8;
  }

  PF_Err transfer(const PF_EffectWorld* from, PF_EffectWorld* to, PF_ModeFlags flags = PF_MF_Alpha_STRAIGHT,
                  PF_Quality quality = PF_Quality_HI, PF_Field field = PF_Field_FRAME,
                  const PF_MaskWorld* maskWorld = nullptr) {
    return simhost::TransferRect(store, quality, flags, field, nullptr, from, &mode, maskWorld, 0, 0, to);
  }
};

struct MalformedCase {
  const char* name;
  std::function<void(Worlds&)> call;
  const char* expected;
};

const std::vector<MalformedCase> CASES{
    {"fill of a null world", [](Worlds& w) { simhost::FillWorld(w.store, &w.colour, nullptr, nullptr); },
     "PF_FILL: destination world is null"},
    {"fill with a null colour", [](Worlds& w) { simhost::FillWorld(w.store, nullptr, nullptr, w.dst); },
     "PF_FILL: colour is null"},
    {"fill of a world the host never made",
     [](Worlds& w) { simhost::FillWorld(w.store, &w.colour, nullptr, &w.foreign); },
     "PF_FILL: destination world: world's data pointer is not one this host allocated"},
    {"fill of a world claiming another width",
     [](Worlds& w) { simhost::FillWorld(w.store, &w.colour, nullptr, &w.wrongSize); }, "claims 5x4"},
    {"fill of a world without pixels", [](Worlds& w) { simhost::FillWorld(w.store, &w.colour, nullptr, &w.noPixels); },
     "no pixels"},
    {"copy from a null world", [](Worlds& w) { simhost::CopyWorld(w.store, nullptr, w.dst, nullptr, nullptr); },
     "PF_COPY: source world is null"},
    {"copy between depths", [](Worlds& w) { simhost::CopyWorld(w.store, w.src16, w.dst, nullptr, nullptr); },
     "PF_COPY: source is 16-bit but destination is 8-bit"},
    {"copy between rects of different sizes",
     [](Worlds& w) { simhost::CopyWorld(w.store, w.src8, w.dst, &w.whole, &w.smaller); },
     "source rect is 4x4 but destination rect is 3x4"},
    {"copy from an empty rect into a full one",
     [](Worlds& w) {
       const PF_LRect empty{2, 2, 2, 2};
       simhost::CopyWorld(w.store, w.src8, w.dst, &empty, &w.whole);
     },
     "source rect is 0x0"},
    {"transfer from a null world", [](Worlds& w) { w.transfer(nullptr, w.dst); },
     "transfer_rect: source world is null"},
    {"transfer into a null world", [](Worlds& w) { w.transfer(w.src8, nullptr); },
     "transfer_rect: destination world is null"},
    {"transfer between depths", [](Worlds& w) { w.transfer(w.src16, w.dst); },
     "transfer_rect: source is 16-bit but destination is 8-bit"},
    {"transfer with no composite mode",
     [](Worlds& w) {
       simhost::TransferRect(w.store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, nullptr, w.src8, nullptr,
                             nullptr, 0, 0, w.dst);
     },
     "composite mode is null"},
    {"transfer with dissolve",
     [](Worlds& w) {
       w.mode.xfer = PF_Xfer_DISSOLVE;
       w.transfer(w.src8, w.dst);
     },
     "transfer mode 3 is not supported"},
    {"transfer with a mode past the last",
     [](Worlds& w) {
       w.mode.xfer = PF_Xfer_HARD_MIX + 1;
       w.transfer(w.src8, w.dst);
     },
     "transfer mode 35 is not supported"},
    {"transfer with a negative mode",
     [](Worlds& w) {
       w.mode.xfer = -1;
       w.transfer(w.src8, w.dst);
     },
     "transfer mode -1 is not supported"},
    {"transfer with a mask world",
     [](Worlds& w) { w.transfer(w.src8, w.dst, PF_MF_Alpha_STRAIGHT, PF_Quality_HI, PF_Field_FRAME, &w.mask); },
     "mask worlds are not supported"},
    {"transfer of premultiplied pixels", [](Worlds& w) { w.transfer(w.src8, w.dst, PF_MF_Alpha_PREMUL); },
     "only straight alpha"},
    {"transfer at an unknown quality", [](Worlds& w) { w.transfer(w.src8, w.dst, PF_MF_Alpha_STRAIGHT, 7); },
     "quality 7 is unknown"},
    {"transfer of one field", [](Worlds& w) { w.transfer(w.src8, w.dst, PF_MF_Alpha_STRAIGHT, PF_Quality_HI, 1); },
     "only whole frames"},
    {"transfer from a world without pixels", [](Worlds& w) { w.transfer(&w.noPixels, w.dst); },
     "transfer_rect: source world: world has no pixels"},
    {"transfer from a released world",
     [](Worlds& w) {
       const PF_EffectWorld stale = *w.src8;
       w.store.release(w.src8);
       w.transfer(&stale, w.dst);
     },
     "not one this host allocated"},
};

using pelund::test::PrintTo;

class MalformedCall : public ::testing::TestWithParam<MalformedCase> {};

TEST_P(MalformedCall, IsRefusedWithAClearMessageAndChangesNothing) {
  Worlds w;
  const Image before = w.store.toImage(*w.dst);
  try {
    GetParam().call(w);
    ADD_FAILURE() << "no HostCallError";
  } catch (const HostCallError& e) {
    EXPECT_NE(std::string(e.what()).find(GetParam().expected), std::string::npos) << e.what();
  }
  EXPECT_EQ(w.store.toImage(*w.dst), before);
  EXPECT_NO_THROW(w.store.checkGuards());
}

INSTANTIATE_TEST_SUITE_P(Calls, MalformedCall, ::testing::ValuesIn(CASES), [](const auto& info) {
  std::string name = info.param.name;
  for (char& c : name) {
    if (std::isalnum(static_cast<unsigned char>(c)) == 0) c = '_';
  }
  return name;
});

}  // namespace
