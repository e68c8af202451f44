// Checks of a run's outputs made before its first frame: none of them is one of its inputs
// or another output, and every output's folder takes new files.
#pragma once

#include <sys/types.h>

#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <utility>

namespace pelund::render {

class OutputChecks {
 public:
  // Remembers an existing input by identity (device and inode, links followed).
  void addInput(std::string_view option, const std::string& file);

  // Throws BadInput naming both options and files when file is an input or an output
  // already added, or when its folder does not take a new file (tried once per folder).
  void addOutput(std::string_view option, const std::string& file);

 private:
  using Identity = std::pair<dev_t, ino_t>;
  std::map<Identity, std::string> inputs_;                // "--input 'a.png'"
  std::map<std::filesystem::path, std::string> outputs_;  // by absolute, normal path
  std::set<std::filesystem::path> foldersTried_;
};

}  // namespace pelund::render
