// The host's blend of one straight-alpha pixel, stated apart from the host's kernels: the
// equations of docs/transfer-modes.md in double precision, one pixel at a time. The kernels
// compute in float, so a blend agrees with this within a tolerance, not bit for bit.
#pragma once

#include <optional>

#include "HostInterface.h"

namespace pelund_fuzz {

struct Channels {
  double r, g, b, a;
};

struct StatedPixel {
  Channels channels;
  bool exact;  // one of the two pixels as it was, bit for bit: no arithmetic came between
};

// The blend of source s over destination d at opacity o (0 to 1); none for the modes whose
// blend function jumps (the dodges, the burns, Vivid Light, Hard Mix), where float and double
// may land on either side of the jump.
std::optional<StatedPixel> ReferenceBlend(PF_TransferMode xfer, const Channels& s, const Channels& d, double o);

}  // namespace pelund_fuzz
