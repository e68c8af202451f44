#include "FrameSequence.h"

#include <unistd.h>

#include <cctype>
#include <cstdio>
#include <iostream>
#include <numeric>

#include "Errors.h"

namespace pelund::render {
namespace {

constexpr int kBarWidth = 40;
constexpr int kMaxDigits = 9;

struct FrameField {
  size_t start = std::string_view::npos;
  size_t length = 0;
  int width = 0;  // zero-padded to this many digits
};

// Locates the one frame field, or none.
FrameField FindField(std::string_view pattern, std::string_view option) {
  FrameField field;
  for (size_t i = pattern.find('%'); i != std::string_view::npos; i = pattern.find('%', i + 1)) {
    size_t end = i + 1;
    while (end < pattern.size() && std::isdigit(static_cast<unsigned char>(pattern[end]))) ++end;
    const std::string_view digits = pattern.substr(i + 1, end - i - 1);
    const bool valid =
        end < pattern.size() && pattern[end] == 'd' && (digits.empty() || digits[0] == '0') && digits.size() <= 3;
    if (!valid)
      throw BadInput(std::string(option) + " '" + std::string(pattern) +
                     "': only %d or %0Nd may stand for the frame number");
    if (field.start != std::string_view::npos)
      throw BadInput(std::string(option) + " '" + std::string(pattern) + "': more than one frame number");
    field = {i, end + 1 - i, digits.empty() ? 0 : std::min(std::stoi(std::string(digits)), kMaxDigits)};
  }
  return field;
}

}  // namespace

bool HasFrameNumber(std::string_view pattern, std::string_view option) {
  return FindField(pattern, option).start != std::string_view::npos;
}

std::string FileForFrame(std::string_view pattern, int frame, std::string_view option) {
  const FrameField field = FindField(pattern, option);
  if (field.start == std::string_view::npos) return std::string(pattern);
  char number[16];
  std::snprintf(number, sizeof number, "%0*d", field.width, frame);
  return std::string(pattern.substr(0, field.start)) + number + std::string(pattern.substr(field.start + field.length));
}

std::vector<int> FramesToRender(const Options& options) {
  if (!options.frames) return {0};
  std::vector<int> frames(options.frames->last - options.frames->first + 1);
  std::iota(frames.begin(), frames.end(), options.frames->first);
  return frames;
}

ProgressReport::ProgressReport(int total) : total_(total), terminal_(isatty(STDERR_FILENO) != 0) {}

void ProgressReport::frameDone(int frame, std::string_view output) {
  ++done_;
  if (!terminal_) {
    std::cerr << "frame " << frame << " (" << done_ << "/" << total_ << ") " << output << "\n";
    return;
  }
  const int filled = done_ * kBarWidth / total_;
  std::cerr << "\r[" << std::string(filled, '#') << std::string(kBarWidth - filled, '.') << "] " << done_ << "/"
            << total_ << " frame " << frame << std::flush;
}

ProgressReport::~ProgressReport() {
  if (terminal_ && done_ > 0) std::cerr << "\n";
}

}  // namespace pelund::render
