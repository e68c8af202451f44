// The worlds a scripted render hands the plug-in.
#pragma once

#include "Script.h"
#include "pixels/Image.h"

namespace pelund_fuzz {

// Pixels of a pattern that the seed chooses, at the world's place.
simhost::Image MakeImage(simhost::Depth depth, const WorldChoice& world);

// The output world's extent; its right and bottom edges stay 32-bit coordinates.
PF_LRect OutputRect(const WorldChoice& world);

}  // namespace pelund_fuzz
