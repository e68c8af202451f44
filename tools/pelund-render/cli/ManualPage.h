// The manual page and the bash completion, read off the option table when the tool is built.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pelund::render {

// troff source for man(1), section 1.
std::string ManualPage();

// A bash script that completes the tool's options, the words of options that take one of a few,
// modeNames after --mode, image files after the options that name one, folders and files.
std::string BashCompletion(const std::vector<std::string>& modeNames);

// Endings of the image files the completion offers, lower case.
inline constexpr std::string_view IMAGE_FILE_ENDINGS = "png|tif|tiff|exr|jpg|jpeg";

}  // namespace pelund::render
