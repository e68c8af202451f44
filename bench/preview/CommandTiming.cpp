#include "CommandTiming.h"

#include <fcntl.h>
#include <sched.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cstring>
#include <numeric>
#include <random>
#include <sstream>
#include <stdexcept>

extern char** environ;  // NOLINT(bugprone-reserved-identifier): POSIX's own name

namespace pelund::bench {
namespace {

constexpr int PEAK_FD = 3;  // where the launcher writes its command's peak and CPU time

// Everything the child needs, made before fork: between fork and exec only system calls run.
struct Prepared {
  std::vector<std::string> strings;
  std::vector<char*> arguments, environment;
  cpu_set_t cores{};
  bool pinned = false;
  int peakRead = -1, peakWrite = -1;  // the launcher writes the command's peak and CPU time here
};

Prepared Prepare(const Command& command) {
  Prepared p;
  std::vector<std::string> names;
  for (const std::string& extra : command.environment) names.push_back(extra.substr(0, extra.find('=') + 1));
  for (char** e = environ; *e != nullptr; ++e) {
    const std::string entry = *e;
    const bool replaced =
        std::any_of(names.begin(), names.end(), [&](const std::string& n) { return entry.starts_with(n); });
    if (!replaced) p.strings.push_back(entry);
  }
  const std::size_t firstArgument = p.strings.size() + command.environment.size();
  p.strings.insert(p.strings.end(), command.environment.begin(), command.environment.end());
  p.strings.emplace_back(PELUND_PEAK_LAUNCHER_PATH);
  p.strings.insert(p.strings.end(), command.arguments.begin(), command.arguments.end());
  for (std::size_t i = 0; i < p.strings.size(); ++i)
    (i < firstArgument ? p.environment : p.arguments).push_back(p.strings[i].data());
  p.environment.push_back(nullptr);
  p.arguments.push_back(nullptr);
  CPU_ZERO(&p.cores);
  for (const int core : command.cores) CPU_SET(core, &p.cores);
  p.pinned = !command.cores.empty();
  std::array<int, 2> ends{};
  if (pipe2(ends.data(), O_CLOEXEC) != 0) throw std::runtime_error("cannot make a pipe");
  p.peakRead = ends[0];
  p.peakWrite = ends[1];
  return p;
}

pid_t Start(Prepared& p) {
  const pid_t child = fork();
  if (child != 0) {
    close(p.peakWrite);
    p.peakWrite = -1;
    return child;
  }
  if (p.pinned && sched_setaffinity(0, sizeof p.cores, &p.cores) != 0) _exit(126);
  const int null = open("/dev/null", O_RDWR | O_CLOEXEC);
  dup2(null, 0);
  dup2(null, 1);
  dup2(null, 2);
  if (p.peakWrite == PEAK_FD ? fcntl(PEAK_FD, F_SETFD, 0) != 0 : dup2(p.peakWrite, PEAK_FD) != PEAK_FD) _exit(126);
  execvpe(p.arguments[0], p.arguments.data(), p.environment.data());
  _exit(127);
}

struct LauncherReport {
  double peakKib = -1, cpuSeconds = 0;  // peak negative when the launcher wrote none
};

LauncherReport ReadLauncherReport(Prepared& p) {
  std::string text;
  std::array<char, 64> chunk{};
  ssize_t got = 0;
  while ((got = read(p.peakRead, chunk.data(), chunk.size())) > 0)
    text.append(chunk.data(), static_cast<std::size_t>(got));
  close(p.peakRead);
  p.peakRead = -1;
  LauncherReport report;
  std::istringstream(text) >> report.peakKib >> report.cpuSeconds;
  return report;
}

}  // namespace

RunResult RunJob(const Job& job) {
  std::vector<Prepared> prepared;
  for (const Command& command : job) prepared.push_back(Prepare(command));
  std::vector<pid_t> children;
  children.reserve(prepared.size());
  const auto start = std::chrono::steady_clock::now();
  for (Prepared& p : prepared) children.push_back(Start(p));
  RunResult result;
  std::string failure;
  for (std::size_t i = 0; i < children.size(); ++i) {
    int status = 0;
    if (children[i] < 0 || waitpid(children[i], &status, 0) < 0) {
      close(prepared[i].peakRead);
      failure = "cannot run '" + job[i].arguments.front() + "'";
      continue;
    }
    const LauncherReport report = ReadLauncherReport(prepared[i]);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
      failure = "'" + job[i].arguments.front() + "' failed with status " + std::to_string(status);
    } else if (report.peakKib < 0) {
      failure = "no peak memory for '" + job[i].arguments.front() + "'";
    }
    result.peakBytes = std::max(result.peakBytes, report.peakKib * 1024.0);
    result.cpuSeconds += report.cpuSeconds;
  }
  result.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  if (!failure.empty()) throw std::runtime_error(failure);
  return result;
}

std::vector<std::vector<RunResult>> RunInTurns(const std::vector<Job>& jobs, int rounds) {
  std::vector<std::vector<RunResult>> results(jobs.size());
  std::vector<std::size_t> order(jobs.size());
  std::iota(order.begin(), order.end(), 0);
  std::mt19937 shuffler(1);
  for (int round = 0; round < rounds; ++round) {
    std::shuffle(order.begin(), order.end(), shuffler);
    for (const std::size_t j : order) results[j].push_back(RunJob(jobs[j]));
  }
  return results;
}

std::optional<std::string> FindProgram(const std::vector<std::string>& names) {
  for (const std::string& name : names) {
    for (const char* version : {"--version", "-version"}) {
      try {
        RunJob({Command{{name, version}, {}, {}}});
        return name;
      } catch (const std::runtime_error&) {
      }
    }
  }
  return std::nullopt;
}

std::vector<int> UsableCores() {
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  std::vector<int> cores;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) throw std::runtime_error("cannot read this process's cores");
  for (int core = 0; core < CPU_SETSIZE; ++core)
    if (CPU_ISSET(core, &allowed)) cores.push_back(core);
  return cores;
}

}  // namespace pelund::bench
