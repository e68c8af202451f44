// Frames for the benchmark: soft shapes that move from frame to frame over a gradient, under a
// veil of partial alpha in both layers, with a little grain in every channel, so that every pixel
// is blended and the files compress like rendered footage rather than like noise or flat colour.
#pragma once

#include <filesystem>
#include <string>

#include "Image.h"

namespace pelund::bench {

simhost::Image PaintFrame(simhost::Depth depth, int width, int height, int frame, int layer);

// Writes frames [1, count] of one layer as stem.0001.extension and so on, several at a time.
void WriteFrames(const std::filesystem::path& folder, const std::string& stem, const std::string& extension,
                 simhost::Depth depth, int width, int height, int count, int layer);

// The file name of one frame, as WriteFrames names it.
std::filesystem::path FrameFile(const std::filesystem::path& folder, const std::string& stem,
                                const std::string& extension, int frame);

}  // namespace pelund::bench
