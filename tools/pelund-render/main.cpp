// pelund-render: previews PelundComposite by rendering through the simulated host.
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "Errors.h"
#include "FrameLoop.h"
#include "InstalledFiles.h"
#include "Interruption.h"
#include "ModeMenu.h"
#include "Options.h"
#include "PluginSession.h"
#include "PreviewServer.h"

namespace {

using namespace pelund::render;

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// Columns for people; the aliases come last, being of any length.
void ListModes(const PluginSession& session) {
  constexpr int TEXT_WIDTH = 20;
  std::cout << "item  " << std::left << std::setw(TEXT_WIDTH) << "menu text"
            << "  host mode  other names\n";
  for (const MenuItem& item : session.modeMenu().items()) {
    std::cout << std::right << std::setw(4) << item.number << "  " << std::left << std::setw(TEXT_WIDTH)
              << (item.divider ? "(divider)" : item.text) << "  " << std::right << std::setw(9)
              << TransferModeForItem(item.number) << (item.aliases.empty() ? "" : "  " + Joined(item.aliases)) << "\n";
  }
}

std::filesystem::path DefaultPlugin() { return InstalledOrBuilt(PELUND_PLUGIN_FILE_NAME, PELUND_BUILT_PLUGIN); }

std::string Help(const std::filesystem::path& defaultPlugin, const std::filesystem::path& plugin) {
  try {
    const PluginSession session(plugin);
    const EffectSettings d = session.defaults();
    return HelpText(
        defaultPlugin,
        DeclaredDefaults{session.modeMenu().textOf(d.modeItem), session.placementMenu().textOf(d.placementItem),
                         d.modeItem, d.opacityPercent, d.rgbOnly},
        "");
  } catch (const std::exception& error) {
    return HelpText(defaultPlugin, std::nullopt, std::string("the plug-in did not load: ") + error.what());
  }
}

int Run(const std::vector<std::string>& arguments) {
  if (arguments.empty()) {
    std::cerr << UsageText();
    return EXIT_BAD_INPUT;
  }
  const std::filesystem::path defaultPlugin = DefaultPlugin();
  const Options options = ParseCommandLine(arguments, defaultPlugin);
  // The server stops on the same signals by itself, and ends cleanly.
  if (!options.serveDir) StopCleanlyOnSignals();
  if (options.help) {
    std::cout << Help(defaultPlugin, options.plugin);
    return EXIT_OK;
  }
  PluginSession session(options.plugin);
  session.setBlendsInLinearLight(options.linear);
  if (options.listModes) {
    ListModes(session);
  } else if (options.serveDir) {
    serve::Serve(options, session, defaultPlugin);
  } else if (options.samples) {
    CheckSamplesFolder(options.outDir);
    std::cout << session.aboutText() << "\n(loaded from " << options.plugin.string() << ")\n";
    RenderSamples(options, session, options.outDir);
  } else {
    RenderImages(options, session);
  }
  session.finish();
  return EXIT_OK;
}

}  // namespace

int main(int argc, char** argv) {
  try {
    return Run(std::vector<std::string>(argv + 1, argv + argc));
  } catch (const BadInput& error) {
    std::cerr << "pelund-render: " << error.what() << "\n";
    return EXIT_BAD_INPUT;
  } catch (const std::bad_alloc&) {
    std::cerr << "pelund-render: out of memory\n";
    return EXIT_RENDER_FAILED;
  } catch (const std::exception& error) {
    std::cerr << "pelund-render: " << error.what() << "\n";
    return EXIT_RENDER_FAILED;
  }
}
