// A host with no plug-in: each test plays the plug-in inside runInCommand.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "Host.h"

namespace simhost {

inline PF_Err NoPlugin(PF_Cmd, PF_InData*, PF_OutData*, PF_ParamDef*[], PF_LayerDef*, void*) { return PF_Err_NONE; }

class HostFixture : public ::testing::Test {
 protected:
  // Runs body with the handle suite acquired, releasing it afterwards.
  void withHandleSuite(const std::function<void(const PF_HandleSuite2&)>& body) {
    host_.runInCommand([&](PF_InData& in, PF_OutData&) {
      const void* suite = nullptr;
      ASSERT_EQ(in.pica_basicP->AcquireSuite(kPFHandleSuite, kPFHandleSuiteVersion2, &suite), 0);
      body(*static_cast<const PF_HandleSuite2*>(suite));
      in.pica_basicP->ReleaseSuite(kPFHandleSuite, kPFHandleSuiteVersion2);
    });
  }

  // Exactly one host error, containing fragment; it is taken off the list.
  void expectOneHostError(const std::string& fragment) {
    const std::vector<std::string> errors = host_.takeHostErrors();
    ASSERT_EQ(errors.size(), 1u) << host_.report();
    EXPECT_NE(errors[0].find(fragment), std::string::npos) << errors[0];
  }

  Host host_{NoPlugin};
};

}  // namespace simhost
