// pelund-render: previews PelundComposite by rendering through the simulated host.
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

int Run(const std::vector<std::string>& arguments) {
  const Options options = ParseCommandLine(arguments, PELUND_DEFAULT_PLUGIN);
  if (options.help) {
    std::cout << HelpText(PELUND_DEFAULT_PLUGIN);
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
