// Whole programs run as a user would run them, timed and their peak memory taken, in turns.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelund::bench {

struct Command {
  std::vector<std::string> arguments;
  std::vector<std::string> environment;  // NAME=VALUE added to this process's own
  std::vector<int> cores;                // the cores it may use; empty: this process's own
};

struct RunResult {
  double seconds = 0;
  double peakBytes = 0;   // the largest resident set of any of the job's processes
  double cpuSeconds = 0;  // user and system time of all the job's processes
};

// Commands started together and waited for together: one program, or a farm of them.
using Job = std::vector<Command>;

// Runs the job with its output discarded; throws std::runtime_error when a command fails.
RunResult RunJob(const Job& job);

// Each job's results by round: every round runs each job once, in an order of its own, so that a
// change in the machine's load falls on all of them alike and pairs from one round share it.
std::vector<std::vector<RunResult>> RunInTurns(const std::vector<Job>& jobs, int rounds);

// The first of the programs that is on the PATH and runs.
std::optional<std::string> FindProgram(const std::vector<std::string>& names);

// The cores this process may run on, which the commands inherit.
std::vector<int> UsableCores();

}  // namespace pelund::bench
