// pelund-render: previews PelundComposite by rendering through the simulated host.
#include <filesystem>
#include <iostream>

#include "Errors.h"
#include "Jobs.h"
#include "Options.h"
#include "PluginSession.h"

namespace {

using namespace pelund::render;

void ListModes(const PluginSession& session) {
  for (const MenuItem& item : session.modeMenu().items())
    std::cout << item.number << "\t" << (item.divider ? "(divider)" : item.text) << "\n";
}

// An installed copy (bin/) loads the plug-in installed beside it (lib/), so it keeps working
// when the build folder is gone; the program in the build folder loads the one built with it.
std::filesystem::path DefaultPlugin() {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path installed = self.parent_path().parent_path() / "lib" / PELUND_PLUGIN_FILE_NAME;
    if (std::filesystem::is_regular_file(installed, error)) return installed;
  }
  return PELUND_BUILT_PLUGIN;
}

int Run(const std::vector<std::string>& arguments) {
  const std::filesystem::path defaultPlugin = DefaultPlugin();
  const Options options = ParseCommandLine(arguments, defaultPlugin);
  if (options.help) {
    std::cout << HelpText(defaultPlugin);
    return EXIT_OK;
  }
  PluginSession session(options.plugin);
  if (options.listModes) {
    ListModes(session);
  } else if (options.rendersSamples()) {
    std::cout << session.aboutText() << "\n(loaded from " << options.plugin.string() << ")\n";
    RenderSamples(options, session, options.outDir.value_or(PELUND_PREVIEW_DIR));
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
  } catch (const std::exception& error) {
    std::cerr << "pelund-render: " << error.what() << "\n";
    return EXIT_RENDER_FAILED;
  }
}
