// A GoogleTest fixture with a simulated host on the built plug-in. TearDown finishes the host
// (releasing pre-render data, sending global setdown if needed) and fails the test on any
// host error or leak; a test that expects host errors takes them with host.takeHostErrors().
#pragma once

#include <gtest/gtest.h>

#include "Host.h"

namespace simhost {

class StrictHostTest : public ::testing::Test {
 protected:
  // Global setup, then parameter setup, both required to succeed.
  void SetUpEffect() {
    ASSERT_EQ(host.globalSetup().err, PF_Err_NONE) << host.report();
    ASSERT_EQ(host.paramsSetup().err, PF_Err_NONE) << host.report();
  }

  void TearDown() override {
    host.finish();
    EXPECT_TRUE(host.hostErrors().empty()) << host.report();
    EXPECT_TRUE(host.leaks().empty()) << host.report();
  }

  Host host{PELUND_PLUGIN_PATH};
};

}  // namespace simhost
