#include "InstalledFiles.h"

namespace pelund::render {

std::filesystem::path InstalledOrBuilt(std::string_view fileName, const std::filesystem::path& built) {
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) {
    std::filesystem::path installed = self.parent_path().parent_path() / "lib" / fileName;
    if (std::filesystem::is_regular_file(installed, error)) return installed;
  }
  return built;
}

}  // namespace pelund::render
