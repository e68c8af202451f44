// pelund-pipl-gen: writes the plug-in's property list, and the files that carry it, from the
// values of PelundPlugin.h. Each output option names a file to write; input options name
// files that outputs read.
#include <cstdio>
#include <exception>
#include <map>
#include <stdexcept>
#include <string>

#include "Files.h"
#include "MacResources.h"
#include "PeFormat.h"
#include "PelundPlugin.h"
#include "PelundProperties.h"
#include "ResourceFile.h"
#include "WindowsResources.h"

namespace {

using namespace pelund;

// Shared by the Windows and the macOS output.
constexpr uint16_t PIPL_RESOURCE_ID = 16000;
constexpr uint16_t MANIFEST_RESOURCE_ID = 2;  // the one a DLL's loader reads

using Arguments = std::map<std::string, std::string>;

// Returns a reference into `arguments`, valid as long as that map is. A missing option throws,
// which main reports with exit status 1; `neededBy` is there for the message.
const std::string& Required(const Arguments& arguments, const std::string& option, const std::string& neededBy) {
  const auto found = arguments.find(option);
  if (found == arguments.end()) throw std::runtime_error(neededBy + " needs " + option);
  return found->second;
}

// Used for the raw file and for the object file, so both carry the same property list bytes.
std::vector<uint8_t> WindowsPipl() {
  return EncodePropertyList(PelundProperties(WINDOWS_X64_CODE_DESCRIPTOR), ByteOrder::LITTLE);
}

void WriteWindowsPipl(const std::string& path, const Arguments&) { WriteFile(path, WindowsPipl()); }

void WriteWindowsResources(const std::string& path, const Arguments& arguments) {
  // Looked up before anything is encoded. The manifest is also read before WriteFile is called, so
  // a missing option or an unreadable manifest leaves the output path untouched.
  const std::string& manifest = Required(arguments, "--manifest", "--windows-resources");
  WriteFile(path, EncodeResourceObject({
                      {"PIPL", PIPL_RESOURCE_ID, pe::LANGUAGE_US_ENGLISH, pe::CODE_PAGE_WESTERN, WindowsPipl()},
                      {pe::RESOURCE_TYPE_MANIFEST, MANIFEST_RESOURCE_ID, pe::LANGUAGE_US_ENGLISH, pe::CODE_PAGE_WESTERN,
                       ReadFile(manifest)},
                  }));
}

void WriteMacResourceFile(const std::string& path, const Arguments& arguments) {
  // A flag is stored with an empty value, so its presence in the map is what counts.
  const bool withArm64 = arguments.contains("--arm64");
  // The name stays empty and the attributes zero because EncodeResourceFile throws on anything
  // else.
  WriteFile(path, EncodeResourceFile({{"PiPL", PIPL_RESOURCE_ID, std::nullopt, 0,
                                       EncodePropertyList(MacProperties(withArm64), ByteOrder::BIG)}}));
}

void WriteInfoPlist(const std::string& path, const Arguments&) { WriteFile(path, EncodeInfoPlist()); }
void WritePkgInfo(const std::string& path, const Arguments&) { WriteFile(path, EncodePkgInfo()); }
void WriteMacExports(const std::string& path, const Arguments&) { WriteFile(path, EncodeExportedSymbols()); }

// One row per command-line option. `write` gets its own file name and the whole argument map, from
// which it can fetch the inputs and flags that it depends on.
struct Option {
  const char* name = nullptr;
  const char* help = nullptr;
  void (*write)(const std::string& path, const Arguments& arguments) = nullptr;  // null for inputs
  bool isFlag = false;                                                           // takes no file
};

// Outputs are written in this order.
constexpr Option OPTIONS[] = {
    {"--windows-pipl", "FILE   the Windows PIPL resource bytes", WriteWindowsPipl},
    {"--windows-resources", "FILE   a COFF object with the PIPL and manifest resources", WriteWindowsResources},
    {"--manifest", "FILE   the side-by-side manifest that --windows-resources carries", nullptr},
    {"--macos-rsrc", "FILE   the macOS resource file with the PiPL resource", WriteMacResourceFile},
    {"--arm64", "       --macos-rsrc also names the arm64 entry point", nullptr, true},
    {"--info-plist", "FILE   the macOS bundle's Info.plist", WriteInfoPlist},
    {"--pkginfo", "FILE   the macOS bundle's PkgInfo", WritePkgInfo},
    {"--macos-exports", "FILE   the macOS linker's exported-symbols list", WriteMacExports},
};

// Compares the characters, not the pointers. The result points into the static table, so it stays
// valid for the whole run; null means an unknown option.
const Option* FindOption(const std::string& name) {
  for (const Option& option : OPTIONS) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

// Returns the exit status for main to pass on: 2 for a wrong command line, as against 1 for a
// failure while writing.
int Usage(const char* error) {
  std::fprintf(stderr, "pelund-pipl-gen: %s\nusage: pelund-pipl-gen OPTION FILE...\n", error);
  for (const Option& option : OPTIONS) std::fprintf(stderr, "  %s %s\n", option.name, option.help);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  // The whole command line is read before any output is written, so a mistake in it leaves no
  // files behind, and an input may come before or after the output that needs it.
  for (int i = 1; i < argc; ++i) {
    const Option* option = FindOption(argv[i]);
    if (option == nullptr) return Usage(("unknown option " + std::string(argv[i])).c_str());
    if (option->isFlag) {
      arguments[argv[i]] = "";
      continue;
    }
    if (i + 1 == argc) return Usage((std::string(argv[i]) + " needs a file name").c_str());
    // The next argument is taken as the file name whatever it looks like. If an option is
    // repeated, the last file name wins.
    arguments[argv[i]] = argv[i + 1];
    // Steps over the file name, in addition to the loop's own step.
    ++i;
  }
  bool wroteSomething = false;
  try {
    for (const Option& option : OPTIONS) {
      const auto found = arguments.find(option.name);
      // Inputs and flags have no writer and are skipped here; the writers read them through
      // `arguments`.
      if (option.write == nullptr || found == arguments.end()) continue;
      option.write(found->second, arguments);
      wroteSomething = true;
    }
  } catch (const std::exception& error) {
    // The first failure ends the run. Outputs written before it stay on disk.
    std::fprintf(stderr, "pelund-pipl-gen: %s\n", error.what());
    return 1;
  }
  // Reached without output when there were no arguments, or inputs and flags alone.
  return wroteSomething ? 0 : Usage("no output requested");
}
