// Writes that either replace the target whole or leave it as it was.
#pragma once

#include <filesystem>
#include <functional>

namespace pelund::render {

// Calls write with a fresh temporary path next to target (same folder, same extension, so
// format detection by name still works) and renames it over target once write returns.
// The temporary file is removed if write throws.
void WriteAtomically(const std::filesystem::path& target,
                     const std::function<void(const std::filesystem::path& temporary)>& write);

}  // namespace pelund::render
