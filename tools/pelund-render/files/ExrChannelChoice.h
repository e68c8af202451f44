// Which of an OpenEXR file's channels make the tool's RGBA, by name: R, G and B as colour
// (those missing read 0), A as alpha, Y alone as grey; the rest (depth, ids, other layers) are
// left out. A layer's channels ("diffuse.R", or those of a part named "diffuse") are taken only
// when the layer is asked for.
#pragma once

#include <OpenEXR/ImfHeader.h>

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace pelund::render {

struct ExrChannelChoice {
  int part = 0;  // of a multi-part file, the one holding them
  // Names to read by; a name the file lacks reads as its fill (colour 0, alpha 1).
  std::string red, green, blue, alpha;
  bool hasAlpha = false;
  bool grey = false;        // red names the luminance, which green and blue repeat
  int count = 0;            // channels taken
  int bytesPerChannel = 0;  // the widest of them
};

// The channels of layer: with none, the first part's without a layer's prefix; else the first
// part's whose names carry the layer's, or else those of the first part of the layer's name.
// Throws BadInput naming option and file, and the layers or channels there are, when no part
// holds the layer, when none of the channels is colour, when colour is held as luminance and
// chroma, or when a channel taken holds integers or is sub-sampled.
ExrChannelChoice ChooseExrChannels(std::span<const Imf::Header> parts, std::string_view layer, std::string_view option,
                                   const std::filesystem::path& file);

}  // namespace pelund::render
