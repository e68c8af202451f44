// Loading the plug-in file: its entry point found by the name the caller gives, and a refusal
// naming the file and what is missing otherwise.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <stdexcept>

#include "PelundPlugin.h"
#include "PluginLibrary.h"
#include "ThrowsMentioning.h"

namespace {

TEST(PluginLoading, FindsTheEntryPointByTheGivenName) {
  const simhost::PluginLibrary plugin(PELUND_PLUGIN_PATH, PELUND_ENTRY_POINT_NAME);
  EXPECT_NE(plugin.entryPoint(), nullptr);
}

TEST(PluginLoading, NamesTheFileAndTheEntryPointItLacks) {
  EXPECT_THAT([] { simhost::PluginLibrary(PELUND_PLUGIN_PATH, "NoSuchEntryPoint"); },
              ThrowsMentioning<std::runtime_error>(PELUND_PLUGIN_PATH, "has no NoSuchEntryPoint"));
}

TEST(PluginLoading, NamesAFileThatIsNotThere) {
  EXPECT_THAT([] { simhost::PluginLibrary("/nonexistent/plugin.so", PELUND_ENTRY_POINT_NAME); },
              ThrowsMentioning<std::runtime_error>("cannot load plug-in /nonexistent/plugin.so"));
}

}  // namespace
