// File names of image sequences: "%d" or "%0Nd" in a name stands for the frame number.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "Options.h"

namespace pelund::render {

bool HasFrameNumber(std::string_view pattern, std::string_view option);

// The name for one frame; a name without a frame number is the same file on every frame.
// Throws BadInput naming option for any other '%' sequence, or for more than one number.
std::string FileForFrame(std::string_view pattern, int frame, std::string_view option);

// The frames to render: the range asked for, or the single frame at time 0.
std::vector<int> FramesToRender(const Options& options);

// Draws a bar on a terminal, prints one line per frame otherwise; both on standard error.
class ProgressReport {
 public:
  explicit ProgressReport(int total);
  void frameDone(int frame, std::string_view output);
  ~ProgressReport();

 private:
  int total_;
  int done_ = 0;
  bool terminal_;
};

}  // namespace pelund::render
