#include "ResourceSeal.h"

#include <algorithm>
#include <vector>

#include "Bytes.h"
#include "Files.h"
#include "Hashes.h"
#include "XmlPlist.h"

namespace pelund {
namespace {

struct Rule {
  const char* pattern;
  bool omit, optional, nested;
  int weight;  // 0: a plain rule, written as <true/>
};

// The rules that Apple's codesign writes for a bundle, so that its verifier reads our seal alike.
constexpr Rule RULES[] = {
    {"^Resources/", false, false, false, 0},
    {"^Resources/.*\\.lproj/", false, true, false, 1000},
    {"^Resources/.*\\.lproj/locversion.plist$", true, false, false, 1100},
    {"^Resources/Base\\.lproj/", false, false, false, 1010},
    {"^version.plist$", false, false, false, 0},
};
constexpr Rule RULES2[] = {
    {".*\\.dSYM($|/)", false, false, false, 11},
    {"^(.*/)?\\.DS_Store$", true, false, false, 2000},
    {"^(Frameworks|SharedFrameworks|PlugIns|Plug-ins|XPCServices|Helpers|MacOS|Library/"
     "(Automator|Spotlight|LoginItems))/",
     false, false, true, 10},
    {"^.*", false, false, false, 0},
    {"^Info\\.plist$", true, false, false, 20},
    {"^PkgInfo$", true, false, false, 20},
    {"^Resources/", false, false, false, 20},
    {"^Resources/.*\\.lproj/", false, true, false, 1000},
    {"^Resources/.*\\.lproj/locversion.plist$", true, false, false, 1100},
    {"^Resources/Base\\.lproj/", false, false, false, 1010},
    {"^[^/]+$", false, false, true, 10},
    {"^embedded\\.provisionprofile$", false, false, false, 20},
    {"^version\\.plist$", false, false, false, 20},
};

std::string Key(const std::string& indent, const std::string& key) {
  return indent + "<key>" + XmlEscaped(key) + "</key>\n";
}

std::string Data(const std::string& indent, std::span<const uint8_t> bytes) {
  return indent + "<data>\n" + indent + Base64(bytes) + "\n" + indent + "</data>\n";
}

template <size_t N>
std::string RulesDict(const char* name, const Rule (&rules)[N]) {
  std::vector<Rule> sorted(std::begin(rules), std::end(rules));
  std::sort(sorted.begin(), sorted.end(),
            [](const Rule& a, const Rule& b) { return std::string(a.pattern) < b.pattern; });
  std::string text = Key("\t", name) + "\t<dict>\n";
  for (const Rule& rule : sorted) {
    text += Key("\t\t", rule.pattern);
    if (rule.weight == 0) {
      text += "\t\t<true/>\n";
      continue;
    }
    text += "\t\t<dict>\n";
    if (rule.nested) text += Key("\t\t\t", "nested") + "\t\t\t<true/>\n";
    if (rule.omit) text += Key("\t\t\t", "omit") + "\t\t\t<true/>\n";
    if (rule.optional) text += Key("\t\t\t", "optional") + "\t\t\t<true/>\n";
    text += Key("\t\t\t", "weight") + "\t\t\t<real>" + std::to_string(rule.weight) + "</real>\n\t\t</dict>\n";
  }
  return text + "\t</dict>\n";
}

// Paths relative to Contents, in byte order as codesign lists them.
std::vector<std::string> ResourceFiles(const std::filesystem::path& contents, const std::string& executable) {
  std::vector<std::string> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(contents)) {
    if (entry.is_directory()) continue;
    std::string path = entry.path().lexically_relative(contents).generic_string();
    if (path == "Info.plist" || path == "PkgInfo" || path == "MacOS/" + executable ||
        path.starts_with("_CodeSignature/")) {
      continue;
    }
    if (!entry.is_regular_file() || !path.starts_with("Resources/")) {
      throw FormatError((contents / path).string() + ": the signer seals only regular files in Contents/Resources");
    }
    files.push_back(path);
  }
  std::sort(files.begin(), files.end());
  return files;
}

}  // namespace

std::string EncodeCodeResources(const std::filesystem::path& bundle, const std::string& executable) {
  const std::filesystem::path contents = bundle / "Contents";
  std::string files = Key("\t", "files") + "\t<dict>\n";
  std::string files2 = Key("\t", "files2") + "\t<dict>\n";
  for (const std::string& path : ResourceFiles(contents, executable)) {
    const std::vector<uint8_t> bytes = ReadFile(contents / path);
    files += Key("\t\t", path) + Data("\t\t", Sha1(bytes));
    files2 += Key("\t\t", path) + "\t\t<dict>\n" + Key("\t\t\t", "hash") + Data("\t\t\t", Sha1(bytes)) +
              Key("\t\t\t", "hash2") + Data("\t\t\t", Sha256(bytes)) + "\t\t</dict>\n";
  }
  return std::string(PLIST_HEADER) + "<dict>\n" + files + "\t</dict>\n" + files2 + "\t</dict>\n" +
         RulesDict("rules", RULES) + RulesDict("rules2", RULES2) + "</dict>\n" + std::string(PLIST_FOOTER);
}

}  // namespace pelund
