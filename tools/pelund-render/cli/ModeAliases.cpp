#include "ModeAliases.h"

#include <array>

namespace pelund::render {
namespace {

// Names of the same operation only; operations the host lacks (source-atop, xor) get none.
constexpr std::array<ModeAlias, 19> ALIASES = {{
    {"src", "Copy"},                          // ImageMagick
    {"dst-over", "Behind"},                   // ImageMagick
    {"destination-over", "Behind"},           // W3C
    {"normal", "In Front"},                   // CSS
    {"over", "In Front"},                     // ImageMagick, oiiotool --over
    {"src-over", "In Front"},                 // ImageMagick
    {"source-over", "In Front"},              // W3C
    {"plus-darker", "Linear Burn"},           // CSS: clamped sum less one
    {"plus", "Add"},                          // ImageMagick, W3C
    {"lighter", "Add"},                       // W3C, canvas
    {"plus-lighter", "Linear Dodge"},         // CSS: clamped sum
    {"exclusion", "Exclution"},               // CSS, ImageMagick, and the usual spelling
    {"saturate", "Saturation"},               // ImageMagick
    {"colorize", "Color"},                    // ImageMagick
    {"luminize", "Luminosity"},               // ImageMagick
    {"dst-in", "Stencil Alpha"},              // ImageMagick
    {"destination-in", "Stencil Alpha"},      // W3C
    {"dst-out", "Silhouette Alpha"},          // ImageMagick
    {"destination-out", "Silhouette Alpha"},  // W3C
}};

}  // namespace

std::span<const ModeAlias> ModeAliases() { return ALIASES; }

}  // namespace pelund::render
