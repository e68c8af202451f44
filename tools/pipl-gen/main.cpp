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
  WriteFile(path, EncodeResourceObject({
                      {"PIPL", PIPL_RESOURCE_ID, LANGUAGE_US_ENGLISH, CODE_PAGE_WESTERN, WindowsPipl()},
                      {RESOURCE_TYPE_MANIFEST, MANIFEST_RESOURCE_ID, LANGUAGE_US_ENGLISH, CODE_PAGE_WESTERN,
                       ReadFile(manifest)},
                  }));
}

struct Option {
  const char* name;
  const char* help;
  void (*write)(const std::string& path, const Arguments& arguments);  // null for inputs
};

// Outputs are written in this order.
constexpr Option OPTIONS[] = {
    {"--windows-pipl", "FILE   the Windows PIPL resource bytes", WriteWindowsPipl},
    {"--windows-resources", "FILE   a COFF object with the PIPL and manifest resources", WriteWindowsResources},
    {"--manifest", "FILE   the side-by-side manifest that --windows-resources carries", nullptr},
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
  for (int i = 1; i < argc; i += 2) {
    if (FindOption(argv[i]) == nullptr) return Usage(("unknown option " + std::string(argv[i])).c_str());
    if (i + 1 == argc) return Usage((std::string(argv[i]) + " needs a file name").c_str());
    arguments[argv[i]] = argv[i + 1];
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
