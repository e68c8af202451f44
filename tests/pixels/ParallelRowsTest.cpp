#include <gtest/gtest.h>

#include "ParallelRows.h"
#include "PixelTestSupport.h"

using namespace pixeltest;
using simhost::WorldStore;

namespace {

// Four blocks of rows at four workers. Calls on the world itself check that every worker reads
// it as it was before the call.
constexpr int kWidth = 512, kHeight = 256;

using Op = void (*)(WorldStore&, PF_EffectWorld* world, const PF_EffectWorld* other);

struct NamedOp {
  const char* name;
  Op op;
};

const NamedOp kOps[] = {
    {"fill",
     [](WorldStore& store, PF_EffectWorld* world, const PF_EffectWorld*) {
       const PF_Pixel colour{200, 10, 120, 250};
       const PF_LRect rect{5, 3, kWidth - 7, kHeight - 2};
       simhost::FillWorld(store, &colour, &rect, world);
     }},
    {"copy onto itself",
     [](WorldStore& store, PF_EffectWorld* world, const PF_EffectWorld*) {
       const PF_LRect from{0, 0, kWidth - 4, kHeight - 9};
       const PF_LRect to{4, 9, kWidth, kHeight};
       simhost::CopyWorld(store, world, world, &from, &to);
     }},
    {"transfer onto itself",
     [](WorldStore& store, PF_EffectWorld* world, const PF_EffectWorld*) {
       const PF_LRect from{10, 20, kWidth, kHeight};
       const PF_CompositeMode mode = compositeMode(PF_Xfer_HUE, 0.6);
       simhost::TransferRect(store, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME, &from, world, &mode, nullptr,
                             0, 0, world);
     }},
    {"transfer",
     [](WorldStore& store, PF_EffectWorld* world, const PF_EffectWorld* other) {
       transferWhole(store, other, compositeMode(PF_Xfer_SOFT_LIGHT, 0.8, true), world, -3, 2);
     }},
};

class RowWorkers : public ::testing::TestWithParam<Depth> {
 protected:
  void TearDown() override { simhost::SetRowWorkers(0); }

  Image run(const NamedOp& op, int workers) {
    simhost::SetRowWorkers(workers);
    WorldStore store;
    PF_EffectWorld* world = store.createFrom(patterned(GetParam(), kWidth, kHeight, 1));
    op.op(store, world, store.createFrom(patterned(GetParam(), kWidth, kHeight, 2)));
    store.checkGuards();
    return store.toImage(*world);
  }
};

TEST_P(RowWorkers, SplitRowsGiveTheSingleThreadedResult) {
  for (const NamedOp& op : kOps) {
    SCOPED_TRACE(op.name);
    const Image single = run(op, 1);
    ASSERT_NE(single, patterned(GetParam(), kWidth, kHeight, 1)) << "the call changed nothing to compare";
    EXPECT_EQ(run(op, 4), single);
  }
}

INSTANTIATE_TEST_SUITE_P(AllDepths, RowWorkers, ::testing::ValuesIn(kAllDepths),
                         [](const auto& info) { return depthName(info.param); });

}  // namespace
