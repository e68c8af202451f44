// The bundle's resource seal, Contents/_CodeSignature/CodeResources: every resource file with
// its SHA-1 (for older systems' "files") and SHA-256 ("files2"), and the standard rules.
#pragma once

#include <filesystem>
#include <string>

namespace pelund {

// Seals Contents/Resources; Info.plist and PkgInfo are bound elsewhere or omitted by the
// rules, the executable is the signed code. Anything else in Contents is an error.
std::string EncodeCodeResources(const std::filesystem::path& bundle, const std::string& executable);

}  // namespace pelund
