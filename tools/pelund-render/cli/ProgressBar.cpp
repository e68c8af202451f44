#include "ProgressBar.h"

#include <sys/ioctl.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <iostream>

#include "Errors.h"

namespace pelund::render {
namespace {

constexpr int FALLBACK_WIDTH = 80;
constexpr int MIN_BAR = 5;  // inside the brackets
constexpr int COMFORTABLE_BAR = 10;
constexpr int SECONDS_PER_MINUTE = 60;
constexpr int SECONDS_PER_HOUR = 3600;

std::string Clock(double seconds) {
  const long total = std::lround(seconds);
  char text[32];
  if (total >= SECONDS_PER_HOUR) {
    std::snprintf(text, sizeof text, "%ld:%02ld:%02ld", total / SECONDS_PER_HOUR,
                  total % SECONDS_PER_HOUR / SECONDS_PER_MINUTE, total % SECONDS_PER_MINUTE);
  } else {
    std::snprintf(text, sizeof text, "%ld:%02ld", total / SECONDS_PER_MINUTE, total % SECONDS_PER_MINUTE);
  }
  return text;
}

std::string Figures(const Progress& p, bool labelled) {
  const double seconds = p.elapsed.count();
  const double rate = seconds > 0 ? p.done / seconds : 0;
  char fps[32];
  std::snprintf(fps, sizeof fps, rate >= 10 ? "%.0f fps" : "%.1f fps", rate);
  const std::string left = rate > 0 ? Clock((p.total - p.done) / rate) : "-";
  std::string text = std::to_string(p.done) + "/" + std::to_string(p.total);
  if (labelled) text += " frame " + std::to_string(p.frame);
  return text + " " + Clock(seconds) + (labelled ? " elapsed " : " ") + fps + " " + left + " left";
}

std::string Bar(const Progress& p, int inside) {
  const int filled = p.total > 0 ? static_cast<int>(static_cast<long long>(p.done) * inside / p.total) : inside;
  return "[" + std::string(filled, '#') + std::string(inside - filled, '.') + "] ";
}

int TerminalWidth() {
  winsize size{};
  if (ioctl(STDERR_FILENO, TIOCGWINSZ, &size) == 0 && size.ws_col > 0) return size.ws_col;
  const char* columns = std::getenv("COLUMNS");
  const int fromEnvironment = columns != nullptr ? std::atoi(columns) : 0;
  return fromEnvironment > 0 ? fromEnvironment : FALLBACK_WIDTH;
}

}  // namespace

std::string ProgressLine(const Progress& progress, int width) {
  const int room = width - 1;
  for (const bool labelled : {true, false}) {
    const std::string figures = Figures(progress, labelled);
    const int inside = room - static_cast<int>(figures.size()) - 3;
    if (inside >= (labelled ? COMFORTABLE_BAR : MIN_BAR)) return Bar(progress, inside) + figures;
  }
  const std::string figures = Figures(progress, false);
  return figures.substr(0, static_cast<size_t>(std::max(room, 0)));
}

bool RedrawDue(const Progress& progress, std::chrono::duration<double> lastDrawn) {
  return progress.done <= 1 || progress.done == progress.total || progress.elapsed - lastDrawn >= MIN_REDRAW_INTERVAL;
}

std::string SummaryLine(int frames, std::chrono::duration<double> elapsed) {
  const double seconds = elapsed.count();
  char text[96];
  if (seconds < SECONDS_PER_MINUTE)
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  else
    std::snprintf(text, sizeof text, "%s", Clock(seconds).c_str());
  char rate[48];
  std::snprintf(rate, sizeof rate, "%.2f", seconds > 0 ? frames / seconds : 0.0);
  return std::to_string(frames) + (frames == 1 ? " frame in " : " frames in ") + text + ", " + rate +
         " frames per second";
}

ProgressReport::ProgressReport(int total, bool verbose)
    : total_(total), width_(!verbose && isatty(STDERR_FILENO) != 0 ? TerminalWidth() : 0), verbose_(verbose) {}

void ProgressReport::frameDone(int frame, std::string_view output, std::string_view phases) {
  ++done_;
  if (width_ == 0) {
    std::cerr << "frame " << frame << " (" << done_ << "/" << total_ << ") " << Escaped(output);
    if (verbose_ && !phases.empty()) std::cerr << ": " << phases;
    std::cerr << "\n";
    return;
  }
  const Progress progress{done_, total_, frame, std::chrono::steady_clock::now() - start_};
  if (!RedrawDue(progress, lastDrawn_)) return;
  lastDrawn_ = progress.elapsed;
  // Back to the line's start, and clear what a longer line left behind.
  std::cerr << "\r" << ProgressLine(progress, width_) << "\x1b[K" << std::flush;
}

void ProgressReport::finish() {
  if (finished_) return;
  finished_ = true;
  if (width_ > 0 && done_ > 0) std::cerr << "\n";
  std::cerr << "pelund-render: " << SummaryLine(done_, std::chrono::steady_clock::now() - start_) << "\n";
}

// A run that stops on an error ends the bar's line, without a summary.
ProgressReport::~ProgressReport() {
  if (!finished_ && width_ > 0 && done_ > 0) std::cerr << "\n";
}

}  // namespace pelund::render
