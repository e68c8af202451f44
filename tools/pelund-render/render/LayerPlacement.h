// Turns an image file's pixels into a layer as the host hands it to the effect: at the render
// depth, at its place, and downsampled as the host would.
#pragma once

#include "Image.h"
#include "Options.h"

namespace pelund::render {

// Each block of downsample x downsample pixels becomes one, the average weighted by alpha
// (colour under zero alpha kept as the plain average); the origin is divided likewise. An
// image already at the depth and not downsampled is the layer itself, moved to its origin:
// its values are in the depth's range, which converting them would keep.
simhost::Image PlaceLayer(simhost::Image image, Point origin, int downsample, simhost::Depth depth);

}  // namespace pelund::render
