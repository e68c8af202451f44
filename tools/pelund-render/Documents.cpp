// pelund-render-documents FOLDER PLUGIN: writes the tool's manual page and bash completion
// into FOLDER, with the mode names PLUGIN declares.
#include <cctype>
#include <fstream>
#include <iostream>

#include "ManualPage.h"
#include "PluginSession.h"

namespace {

using namespace pelund::render;

// "In Front" as it is easiest to type: "in-front"; the tool takes any case and separator.
std::string Typed(std::string text) {
  for (char& c : text) c = c == ' ' ? '-' : static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return text;
}

std::vector<std::string> ModeNames(const std::filesystem::path& plugin) {
  PluginSession session(plugin);
  std::vector<std::string> names;
  for (const MenuItem& item : session.modeMenu().items()) {
    if (item.divider) continue;
    names.push_back(Typed(item.text));
    names.insert(names.end(), item.aliases.begin(), item.aliases.end());
  }
  session.finish();
  return names;
}

void Write(const std::filesystem::path& file, const std::string& text) {
  std::ofstream out(file, std::ios::binary);
  out << text;
  out.close();
  if (!out) throw std::runtime_error("cannot write " + file.string());
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: pelund-render-documents FOLDER PLUGIN\n";
    return 2;
  }
  try {
    const std::filesystem::path folder = argv[1];
    Write(folder / "pelund-render.1", ManualPage());
    Write(folder / "pelund-render.bash", BashCompletion(ModeNames(argv[2])));
  } catch (const std::exception& error) {
    std::cerr << "pelund-render-documents: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
