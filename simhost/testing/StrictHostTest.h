// A GoogleTest fixture with a simulated host on the built plug-in. TearDown finishes the host
// (releasing pre-render data, sending global setdown if needed) and fails the test on any
// host error or leak; a test that expects host errors takes them with host.takeHostErrors().
#pragma once

#include <gtest/gtest.h>

#include "Host.h"
#include "PelundPlugin.h"

namespace simhost {

class StrictHostTest : public ::testing::Test {
 protected:
  // Global setup, then parameter setup, both required to succeed.
  void setUpEffect() {
    ASSERT_EQ(host_.globalSetup().err, PF_Err_NONE) << host_.report();
    ASSERT_EQ(host_.paramsSetup().err, PF_Err_NONE) << host_.report();
  }

  void TearDown() override {
    host_.finish();
    EXPECT_TRUE(host_.hostErrors().empty()) << host_.report();
    EXPECT_TRUE(host_.leaks().empty()) << host_.report();
  }

  Host host_{PELUND_PLUGIN_PATH, PELUND_ENTRY_POINT_NAME};
};

}  // namespace simhost
