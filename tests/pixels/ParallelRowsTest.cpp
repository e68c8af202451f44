#include <gtest/gtest.h>

#include <algorithm>
#include <thread>

#include "NamedCases.h"
#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::WorldStore;

namespace {

// Rows enough for four threads. Calls on the world itself check that every thread reads it as
// it was before the call.
constexpr int WIDTH = 1024, HEIGHT = 512;

using Op = void (*)(WorldStore&, PF_EffectWorld* world, const PF_EffectWorld* other);

struct NamedOp {
  const char* name;
  Op op;
};

const NamedOp OPS[] = {
    {"fill",
     [](WorldStore& store, PF_EffectWorld* world, const PF_EffectWorld*) {
       const PF_Pixel colour{200, 10, 120, 250};
       const PF_LRect rect{5, 3, WIDTH - 7, HEIGHT - 2};
       simhost::FillWorld(store, &colour, &rect, world);
     }},
    {"copy onto itself",
     [](WorldStore& store, PF_EffectWorld* world, const PF_EffectWorld*) {
       const PF_LRect from{0, 0, WIDTH - 4, HEIGHT - 9};
       const PF_LRect to{4, 9, WIDTH, HEIGHT};
       simhost::CopyWorld(store, world, world, &from, &to);
     }},
    {"transfer onto itself",
     [](WorldStore& store, PF_EffectWorld* world, const PF_EffectWorld*) {
       const PF_LRect from{10, 20, WIDTH, HEIGHT};
       const PF_CompositeMode mode = CompositeMode(PF_Xfer_HUE, 0.6);
       simhost::TransferRect(store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, &from, world, &mode, nullptr,
                             0, 0, world);
     }},
    {"transfer",
     [](WorldStore& store, PF_EffectWorld* world, const PF_EffectWorld* other) {
       TransferWhole(store, other, CompositeMode(PF_Xfer_SOFT_LIGHT, 0.8, true), world, -3, 2);
     }},
};

using OpAndDepth = std::tuple<NamedOp, Depth>;

using pelund::test::PrintTo;

class RowWorkers : public ::testing::TestWithParam<OpAndDepth> {
 protected:
  Image run(int workers) {
    const auto& [op, depth] = GetParam();
    WorldStore store;
    store.setRowWorkers(workers);
    PF_EffectWorld* world = store.createFrom(Patterned(depth, WIDTH, HEIGHT, 1));
    op.op(store, world, store.createFrom(Patterned(depth, WIDTH, HEIGHT, 2)));
    store.checkGuards();
    return store.toImage(*world);
  }
};

TEST_P(RowWorkers, SplitRowsGiveTheSingleThreadedResult) {
  const Image single = run(1);
  ASSERT_NE(single, Patterned(std::get<1>(GetParam()), WIDTH, HEIGHT, 1)) << "the call changed nothing to compare";
  EXPECT_EQ(run(4), single);
  EXPECT_EQ(run(0), single);
}

// Two stores on two threads at once, each with its own worker count, share the pool.
TEST_P(RowWorkers, ConcurrentCallsFromTwoStoresGiveTheSingleThreadedResult) {
  const Image single = run(1);
  Image first = single, second = single;
  {
    std::jthread a([&] {
      for (int i = 0; i < 8; ++i) first = run(3);
    });
    std::jthread b([&] {
      for (int i = 0; i < 8; ++i) second = run(0);
    });
  }
  EXPECT_EQ(first, single);
  EXPECT_EQ(second, single);
}

INSTANTIATE_TEST_SUITE_P(Ops, RowWorkers, ::testing::Combine(::testing::ValuesIn(OPS), ::testing::ValuesIn(ALL_DEPTHS)),
                         [](const auto& info) {
                           std::string name =
                               std::string(std::get<0>(info.param).name) + "_" + DepthName(std::get<1>(info.param));
                           std::replace(name.begin(), name.end(), ' ', '_');
                           return name;
                         });

}  // namespace
