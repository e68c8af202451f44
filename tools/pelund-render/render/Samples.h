// Built-in sample layers, chosen so that every mode's character shows: saturated hues and
// a full range of lightness, soft and hard alpha edges, half-transparent areas, a grey ramp
// for the luma mattes, and colour kept under zero alpha.
#pragma once

#include "Image.h"

namespace pelund::render {

struct SampleLayers {
  simhost::Image input;     // a feathered disc and a hard square cut from a hue sweep
  simhost::Image original;  // a hard-edged warm-to-cool panel with a grey ramp, and a half-transparent disc
};

SampleLayers MakeSampleLayers(simhost::Depth depth);

}  // namespace pelund::render
