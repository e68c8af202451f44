// Which of an OpenEXR file's channels make the tool's RGBA, by name: R, G and B as colour
// (those missing read 0), A as alpha, Y alone as grey; the rest (depth, ids, other layers) are
// left out. A layer's channels ("diffuse.R") are taken only when the layer is asked for.
#pragma once

#include <OpenEXR/ImfChannelList.h>

#include <filesystem>
#include <string>
#include <string_view>

namespace pelund::render {

struct ExrChannelChoice {
  // Names to read by; a name the file lacks reads as its fill (colour 0, alpha 1).
  std::string red, green, blue, alpha;
  bool hasAlpha = false;
  bool grey = false;        // red names the luminance, which green and blue repeat
  int count = 0;            // channels taken
  int bytesPerChannel = 0;  // the widest of them
};

// The channels of layer (empty: those without a layer's prefix). Throws BadInput naming option
// and file, and the file's channels, when none of them is colour, when colour is held as
// luminance and chroma, or when a channel taken holds integers or is sub-sampled.
ExrChannelChoice ChooseExrChannels(const Imf::ChannelList& channels, std::string_view layer, std::string_view option,
                                   const std::filesystem::path& file);

}  // namespace pelund::render
