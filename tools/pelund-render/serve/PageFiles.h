// The page's files, built into the program from serve/page/.
#pragma once

#include <span>
#include <string_view>

namespace pelund::render::serve {

struct PageFile {
  std::string_view path;  // "/page.js"
  std::string_view contentType;
  std::string_view text;
};

std::span<const PageFile> PageFiles();

// Stands in the page's HTML for the access token, which the server writes in.
inline constexpr std::string_view TOKEN_PLACEHOLDER = "{{TOKEN}}";

}  // namespace pelund::render::serve
