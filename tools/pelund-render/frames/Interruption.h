// SIGINT, SIGTERM and SIGHUP end a run cleanly: the files being written are dropped, one line
// on standard error says what was written, and the exit status is 128 + the signal's number.
#pragma once

#include <csignal>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace pelund::render {

// The signals a user stops the tool with: Ctrl-C, kill, and the terminal closing.
inline constexpr int STOPPING_SIGNALS[] = {SIGINT, SIGTERM, SIGHUP};

// Before any work: the signals are passed to a thread of their own, so that the work on the
// way out is ordinary code rather than a signal handler's.
void StopCleanlyOnSignals();

// Held while progress goes to standard error, so that a signal's line comes after whole lines.
std::mutex& MessageLock();

// What was written, in words, from the files put in place so far: "frames written: 1-4".
using WrittenReport = std::function<std::string(const std::vector<std::filesystem::path>& placed)>;

// The report a signal gives while this lives; without one it lists the files.
class ReportOnSignal {
 public:
  explicit ReportOnSignal(WrittenReport report);
  ~ReportOnSignal();
  ReportOnSignal(const ReportOnSignal&) = delete;
  ReportOnSignal& operator=(const ReportOnSignal&) = delete;
};

}  // namespace pelund::render
