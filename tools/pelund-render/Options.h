// What the command line asks for. Menu choices stay as typed: they are resolved against the
// menus the plug-in declares once it is loaded.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

namespace pelund::render {

struct Point {
  int x = 0;
  int y = 0;
};

struct FrameRange {
  int first = 0;
  int last = 0;
};

enum class Backdrop { Checker, None };

struct Options {
  std::optional<std::string> input, original;  // file names or %d patterns
  std::optional<std::string> output, contactSheet;
  std::optional<std::string> mode, placement;
  std::optional<double> opacityPercent;
  std::optional<bool> rgbOnly;
  std::optional<int> depth;  // 8, 16 or 32
  int downsample = 1;
  Point inputOrigin, originalOrigin;
  std::optional<FrameRange> frames;
  std::optional<std::filesystem::path> outDir;
  std::filesystem::path plugin;
  Backdrop backdrop = Backdrop::Checker;
  bool help = false;
  bool listModes = false;

  bool rendersSamples() const { return !input && !original; }
};

// Throws BadInput naming the option and what is wrong with it.
Options ParseCommandLine(const std::vector<std::string>& arguments, const std::filesystem::path& defaultPlugin);

std::string HelpText(const std::filesystem::path& defaultPlugin);

}  // namespace pelund::render
