// What the host does with the data of a failed pre-render, under each setting.
#include <gtest/gtest.h>

#include <vector>

#include "Host.h"
#include "NamedCases.h"

namespace simhost {
namespace {

// What the fake plug-in below leaves in pre_render_data, and what its delete function got.
void* dataLeft = nullptr;
std::vector<void*> deleted;

void RecordDeletion(void* data) { deleted.push_back(data); }

int token = 0;

// Fails every pre-render with pre_render_data set to dataLeft and a delete function given.
PF_Err FailingPreRender(PF_Cmd cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void* extra) {
  if (cmd != PF_Cmd_SMART_PRE_RENDER) return PF_Err_NONE;
  auto* preRender = static_cast<PF_PreRenderExtra*>(extra);
  preRender->output->pre_render_data = dataLeft;
  preRender->output->delete_pre_render_data_func = RecordDeletion;
  return PF_Err_OUT_OF_MEMORY;
}

struct FailedPreRender {
  const char* name;
  void* dataLeft;
  bool hostDeletes;
  std::vector<void*> expectedDeletions;
};

using pelund::test::PrintTo;

class FailedPreRenderTest : public ::testing::TestWithParam<FailedPreRender> {
 protected:
  void SetUp() override {
    dataLeft = GetParam().dataLeft;
    deleted.clear();
  }
};

TEST_P(FailedPreRenderTest, DataGoesToTheDeleteFunctionOnlyWhenTheHostSaysSo) {
  const FailedPreRender& c = GetParam();
  Host host{FailingPreRender};
  host.setDeletesFailedPreRenderData(c.hostDeletes);
  const PreRenderResult result = host.smartPreRender();
  EXPECT_EQ(result.err, PF_Err_OUT_OF_MEMORY);
  EXPECT_FALSE(result.renderMayFollow);
  EXPECT_EQ(deleted, c.expectedDeletions);
  host.finish();
  EXPECT_EQ(deleted, c.expectedDeletions) << "released again later";
  EXPECT_TRUE(host.leaks().empty()) << host.report();
  EXPECT_TRUE(host.hostErrors().empty()) << host.report();
}

INSTANTIATE_TEST_SUITE_P(Settings, FailedPreRenderTest,
                         ::testing::Values(FailedPreRender{"HostDeletesData", &token, true, {&token}},
                                           FailedPreRender{"HostDeletesNullToo", nullptr, true, {nullptr}},
                                           FailedPreRender{"HostLeavesData", &token, false, {}},
                                           FailedPreRender{"HostLeavesNull", nullptr, false, {}}),
                         [](const ::testing::TestParamInfo<FailedPreRender>& info) { return info.param.name; });

}  // namespace
}  // namespace simhost
