// pelund-pipl-gen: writes the plug-in's property list, and the files that carry it, from the
// values of PelundPlugin.h. Each output option names a file to write; input options name
// files that outputs read.
#include <cstdio>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <stdexcept>
#include <string>

#include "MacResources.h"
#include "PelundPlugin.h"
#include "PropertyList.h"
#include "WindowsResources.h"

namespace {

constexpr uint16_t PIPL_RESOURCE_ID = 16000;
constexpr uint16_t MANIFEST_RESOURCE_ID = 2;  // the one a DLL's loader reads

using Arguments = std::map<std::string, std::string>;

std::vector<uint8_t> ReadFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("cannot read " + path);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
  std::ofstream out(path, std::ios::binary);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + path);
}

const std::string& Required(const Arguments& arguments, const std::string& option, const std::string& neededBy) {
  const auto found = arguments.find(option);
  if (found == arguments.end()) throw std::runtime_error(neededBy + " needs " + option);
  return found->second;
}

std::vector<uint8_t> WindowsPipl() {
  return EncodePropertyList(PelundProperties(WINDOWS_X64_CODE_DESCRIPTOR), Endian::Little);
}

void WriteWindowsPipl(const std::string& path, const Arguments&) { WriteFile(path, WindowsPipl()); }

void WriteWindowsResources(const std::string& path, const Arguments& arguments) {
  const std::string& manifest = Required(arguments, "--manifest", "--windows-resources");
  WriteFile(
      path,
      EncodeResourceObject({
          {"PIPL", PIPL_RESOURCE_ID, LANGUAGE_US_ENGLISH, CODE_PAGE_WESTERN, WindowsPipl()},
          {RESOURCE_TYPE_MANIFEST, MANIFEST_RESOURCE_ID, LANGUAGE_US_ENGLISH, CODE_PAGE_WESTERN, ReadFile(manifest)},
      }));
}

void WriteMacResourceFile(const std::string& path, const Arguments& arguments) {
  const bool withArm64 = arguments.contains("--arm64");
  WriteFile(
      path,
      EncodeResourceFile(
          {{{{'P', 'i', 'P', 'L'}}, PIPL_RESOURCE_ID, EncodePropertyList(MacProperties(withArm64), Endian::Big)}}));
}

void WriteInfoPlist(const std::string& path, const Arguments&) { WriteFile(path, EncodeInfoPlist()); }
void WritePkgInfo(const std::string& path, const Arguments&) { WriteFile(path, EncodePkgInfo()); }
void WriteMacExports(const std::string& path, const Arguments&) { WriteFile(path, EncodeExportedSymbols()); }

struct Option {
  const char* name;
  const char* help;
  void (*write)(const std::string& path, const Arguments& arguments);  // null for inputs
  bool isFlag = false;                                                 // takes no file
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

const Option* FindOption(const std::string& name) {
  for (const Option& option : OPTIONS) {
    if (name == option.name) return &option;
  }
  return nullptr;
}

int Usage(const char* error) {
  std::fprintf(stderr, "pelund-pipl-gen: %s\nusage: pelund-pipl-gen OPTION FILE...\n", error);
  for (const Option& option : OPTIONS) std::fprintf(stderr, "  %s %s\n", option.name, option.help);
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments arguments;
  for (int i = 1; i < argc; ++i) {
    const Option* option = FindOption(argv[i]);
    if (option == nullptr) return Usage(("unknown option " + std::string(argv[i])).c_str());
    if (option->isFlag) {
      arguments[argv[i]] = "";
      continue;
    }
    if (i + 1 == argc) return Usage((std::string(argv[i]) + " needs a file name").c_str());
    arguments[argv[i]] = argv[i + 1];
    ++i;
  }
  bool wroteSomething = false;
  try {
    for (const Option& option : OPTIONS) {
      const auto found = arguments.find(option.name);
      if (option.write == nullptr || found == arguments.end()) continue;
      option.write(found->second, arguments);
      wroteSomething = true;
    }
  } catch (const std::exception& error) {
    std::fprintf(stderr, "pelund-pipl-gen: %s\n", error.what());
    return 1;
  }
  return wroteSomething ? 0 : Usage("no output requested");
}
