// Files the tool loads at run time: an installed copy (bin/) loads the one installed beside it
// (lib/), so that it keeps working when the build folder is gone; the program in the build
// folder, or any other, loads the one built with it.
#pragma once

#include <filesystem>
#include <string_view>

namespace pelund::render {

std::filesystem::path InstalledOrBuilt(std::string_view fileName, const std::filesystem::path& built);

}  // namespace pelund::render
