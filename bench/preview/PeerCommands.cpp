#include "PeerCommands.h"

#include <ImfChannelList.h>
#include <ImfHeader.h>
#include <ImfInputFile.h>

#include <array>
#include <stdexcept>

namespace pelund::bench {

namespace {

std::string CompressionName(Imf::Compression compression) {
  switch (compression) {
    // clang-format off
    case Imf::NO_COMPRESSION:    return "none";
    case Imf::RLE_COMPRESSION:   return "rle";
    case Imf::ZIPS_COMPRESSION:  return "zips";
    case Imf::ZIP_COMPRESSION:   return "zip";
    case Imf::PIZ_COMPRESSION:   return "piz";
    case Imf::PXR24_COMPRESSION: return "pxr24";
    case Imf::B44_COMPRESSION:   return "b44";
    case Imf::B44A_COMPRESSION:  return "b44a";
    case Imf::DWAA_COMPRESSION:  return "dwaa";
    case Imf::DWAB_COMPRESSION:  return "dwab";
    // clang-format on
    default:
      throw std::runtime_error("an OpenEXR compression the benchmark cannot name to oiiotool");
  }
}

// Filter types as the PNG format numbers them, NONE to PAETH; ADAPTIVE chooses per row.
int FilterType(render::PngFilter filter) { return static_cast<int>(filter); }
bool Adaptive(const render::PngCompression& png) { return png.filter == render::PngFilter::ADAPTIVE; }

}  // namespace

std::string PngCompressionText(const render::PngCompression& compression) {
  constexpr std::array NAMES{"none", "sub", "up", "average", "paeth", "adaptive"};
  return std::to_string(compression.level) + ":" + NAMES.at(static_cast<std::size_t>(compression.filter));
}

ExrSettings ExrSettingsOf(const std::filesystem::path& file) {
  const Imf::InputFile exr(file.c_str());
  const Imf::ChannelList& channels = exr.header().channels();
  const bool half = channels.begin() != channels.end() && channels.begin().channel().type == Imf::HALF;
  const Imf::Compression compression = exr.header().compression();
  return {CompressionName(compression), static_cast<int>(compression), half ? "half" : "float"};
}

PeerCommands::PeerCommands()
    : cores_(UsableCores()),
      vips_(FindProgram({"vips"})),
      convert_(FindProgram({"magick", "convert"})),
      oiiotool_(FindProgram({"oiiotool"})) {}

// RGB Only off: the peers' over composites alpha as well.
Command PeerCommands::ours(const std::string& input, const std::string& original, const std::string& output,
                           std::vector<std::string> extra) const {
  std::vector<std::string> arguments{PELUND_RENDER_PATH, "--input", input, "--original", original, "--rgb-only", "off"};
  arguments.insert(arguments.end(), extra.begin(), extra.end());
  arguments.insert(arguments.end(), {"-o", output});
  return {arguments, {}, {}};
}

Command PeerCommands::exrCodecFloor(const std::string& input, const std::string& original, const std::string& output,
                                    const ExrSettings& settings) const {
  if (settings.pixelType != "half") throw std::runtime_error("the OpenEXR codec floor writes half floats only");
  return {{PELUND_EXR_CODEC_FLOOR_PATH, input, original, output, std::to_string(settings.compressionId),
           std::to_string(threads())},
          {},
          {}};
}

// vips composite2 BASE OVERLAY: the original is the base, the input blended over it.
std::optional<Command> PeerCommands::vips(const std::string& input, const std::string& original,
                                          const std::string& output,
                                          const std::optional<render::PngCompression>& png) const {
  if (!vips_) return std::nullopt;
  constexpr std::array FILTERS{"none", "sub", "up", "avg", "paeth", "all"};
  const std::string saved = png ? output + "[compression=" + std::to_string(png->level) +
                                      ",filter=" + FILTERS.at(static_cast<std::size_t>(png->filter)) + "]"
                                : output;
  return Command{
      {*vips_, "composite2", original, input, saved, "over"}, {"VIPS_CONCURRENCY=" + std::to_string(threads())}, {}};
}

// convert DESTINATION SOURCE -composite: the source over the destination. ImageMagick numbers
// the filters as PNG does, 5 for adaptive.
std::optional<Command> PeerCommands::convert(const std::string& input, const std::string& original,
                                             const std::string& output,
                                             const std::optional<render::PngCompression>& png) const {
  if (!convert_) return std::nullopt;
  std::vector<std::string> arguments{*convert_, "-limit", "thread",    std::to_string(threads()),
                                     original,  input,    "-composite"};
  if (png) {
    const int filter = Adaptive(*png) ? 5 : FilterType(png->filter);
    arguments.insert(arguments.end(), {"-define", "png:compression-level=" + std::to_string(png->level), "-define",
                                       "png:compression-filter=" + std::to_string(filter)});
  }
  arguments.push_back(output);
  return Command{arguments, {}, {}};
}

std::optional<Command> PeerCommands::oiiotool(const std::string& input, const std::string& original,
                                              const std::string& output, const std::optional<ExrSettings>& exr,
                                              int threads, const std::optional<render::PngCompression>& png) const {
  if (!oiiotool_) return std::nullopt;
  std::vector<std::string> arguments{*oiiotool_, "--threads", std::to_string(threads), input, original, "--over"};
  if (exr) {
    arguments.insert(arguments.end(), {"-d", exr->pixelType, "--compression", exr->compression});
  } else if (png) {
    // libpng's flags: PNG_FILTER_NONE is 8, each next type the next bit; all five for adaptive.
    const int flags = Adaptive(*png) ? 0xF8 : 8 << FilterType(png->filter);
    arguments.insert(arguments.end(), {"--attrib", "png:compressionLevel", std::to_string(png->level), "--attrib",
                                       "png:filter", std::to_string(flags)});
  }
  arguments.insert(arguments.end(), {"-o", output});
  return Command{arguments, {}, {}};
}

std::optional<Command> PeerCommands::oiiotoolFrames(int first, int last, const std::string& input,
                                                    const std::string& original, const std::string& output,
                                                    const std::optional<ExrSettings>& exr, int threads) const {
  std::optional<Command> command = oiiotool(input, original, output, exr, threads, DEFAULT_PNG);
  if (command) {
    const std::vector<std::string> frames{"--frames", std::to_string(first) + "-" + std::to_string(last)};
    command->arguments.insert(command->arguments.begin() + 1, frames.begin(), frames.end());
  }
  return command;
}

std::optional<Job> PeerCommands::oiiotoolFarm(int frames, const std::string& input, const std::string& original,
                                              const std::string& output, const std::optional<ExrSettings>& exr) const {
  if (!oiiotool_) return std::nullopt;
  Job farm;
  const int processes = std::min(threads(), frames);
  for (int p = 0; p < processes; ++p) {
    const int first = 1 + frames * p / processes, last = frames * (p + 1) / processes;
    farm.push_back(*oiiotoolFrames(first, last, input, original, output, exr, 1));
  }
  return farm;
}

}  // namespace pelund::bench
