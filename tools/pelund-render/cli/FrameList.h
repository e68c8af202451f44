// Frame lists as oiiotool and render queues write them: "1-10", "1-10x2" (every second),
// "1-10y2" (the ones x2 leaves out), "1,3,7-9".
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelund::render {

inline constexpr int MAX_FRAME_COUNT = 1000000;

// The frames in the order written. Throws BadInput naming option for a malformed part, a
// negative frame, a range that runs backwards, a frame listed twice, no frames or more than
// MAX_FRAME_COUNT frames. Ranges are counted, not walked.
std::vector<int> ParseFrameList(std::string_view option, std::string_view text);

// The shortest list in the same syntax with runs of consecutive frames joined: "1-3,5".
std::string FrameListText(const std::vector<int>& frames);

}  // namespace pelund::render
