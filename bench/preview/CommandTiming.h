// Wall-clock times of whole programs, run as a user would run them.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace pelund::bench {

// Runs the command with its output discarded; throws std::runtime_error when it fails.
double SecondsToRun(const std::vector<std::string>& command);

// The fastest of runs of each command, the commands taking turns so that a change in the
// machine's load falls on all of them alike.
std::vector<double> FastestOfTurns(const std::vector<std::vector<std::string>>& commands, int runs);

// The first of the programs that is on the PATH and runs.
std::optional<std::string> FindProgram(const std::vector<std::string>& names);

// Cores and the load averages, as /proc/loadavg gives them.
std::string MachineLoad();

}  // namespace pelund::bench
