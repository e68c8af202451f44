#include "OutputChecks.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>

#include "Errors.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;

std::optional<std::pair<dev_t, ino_t>> IdentityOf(const std::string& file) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) return std::nullopt;
  return std::pair{status.st_dev, status.st_ino};
}

// Creates and removes a file of its own there: only that shows what the folder allows.
void CheckFolderTakesFiles(const fs::path& folder, std::string_view option, const std::string& file) {
  std::string probe = (folder / ".pelund-render-probe-XXXXXX").string();
  const int fd = mkstemp(probe.data());
  if (fd < 0)
    throw BadInput(Quoted(option, file) + ": its folder " + QuotedName(folder) +
                   " does not take new files: " + std::strerror(errno));
  close(fd);
  unlink(probe.c_str());
}

}  // namespace

void OutputChecks::addInput(std::string_view option, const std::string& file) {
  if (const auto identity = IdentityOf(file)) inputs_.emplace(*identity, Quoted(option, file));
}

void OutputChecks::addOutput(std::string_view option, const std::string& file) {
  if (const auto identity = IdentityOf(file)) {
    const auto input = inputs_.find(*identity);
    if (input != inputs_.end())
      throw BadInput(Quoted(option, file) + " is the same file as " + input->second + "; it would overwrite an input");
  }
  std::error_code error;
  fs::path path = fs::weakly_canonical(fs::absolute(file), error);
  if (error) path = fs::absolute(file).lexically_normal();
  const auto [earlier, added] = outputs_.emplace(path, Quoted(option, file));
  if (!added && earlier->second != Quoted(option, file))
    throw BadInput(Quoted(option, file) + " is the same file as " + earlier->second + "; each output needs its own");
  const fs::path folder = path.parent_path();
  if (foldersTried_.insert(folder).second) CheckFolderTakesFiles(folder, option, file);
}

}  // namespace pelund::render
