// What the plug-in must decide, stated from the values a script chose, never from the plug-in's
// own code: the record each pre-render leaves, the rectangles it negotiates, the composite mode
// of the blend, the About text and the version global setup reports.
#pragma once

#include <optional>
#include <string>

#include "HostInterface.h"
#include "Script.h"

namespace pelund_fuzz {

struct ExpectedRecord {
  double opacityFraction;
  A_long mode;
  A_long placement;
  bool rgbOnly;
};

ExpectedRecord RecordOf(const Params& params);

// True for the colour modes, Luminosity and every item before it; false for the matte and alpha group.
bool RgbOnlyApplies(A_long item);

// The blend's record for what a render reads, whatever bits it holds.
PF_CompositeMode CompositeModeOf(double opacityFraction, A_long item, bool rgbOnly);

struct ExpectedExtent {
  PF_LRect result;
  PF_LRect max;
  PF_RenderOutputFlags flags;
};

// The output's rectangles and flags after a pre-render that got the layer.
ExpectedExtent ExtentOf(const PreRenderChoice& choice);

// Where a world is drawn: the part of it drawn and where that lands in the output.
struct ExpectedDraw {
  PF_LRect source;
  PF_LRect dest;
};

// A world goes to the host whole, at its offset from the output, for the host to clip, while
// each of its edges lies within 32 bits of the output's origin; beyond, its source and
// destination are clipped to the output together, and a world that then lands nowhere is not
// drawn at all.
std::optional<ExpectedDraw> DrawOf(const PF_EffectWorld& world, const PF_EffectWorld& output);

const std::string& AboutText();
// The packed version number: major, minor, bug-fix, stage and build in their bit fields.
A_long PackedVersion();

}  // namespace pelund_fuzz
