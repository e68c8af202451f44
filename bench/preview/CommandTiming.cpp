#include "CommandTiming.h"

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <limits>
#include <stdexcept>
#include <thread>

extern char** environ;  // NOLINT(bugprone-reserved-identifier): POSIX's own name

namespace pelund::bench {
namespace {

int Run(const std::vector<std::string>& command) {
  std::vector<char*> arguments;
  for (const std::string& argument : command) arguments.push_back(const_cast<char*>(argument.c_str()));  // NOLINT
  arguments.push_back(nullptr);
  posix_spawn_file_actions_t quiet;
  posix_spawn_file_actions_init(&quiet);
  posix_spawn_file_actions_addopen(&quiet, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&quiet, 2, "/dev/null", O_WRONLY, 0);
  pid_t child = 0;
  const int spawned = posix_spawnp(&child, arguments[0], &quiet, nullptr, arguments.data(), environ);
  posix_spawn_file_actions_destroy(&quiet);
  if (spawned != 0) return -1;
  int status = 0;
  waitpid(child, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

double SecondsToRun(const std::vector<std::string>& command) {
  const auto start = std::chrono::steady_clock::now();
  const int status = Run(command);
  const std::chrono::duration<double> elapsed = std::chrono::steady_clock::now() - start;
  if (status != 0) throw std::runtime_error("'" + command.front() + "' failed with status " + std::to_string(status));
  return elapsed.count();
}

std::vector<double> FastestOfTurns(const std::vector<std::vector<std::string>>& commands, int runs) {
  std::vector<double> fastest(commands.size(), std::numeric_limits<double>::infinity());
  for (int run = 0; run < runs; ++run)
    for (size_t i = 0; i < commands.size(); ++i) fastest[i] = std::min(fastest[i], SecondsToRun(commands[i]));
  return fastest;
}

std::optional<std::string> FindProgram(const std::vector<std::string>& names) {
  for (const std::string& name : names)
    if (Run({name, "--version"}) == 0 || Run({name, "-version"}) == 0) return name;
  return std::nullopt;
}

std::string MachineLoad() {
  std::ifstream averages("/proc/loadavg");
  double one = 0, five = 0, fifteen = 0;
  averages >> one >> five >> fifteen;
  char text[96];
  std::snprintf(text, sizeof text, "%u cores, load %.1f %.1f %.1f", std::thread::hardware_concurrency(), one, five,
                fifteen);
  return text;
}

}  // namespace pelund::bench
