// Test support for pelund-render: a scratch folder, running the tool, image files written and
// read with OpenImageIO directly, and the same frame rendered by the frame driver directly.
#pragma once

#include <OpenImageIO/typedesc.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "Image.h"

namespace preview_test {

namespace fs = std::filesystem;

class TempFolder {
 public:
  TempFolder();
  ~TempFolder();
  const fs::path& path() const { return path_; }
  fs::path operator/(const std::string& name) const { return path_ / name; }
  std::vector<std::string> fileNames() const;

 private:
  fs::path path_;
};

struct ToolRun {
  int exitCode = -1;
  std::string out, err;
};
// Runs the built tool, or the copy of it at program.
ToolRun RunTool(const std::vector<std::string>& arguments, const fs::path& program = PELUND_RENDER_PATH);
// Runs the built tool for a while and then sends it SIGTERM, for commands that run until stopped.
ToolRun RunToolUntilStopped(const std::vector<std::string>& arguments, int seconds);
// Runs the built tool with its address space capped, so that large allocations fail.
ToolRun RunToolWithMemoryCap(const std::vector<std::string>& arguments, std::size_t bytes);

// A picture as a test draws it: straight RGBA, row by row.
struct Picture {
  int width = 0, height = 0;
  std::vector<simhost::Rgba> pixels;
  simhost::Rgba at(int x, int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Channel values on multiples of 1/255, alpha 0, 1/3, 2/3 and 1 mixed, varied by seed.
Picture PatternPicture(int width, int height, int seed);

// Writes channels 0..channels-1 of the picture (grey takes red) as type; colour is
// multiplied by alpha when premultiply is set, as OpenEXR files hold it. The origin goes
// where the format keeps one (OpenEXR data window, TIFF position).
void WritePicture(const fs::path& file, const Picture& picture, int channels, const OIIO::TypeDesc& type,
                  bool premultiply = false, int originX = 0, int originY = 0);

// The file's channel values as stored (alpha not divided out), as floats.
struct FileImage {
  int width = 0, height = 0, channels = 0;
  int originX = 0, originY = 0;
  OIIO::TypeDesc type;
  std::vector<float> values;
};
FileImage ReadFile(const fs::path& file);

// The layer the host should see for a picture: at depth, placed at origin.
simhost::Image HostLayer(const Picture& picture, simhost::Depth depth, int originX = 0, int originY = 0);

struct DirectFrame {
  simhost::Image input;
  simhost::Image original;
  int modeItem = 3;  // the effect's defaults: In Front, Behind, 100 %, RGB Only on
  int placementItem = 2;
  PF_Fixed opacity = 0x640000;  // 100 % in 16.16
  bool rgbOnly = true;
  int downsample = 1;
  int time = 0;
  std::optional<int> refWidth, refHeight;
};
// The frame rendered by the plug-in through the frame driver, with no tool in between.
simhost::Image DirectRender(const DirectFrame& frame);

// Every pixel of expected within tolerance of the file, which holds colour premultiplied
// when premultiplied is set, or without alpha (over black) when it has three channels.
::testing::AssertionResult MatchesFile(const simhost::Image& expected, const FileImage& file, bool premultiplied,
                                       float tolerance);

std::string FileBytes(const fs::path& file);

// An RGBA PNG whose header declares width x height while its data holds almost nothing: a
// file of a few dozen bytes that asks a reader for gigabytes.
void WriteOversizedPng(const fs::path& file, std::uint32_t width, std::uint32_t height);

// The plug-in's mode menu split into its items, dividers ("(-") included.
std::vector<std::string> ModeMenuItems();

}  // namespace preview_test
