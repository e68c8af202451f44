// Amounts of memory as people type and read them: 512M, 8G, 1.5GiB.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pelund::render {

// A number with an optional unit K, M, G or T (powers of 1024; "B" and "iB" may follow, any
// case); a bare number counts bytes. Throws BadInput naming option unless it is above zero.
std::uint64_t ParseByteSize(std::string_view option, std::string_view text);

// The largest unit that keeps the number at 1 or more, one decimal where it is not whole.
std::string ByteSizeText(std::uint64_t bytes);

// Of the machine; 0 when the system does not say.
std::uint64_t PhysicalMemoryBytes();

}  // namespace pelund::render
