#include "PreviewSupport.h"

#include <OpenImageIO/imageio.h>
#include <sys/wait.h>
#include <zlib.h>

#include <array>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "FrameDriver.h"
#include "Host.h"
#include "PelundPlugin.h"

namespace preview_test {

TempFolder::TempFolder() {
  std::string pattern = (fs::path(::testing::TempDir()) / "pelund-preview-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed for " + pattern);
  path_ = pattern;
}

TempFolder::~TempFolder() {
  std::error_code ignored;
  fs::remove_all(path_, ignored);
}

std::vector<std::string> TempFolder::fileNames() const {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(path_)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

namespace {

std::string ShellQuoted(const std::string& text) {
  std::string quoted = "'";
  for (char c : text) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

std::string Slurp(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

}  // namespace

namespace {

ToolRun RunCommand(const std::string& prefix, const std::vector<std::string>& arguments, const fs::path& program) {
  TempFolder capture;
  std::string command = prefix + ShellQuoted(program.string());
  for (const std::string& argument : arguments) command += " " + ShellQuoted(argument);
  command +=
      " >" + ShellQuoted((capture / "out").string()) + " 2>" + ShellQuoted((capture / "err").string()) + " </dev/null";
  const int status = std::system(command.c_str());
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, Slurp(capture / "out"), Slurp(capture / "err")};
}

}  // namespace

ToolRun RunTool(const std::vector<std::string>& arguments, const fs::path& program) {
  return RunCommand("", arguments, program);
}

ToolRun RunToolUntilStopped(const std::vector<std::string>& arguments, int seconds) {
  return RunCommand("timeout --preserve-status -s TERM " + std::to_string(seconds) + " ", arguments,
                    PELUND_RENDER_PATH);
}

ToolRun RunToolWithMemoryCap(const std::vector<std::string>& arguments, std::size_t bytes) {
  return RunCommand("ulimit -v " + std::to_string(bytes / 1024) + "; exec ", arguments, PELUND_RENDER_PATH);
}

Picture PatternPicture(int width, int height, int seed) {
  Picture picture{width, height, {}};
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) {
      const auto level = [&](int a, int b, int c) {
        return static_cast<float>((a * x + b * y + c * seed) % 256) / 255;
      };
      const float alpha = static_cast<float>((x * 13 + y * 29 + seed) % 4 * 85) / 255;
      picture.pixels.push_back({level(37, 11, 5), level(7, 53, 17), level(91, 3, 29), alpha});
    }
  return picture;
}

void WritePicture(const fs::path& file, const Picture& picture, int channels, const OIIO::TypeDesc& type,
                  bool premultiply, int originX, int originY) {
  std::vector<float> values;
  for (const simhost::Rgba& p : picture.pixels) {
    const float scale = premultiply ? p.a : 1.0f;
    const float all[] = {p.r * scale, p.g * scale, p.b * scale, p.a};
    if (channels == 2) {
      values.insert(values.end(), {all[0], all[3]});
    } else {
      values.insert(values.end(), all, all + channels);
    }
  }
  auto output = OIIO::ImageOutput::create(file.string());
  ASSERT_TRUE(output) << file;
  OIIO::ImageSpec layout(picture.width, picture.height, channels, type);
  layout.x = originX;
  layout.y = originY;
  if (channels == 2 || channels == 4) layout.alpha_channel = channels - 1;
  if (!premultiply) layout.attribute("oiio:UnassociatedAlpha", 1);
  ASSERT_TRUE(output->open(file.string(), layout) && output->write_image(OIIO::TypeDesc::FLOAT, values.data()) &&
              output->close())
      << output->geterror();
}

FileImage ReadFile(const fs::path& file) {
  OIIO::ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto input = OIIO::ImageInput::open(file.string(), &config);
  if (!input) throw std::runtime_error("cannot read " + file.string() + ": " + OIIO::geterror());
  const OIIO::ImageSpec& layout = input->spec();
  FileImage image{layout.width, layout.height, layout.nchannels, layout.x, layout.y, layout.format, {}};
  image.values.resize(static_cast<size_t>(layout.width) * layout.height * layout.nchannels);
  if (!input->read_image(0, 0, 0, layout.nchannels, OIIO::TypeDesc::FLOAT, image.values.data()))
    throw std::runtime_error("cannot read " + file.string() + ": " + input->geterror());
  return image;
}

simhost::Image HostLayer(const Picture& picture, simhost::Depth depth, int originX, int originY) {
  simhost::Image image(depth, picture.width, picture.height, originX, originY);
  for (int y = 0; y < picture.height; ++y)
    for (int x = 0; x < picture.width; ++x) image.set(x, y, picture.at(x, y));
  return image;
}

simhost::Image DirectRender(const DirectFrame& frame) {
  simhost::Host host(PELUND_PLUGIN_PATH, PELUND_ENTRY_POINT_NAME);
  EXPECT_EQ(host.globalSetup().err, PF_Err_NONE);
  EXPECT_EQ(host.paramsSetup().err, PF_Err_NONE);
  host.setParamValue(PARAM_OPACITY, frame.opacity);
  host.setParamValue(PARAM_MODE, frame.modeItem);
  host.setParamValue(PARAM_PLACEMENT, frame.placementItem);
  host.setParamValue(PARAM_RGB_ONLY, frame.rgbOnly ? 1 : 0);
  EXPECT_EQ(host.updateParamsUI().err, PF_Err_NONE);
  const PF_RationalScale scale{1, static_cast<A_u_long>(frame.downsample)};
  const simhost::Frame request{.input = frame.input,
                               .original = frame.original,
                               .params = {},
                               .time = frame.time,
                               .downsampleX = scale,
                               .downsampleY = scale,
                               .requestRect = std::nullopt,
                               .refWidth = frame.refWidth,
                               .refHeight = frame.refHeight};
  simhost::FrameOutcome outcome = simhost::RenderFrame(host, request);
  EXPECT_EQ(outcome.preRenderErr, PF_Err_NONE);
  EXPECT_EQ(outcome.renderErr, PF_Err_NONE);
  host.finish();
  EXPECT_TRUE(host.hostErrors().empty()) << host.report();
  if (!outcome.output) throw std::runtime_error("the frame driver produced no output");
  return std::move(*outcome.output);
}

::testing::AssertionResult MatchesFile(const simhost::Image& expected, const FileImage& file, bool premultiplied,
                                       float tolerance) {
  if (file.width != expected.width() || file.height != expected.height())
    return ::testing::AssertionFailure() << "file is " << file.width << "x" << file.height << ", render is "
                                         << expected.width() << "x" << expected.height();
  const bool hasAlpha = file.channels == 4;
  for (int y = 0; y < file.height; ++y)
    for (int x = 0; x < file.width; ++x) {
      const simhost::Rgba p = expected.get(x, y);
      const float scale = premultiplied || !hasAlpha ? p.a : 1.0f;
      const std::array<float, 4> want = {p.r * scale, p.g * scale, p.b * scale, p.a};
      const size_t first = (static_cast<size_t>(y) * file.width + x) * file.channels;
      for (int c = 0; c < file.channels; ++c) {
        const float got = file.values.at(first + c);
        if (!(std::fabs(got - want.at(c)) <= tolerance))
          return ::testing::AssertionFailure() << "pixel (" << x << ", " << y << ") channel " << c << ": file holds "
                                               << got << ", render " << want.at(c);
      }
    }
  return ::testing::AssertionSuccess();
}

std::string FileBytes(const fs::path& file) { return Slurp(file); }

namespace {

void AppendBigEndian(std::string& bytes, std::uint32_t value) {
  for (int shift = 24; shift >= 0; shift -= 8) bytes += static_cast<char>((value >> shift) & 0xff);
}

void AppendChunk(std::string& png, const std::string& type, const std::string& data) {
  AppendBigEndian(png, static_cast<std::uint32_t>(data.size()));
  const std::string body = type + data;
  png += body;
  AppendBigEndian(png, static_cast<std::uint32_t>(
                           crc32(0, reinterpret_cast<const Bytef*>(body.data()), static_cast<uInt>(body.size()))));
}

}  // namespace

void WriteOversizedPng(const fs::path& file, std::uint32_t width, std::uint32_t height) {
  std::string header;
  AppendBigEndian(header, width);
  AppendBigEndian(header, height);
  header += std::string{8, 6, 0, 0, 0};  // 8 bits, RGBA, deflate, no filter, no interlace
  const std::string rowStart(16, '\0');
  std::string data(compressBound(rowStart.size()), '\0');
  uLongf size = data.size();
  compress(reinterpret_cast<Bytef*>(data.data()), &size, reinterpret_cast<const Bytef*>(rowStart.data()),
           rowStart.size());
  data.resize(size);
  std::string png = "\x89PNG\r\n\x1a\n";
  AppendChunk(png, "IHDR", header);
  AppendChunk(png, "IDAT", data);
  AppendChunk(png, "IEND", "");
  std::ofstream(file, std::ios::binary) << png;
}

std::vector<std::string> ModeMenuItems() {
  std::vector<std::string> items;
  std::stringstream menu{std::string(MODE_MENU)};
  for (std::string item; std::getline(menu, item, '|');) items.push_back(item);
  return items;
}

}  // namespace preview_test
