#include "Interruption.h"

#include <fcntl.h>
#include <signal.h>
#include <unistd.h>

#include <mutex>
#include <thread>

#include "AtomicWrite.h"
#include "Errors.h"

namespace pelund::render {
namespace {

constexpr int SIGNAL_EXIT_BASE = 128;

struct Reporting {
  std::mutex mutex;
  WrittenReport report;
};
Reporting& ReportingState() {
  static Reporting state;
  return state;
}

std::string SignalName(int signal) {
  switch (signal) {
    case SIGINT:
      return "SIGINT";
    case SIGTERM:
      return "SIGTERM";
    case SIGHUP:
      return "SIGHUP";
    default:
      return "signal " + std::to_string(signal);
  }
}

std::string FilesWritten(const std::vector<std::filesystem::path>& placed) {
  if (placed.empty()) return "nothing written";
  std::string text = "written:";
  for (const std::filesystem::path& file : placed) text += " " + QuotedName(file);
  return text;
}

[[noreturn]] void Stop(int signal) {
  const std::vector<std::filesystem::path> placed = pelund::AbandonWritesForGood();
  MessageLock().lock();  // held until the process ends
  std::string said;
  {
    const std::lock_guard lock(ReportingState().mutex);
    said = ReportingState().report ? ReportingState().report(placed) : FilesWritten(placed);
  }
  // A progress bar may hold the line.
  const std::string line = (isatty(STDERR_FILENO) ? "\n" : "") + std::string("pelund-render: stopped by ") +
                           SignalName(signal) + "; " + said + "\n";
  for (size_t done = 0; done < line.size();) {
    const ssize_t wrote = write(STDERR_FILENO, line.data() + done, line.size() - done);
    if (wrote <= 0) break;
    done += static_cast<size_t>(wrote);
  }
  _exit(SIGNAL_EXIT_BASE + signal);
}

}  // namespace

std::mutex& MessageLock() {
  static std::mutex lock;
  return lock;
}

void StopCleanlyOnSignals() {
  static int wakeUp[2] = {-1, -1};
  if (pipe2(wakeUp, O_CLOEXEC) != 0) return;
  // Whichever thread the signal reaches (a library may have started some before main), the
  // handler only passes it on, the one thing a handler may safely do.
  struct sigaction action {};
  action.sa_handler = [](int signal) {
    const auto number = static_cast<unsigned char>(signal);
    [[maybe_unused]] const ssize_t ignored = write(wakeUp[1], &number, 1);
  };
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int signal : STOPPING_SIGNALS) sigaction(signal, &action, nullptr);
  std::thread([] {
    unsigned char number = 0;
    while (read(wakeUp[0], &number, 1) != 1) {
    }
    Stop(number);
  }).detach();
}

ReportOnSignal::ReportOnSignal(WrittenReport report) {
  const std::lock_guard lock(ReportingState().mutex);
  ReportingState().report = std::move(report);
}

ReportOnSignal::~ReportOnSignal() {
  const std::lock_guard lock(ReportingState().mutex);
  ReportingState().report = nullptr;
}

}  // namespace pelund::render
