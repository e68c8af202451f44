#include "ModeAliases.h"

#include <array>

namespace pelund::render {
namespace {

// Names of the same operation only; operations the host lacks (source-atop, xor) get none.
constexpr std::array<ModeAlias, 14> ALIASES = {{
    {"dst-over", "Behind"},                   // ImageMagick
    {"destination-over", "Behind"},           // W3C
    {"under", "Behind"},                      // Nuke
    {"normal", "In Front"},                   // CSS
    {"over", "In Front"},                     // ImageMagick, oiiotool --over, Nuke
    {"src-over", "In Front"},                 // ImageMagick
    {"source-over", "In Front"},              // W3C
    {"exclusion", "Exclution"},               // CSS, ImageMagick, and the usual spelling
    {"saturate", "Saturation"},               // ImageMagick
    {"colorize", "Color"},                    // ImageMagick
    {"luminize", "Luminosity"},               // ImageMagick
    {"dst-out", "Silhouette Alpha"},          // ImageMagick
    {"destination-out", "Silhouette Alpha"},  // W3C
    {"stencil", "Silhouette Alpha"},          // Nuke
}};

// Sums keep alpha under one in the host (source-over's as + ab - as ab) where these add it,
// min(1, as + ab) or unclamped; the others differ in alpha, or outside the blended layer, where
// the host keeps the destination and these clear it (src, dst-in, mask, in).
constexpr std::array<InexactName, 16> INEXACT = {{
    {"plus", {"Add", "Luminescent Premul", "Add Alpha"}},            // ImageMagick, W3C, Nuke
    {"lighter", {"Add", "Luminescent Premul", "Add Alpha"}},         // W3C, canvas
    {"plus-lighter", {"Linear Dodge", "Add", "Add Alpha"}},          // CSS
    {"plus-darker", {"Linear Burn"}},                                // CSS
    {"max", {"Lighten"}},                                            // Nuke
    {"min", {"Darken"}},                                             // Nuke
    {"src", {"Copy"}},                                               // ImageMagick
    {"dst-in", {"Stencil Alpha"}},                                   // ImageMagick
    {"destination-in", {"Stencil Alpha"}},                           // W3C
    {"mask", {"Stencil Alpha"}},                                     // Nuke
    {"in", {"Stencil Alpha"}},                                       // Nuke
    {"out", {"Silhouette Alpha"}},                                   // Nuke
    {"atop", {"In Front"}},                                          // Nuke
    {"matte", {"In Front"}},                                         // Nuke
    {"minus", {"Classic Difference", "Difference", "Linear Burn"}},  // Nuke
    {"from", {"Classic Difference", "Difference", "Linear Burn"}},   // Nuke
}};

}  // namespace

std::span<const ModeAlias> ModeAliases() { return ALIASES; }

std::span<const InexactName> InexactNames() { return INEXACT; }

}  // namespace pelund::render
