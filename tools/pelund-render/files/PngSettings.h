// How the tool deflates PNG files: written once here for the writer and for the benchmark,
// whose peers must write with the same settings to do the same work.
#pragma once

#include <array>

namespace pelund::render {

// zlib's fastest level with one fixed row filter: the default level with adaptive filtering
// took seconds for a 4K frame, for files only a few percent smaller.
inline constexpr int PNG_COMPRESSION_LEVEL = 1;

// Row filter types as the PNG format numbers them; each tool names them its own way.
inline constexpr std::array PNG_FILTER_NAMES{"none", "sub", "up", "avg", "paeth"};
inline constexpr int PNG_FILTER_TYPE = 1;  // SUB

// libpng's flag for one filter type (PNG_FILTER_NONE is 8, each next type the next bit).
inline constexpr int LibpngFilterFlag(int type) { return 8 << type; }

}  // namespace pelund::render
