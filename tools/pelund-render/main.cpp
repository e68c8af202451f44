// pelund-render: previews PelundComposite by rendering through the simulated host.
#include <filesystem>
#include <iomanip>
#include <iostream>

#include "Errors.h"
#include "ExrFiles.h"
#include "FrameLoop.h"
#include "ImageIo.h"
#include "InstalledFiles.h"
#include "Interruption.h"
#include "Json.h"
#include "ModeAliases.h"
#include "ModeMenu.h"
#include "OptionTable.h"
#include "Options.h"
#include "ParallelRows.h"
#include "PelundPlugin.h"
#include "PluginSession.h"
#include "PreviewServer.h"
#include "RunInfo.h"

namespace {

using namespace pelund::render;

std::string Joined(const std::vector<std::string>& names) {
  std::string text;
  for (const std::string& name : names) text += (text.empty() ? "" : ", ") + name;
  return text;
}

// "  a, b, c." in lines of at most 80 columns.
std::string WrappedList(const std::vector<std::string>& names) {
  constexpr size_t WIDTH = 80;
  std::string text, line = " ";
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string word = " " + names[i] + (i + 1 == names.size() ? "." : ",");
    if (line.size() + word.size() > WIDTH) text += line + "\n", line = " ";
    line += word;
  }
  return text + line + "\n";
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
  std::vector<std::string> inexact;
  for (const InexactName& name : InexactNames()) inexact.emplace_back(name.name);
  std::cout << "\nThe other names do what their items do, alpha included, with --rgb-only off.\n"
               "Refused, as no item does them exactly:\n"
            << WrappedList(inexact)
            << "plus, lighter, plus-lighter and plus-darker add alpha (min(1, as + ab)); the\n"
               "host's Add, Linear Dodge and Linear Burn keep source-over alpha: as + ab - as ab\n";
}

// One line a format: its name, whether the tool reads and writes it, the endings it goes by.
void ListFormats() {
  constexpr int NAME_WIDTH = 10;
  std::cout << std::left << std::setw(NAME_WIDTH) << "format"
            << "  read  write  endings\n";
  for (const ImageFormat& format : ImageFormats())
    std::cout << std::left << std::setw(NAME_WIDTH) << format.name << "  " << (format.reads ? "yes " : "no  ") << "  "
              << (format.writes ? "yes  " : "no   ") << "  " << Joined(format.endings) << "\n";
}

void ListModesAsJson(const PluginSession& session) {
  std::cout << "{\n  \"items\": [";
  const auto strings = [](const auto& texts) {
    std::string list;
    for (const auto& text : texts) list += (list.empty() ? "" : ", ") + JsonText(text);
    return "[" + list + "]";
  };
  for (const MenuItem& item : session.modeMenu().items())
    std::cout << (item.number == 1 ? "" : ",") << "\n    {\"item\": " << item.number
              << ", \"text\": " << JsonText(item.text) << ", \"divider\": " << (item.divider ? "true" : "false")
              << ", \"hostMode\": " << TransferModeForItem(item.number) << ", \"otherNames\": " << strings(item.aliases)
              << "}";
  std::cout << "\n  ],\n  \"refused\": [";
  bool first = true;
  for (const InexactName& name : InexactNames()) {
    std::vector<std::string_view> nearest;
    for (const std::string_view text : name.nearest)
      if (!text.empty()) nearest.push_back(text);
    std::cout << (first ? "" : ",") << "\n    {\"name\": " << JsonText(name.name)
              << ", \"nearest\": " << strings(nearest) << "}";
    first = false;
  }
  std::cout << "\n  ]\n}\n";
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
  if (options.verbosity != Verbosity::QUIET)
    for (const std::string& note : options.notes) std::cerr << "pelund-render: " << note << "\n";
  if (options.threads) {
    simhost::LimitAllRowWorkers(*options.threads);
    LimitExrThreads(*options.threads);
  }
  // The server stops on the same signals by itself, and ends cleanly.
  if (!options.serveDir) StopCleanlyOnSignals();
  if (options.help) {
    std::cout << Help(defaultPlugin, options.plugin);
    return EXIT_OK;
  }
  if (options.listFormats) {
    ListFormats();
    return EXIT_OK;
  }
  if (options.version) std::cout << TOOL_NAME << " " << PackedVersionText(PELUND_VERSION) << "\n" << std::flush;
  PluginSession session(options.plugin);
  session.setBlendsInLinearLight(options.linear);
  if (options.version) {
    std::cout << "plug-in " << options.plugin.string() << ": " << PackedVersionText(session.version())
              << " (global setup)\n"
              << "About: " << OneLine(session.aboutText()) << "\n";
  } else if (options.listModes) {
    if (options.json)
      ListModesAsJson(session);
    else
      ListModes(session);
  } else if (options.info) {
    PrintRunInfo(options, session, std::cout);
  } else if (options.serveDir) {
    serve::Serve(options, session, defaultPlugin);
  } else if (options.samples) {
    CheckSamplesFolder(options.outDir);
    if (options.verbosity != Verbosity::QUIET)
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
