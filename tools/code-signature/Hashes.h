// The digests that Apple code signatures use: SHA-256 for code pages and special slots,
// SHA-1 beside it in the resource seal for older systems.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>

namespace pelund {

using Sha1Digest = std::array<uint8_t, 20>;
using Sha256Digest = std::array<uint8_t, 32>;

Sha1Digest Sha1(std::span<const uint8_t> data);
Sha256Digest Sha256(std::span<const uint8_t> data);

std::string Hex(std::span<const uint8_t> data);

}  // namespace pelund
