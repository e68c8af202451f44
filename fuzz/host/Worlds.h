// The worlds a scripted render hands the plug-in.
#pragma once

#include "Script.h"
#include "pixels/Image.h"

namespace pelund_fuzz {

// The output world's extent; its right and bottom edges stay 32-bit coordinates.
PF_LRect OutputRect(const WorldChoice& world);

// Where the world's top-left pixel lies, wrapping at the 32-bit edges.
A_long WorldLeft(const WorldChoice& world, const PF_LRect& output);
A_long WorldTop(const WorldChoice& world, const PF_LRect& output);

// Pixels of a pattern that the seed chooses, at the world's place.
simhost::Image MakeImage(simhost::Depth depth, const WorldChoice& world, const PF_LRect& output);

}  // namespace pelund_fuzz
