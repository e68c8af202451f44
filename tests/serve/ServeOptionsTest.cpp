// The live preview's parts that need no server: its command line and the greying the plug-in's
// parameter UI update gives each menu item.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "Errors.h"
#include "ModeMenu.h"
#include "NamedCases.h"
#include "Options.h"
#include "PelundPlugin.h"
#include "PluginSession.h"
#include "ThrowsMentioning.h"

namespace serve_test {
namespace {

using namespace pelund::render;
using pelund::test::CaseName;
using pelund::test::PrintTo;

struct ServeLineCase {
  std::string name;
  std::vector<std::string> arguments;
  std::optional<std::string> folder;  // nothing: refused
  int port = 0;
  std::string refusal;  // what the refusal names
};

class ServeLine : public ::testing::TestWithParam<ServeLineCase> {};

TEST_P(ServeLine, GivesTheFolderAndPortOrIsRefused) {
  const ServeLineCase& c = GetParam();
  if (!c.folder) {
    EXPECT_THAT([&] { ParseCommandLine(c.arguments, "plugin.so"); }, ThrowsMentioning<BadInput>(c.refusal));
    return;
  }
  const Options options = ParseCommandLine(c.arguments, "plugin.so");
  ASSERT_TRUE(options.serveDir.has_value());
  EXPECT_EQ(options.serveDir->string(), *c.folder);
  EXPECT_EQ(options.port, c.port);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ServeLine,
    ::testing::Values(
        ServeLineCase{"NoFolderIsTheCurrentOne", {"--serve"}, ".", 0, ""},
        ServeLineCase{"FolderGiven", {"--serve", "shots", "--port", "8080"}, "shots", 8080, ""},
        ServeLineCase{"OptionAfterIsNoFolder", {"--serve", "--port", "0"}, ".", 0, ""},
        ServeLineCase{"FolderWithEquals", {"--serve=shots"}, "shots", 0, ""},
        ServeLineCase{"PortWithoutServe", {"--port", "80"}, std::nullopt, 0, "--port: only with --serve"},
        ServeLineCase{"PortOutOfRange", {"--serve", "--port", "65536"}, std::nullopt, 0, "0 to 65535"},
        ServeLineCase{
            "ListenNotAnAddress", {"--serve", "--listen", "evil.example"}, std::nullopt, 0, "numeric address"},
        ServeLineCase{
            "InputBelongsToThePage", {"--serve", "--input", "a.png"}, std::nullopt, 0, "--input: not with --serve"},
        ServeLineCase{"InputLayerBelongsToThePage",
                      {"--serve", "--input-layer", "diffuse"},
                      std::nullopt,
                      0,
                      "--input-layer: not with --serve"},
        ServeLineCase{"OriginalLayerBelongsToThePage",
                      {"--serve", "--original-layer", "diffuse"},
                      std::nullopt,
                      0,
                      "--original-layer: not with --serve"},
        ServeLineCase{"OriginBelongsToThePage",
                      {"--serve", "--original-origin", "4,5"},
                      std::nullopt,
                      0,
                      "--original-origin: not with --serve"},
        ServeLineCase{"NotWithSamples", {"--serve", "--samples"}, std::nullopt, 0, "--serve: not with --samples"}),
    CaseName<ServeLineCase>);

TEST(ServeGreying, RgbOnlyIsGreyedExactlyForTheItemsItDoesNotApplyTo) {
  PluginSession session(PELUND_PLUGIN_PATH);
  EffectSettings settings = session.defaults();
  int item = 0;
  for (const ModeMenuRow& row : MODE_MENU_ROWS) {
    settings.modeItem = ++item;
    if (std::string_view(row.text) == MODE_DIVIDER_TEXT) continue;
    const bool greyed = (session.uiFlags(settings, PARAM_RGB_ONLY) & PF_PUI_DISABLED) != 0;
    EXPECT_EQ(greyed, !row.rgbOnlyApplies) << row.text;
    EXPECT_EQ(session.uiFlags(settings, PARAM_OPACITY) & PF_PUI_DISABLED, 0) << row.text;
  }
  session.finish();
}

}  // namespace
}  // namespace serve_test
