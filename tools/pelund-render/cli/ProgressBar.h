// Progress of a frame sequence on standard error: on a terminal one line redrawn in place,
// fitted to its width, at most a few times a second; otherwise one plain line per frame.
#pragma once

#include <chrono>
#include <string>
#include <string_view>

namespace pelund::render {

struct Progress {
  int done = 0, total = 0;
  int frame = 0;  // the one just finished
  std::chrono::duration<double> elapsed{};
};

// The bar and its figures in at most width - 1 columns, so the terminal never wraps: frames
// done of total, elapsed, frames per second and time left; the frame number, labels and
// then the bar give way as the width shrinks.
std::string ProgressLine(const Progress& progress, int width);

// Whether a terminal line is due: the first and last frames always, others when at least
// MIN_REDRAW_INTERVAL has passed since the last one drawn.
inline constexpr std::chrono::milliseconds MIN_REDRAW_INTERVAL{250};
bool RedrawDue(const Progress& progress, std::chrono::duration<double> lastDrawn);

// The line that ends a sequence: frames, time taken and frames per second.
std::string SummaryLine(int frames, std::chrono::duration<double> elapsed);

// Under Verbosity::VERBOSE one plain line per frame with its phases, on a terminal too.
class ProgressReport {
 public:
  explicit ProgressReport(int total, bool verbose = false);
  // phases: what the frame's steps took, said when verbose.
  void frameDone(int frame, std::string_view output, std::string_view phases = "");
  // Ends the bar and says the summary line.
  void finish();
  ~ProgressReport();
  ProgressReport(const ProgressReport&) = delete;
  ProgressReport& operator=(const ProgressReport&) = delete;

 private:
  int total_;
  int done_ = 0;
  int width_ = 0;  // of the terminal; 0 when standard error is none, or lines are wanted
  bool verbose_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point start_ = std::chrono::steady_clock::now();
  std::chrono::duration<double> lastDrawn_{};
};

}  // namespace pelund::render
