// Image files dropped onto the page: kept in the served folder's "dropped" folder under their
// own names, never over a file there, and only once they read as images.
#pragma once

#include <string>

#include "ServedFolder.h"

namespace pelund::render::serve {

inline constexpr const char* DROPPED_FOLDER = "dropped";

// The dropped file's name relative to the folder ("dropped/a.png"). Throws BadInput for a
// name with a folder part, a hidden or non-image name, one already taken, or bytes that do not
// read as an image within the command line's size limits; nothing is left behind then.
std::string KeepDroppedImage(const ServedFolder& folder, const std::string& name, const std::string& bytes);

}  // namespace pelund::render::serve
