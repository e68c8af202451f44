// Turns an image file's pixels into a layer as the host hands it to the effect: at the render
// depth, at its place, and downsampled as the host would.
#pragma once

#include "Options.h"
#include "pixels/Image.h"

namespace pelund::render {

// Each block of downsample x downsample pixels becomes one, the average weighted by alpha
// (colour under zero alpha kept as the plain average); the origin is divided likewise.
simhost::Image PlaceLayer(const simhost::Image& image, Point origin, int downsample, simhost::Depth depth);

}  // namespace pelund::render
