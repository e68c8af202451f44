// File names of image sequences: "%d" or "%0Nd", a run of "#" (as many digits, a lone "#"
// four), "[####]" as the render queue writes it, and "@" (one digit each; runs combine, "#@@"
// is six) in a name stand for the frame number, padded with zeros to that width; a wider
// number is written whole. A name that exists as written is that file, whatever it holds.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelund::render {

bool HasFrameNumber(std::string_view pattern, std::string_view option);

// The name for one frame; a name without a frame number is the same file on every frame.
// Throws BadInput naming option for any other '%' sequence, or for more than one number.
std::string FileForFrame(std::string_view pattern, int frame, std::string_view option);

// The frames whose files exist for pattern, in ascending order: names that FileForFrame
// gives for them, nothing else ("in.#.png" finds in.0007.png, not in.7.png).
std::vector<int> FramesOnDisk(std::string_view pattern, std::string_view option);

}  // namespace pelund::render
