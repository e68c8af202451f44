// Each step of a frame done by the least that step needs, to set beside the tool's own: the codec
// decoding both layers alone (libspng, OpenEXR), a copy of their bytes for placement, the
// memory-limit loop over them for the render, and the codec encoding one frame alone.
#pragma once

#include <filesystem>
#include <vector>

#include "Options.h"

namespace pelund::bench {

// Both layers as their codec decodes them: 8-bit RGBA for PNG, half RGBA for OpenEXR.
struct DecodedLayers {
  std::vector<unsigned char> input, original;
  int width = 0, height = 0;
  bool exr = false;
};

struct FloorSettings {
  render::PngCompression png;
  int exrCompressionId = 0;
  int threads = 1;
};

double DecodeFloor(const std::filesystem::path& input, const std::filesystem::path& original, DecodedLayers& into);
double PlacementFloor(const DecodedLayers& layers);
double RenderFloor(DecodedLayers& layers, int threads);
// PNG in one zlib stream on one thread, as libspng writes it.
double EncodeFloor(const DecodedLayers& layers, const std::filesystem::path& output, const FloorSettings& settings);

}  // namespace pelund::bench
