// The command lines that make each program do the tool's work: the effect input over the
// original (the tool's default mode and placement) on the same cores with as many threads,
// written to the same format with the same settings.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "CommandTiming.h"
#include "Options.h"

namespace pelund::bench {

// What the tool writes without --png-compression, and the fastest setting the benchmark times;
// the text of either as --png-compression takes it.
inline constexpr render::PngCompression DEFAULT_PNG{};
inline constexpr render::PngCompression FASTEST_PNG{1, render::PngFilter::SUB};
std::string PngCompressionText(const render::PngCompression& compression);

// What an OpenEXR file holds, read from its header, so that peers write what the tool wrote.
struct ExrSettings {
  std::string compression;  // as oiiotool names it
  int compressionId = 0;    // OpenEXR's number for it
  std::string pixelType;    // half or float
};
ExrSettings ExrSettingsOf(const std::filesystem::path& file);

class PeerCommands {
 public:
  PeerCommands();

  // Everything the commands run on: this process's cores, each multi-threaded program with a thread for each.
  const std::vector<int>& cores() const { return cores_; }
  int threads() const { return static_cast<int>(cores_.size()); }

  Command ours(const std::string& input, const std::string& original, const std::string& output,
               std::vector<std::string> extra = {}) const;
  Command exrCodecFloor(const std::string& input, const std::string& original, const std::string& output,
                        const ExrSettings& settings) const;

  // Empty where the program is not installed; without png, the peer writes PNG at its own defaults.
  std::optional<Command> vips(const std::string& input, const std::string& original, const std::string& output,
                              const std::optional<render::PngCompression>& png) const;
  std::optional<Command> convert(const std::string& input, const std::string& original, const std::string& output,
                                 const std::optional<render::PngCompression>& png) const;
  // For a PNG output, png gives the settings (oiiotool's own defaults without); for OpenEXR, exr.
  std::optional<Command> oiiotool(const std::string& input, const std::string& original, const std::string& output,
                                  const std::optional<ExrSettings>& exr, int threads,
                                  const std::optional<render::PngCompression>& png) const;
  // A sequence in frames [first, last], file names with oiiotool's # for the frame number, PNG
  // written as the tool writes it by default.
  std::optional<Command> oiiotoolFrames(int first, int last, const std::string& input, const std::string& original,
                                        const std::string& output, const std::optional<ExrSettings>& exr,
                                        int threads) const;
  // As many single-threaded oiiotool processes as cores, each over its share of the frames.
  std::optional<Job> oiiotoolFarm(int frames, const std::string& input, const std::string& original,
                                  const std::string& output, const std::optional<ExrSettings>& exr) const;

 private:
  std::vector<int> cores_;
  std::optional<std::string> vips_, convert_, oiiotool_;
};

}  // namespace pelund::bench
