// Whole files in and out.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>
#include <vector>

namespace pelund {

// Throws FormatError naming the path and the system's reason.
std::vector<uint8_t> ReadFile(const std::filesystem::path& path);

// Through an AtomicFile, so that a failed run leaves the old file or none, never half a file. Throws FormatError naming
// the path.
void WriteFile(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace pelund
