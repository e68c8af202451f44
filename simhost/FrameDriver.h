// Drives one frame through smart pre-render and smart render as the host does, from images.
#pragma once

#include <map>
#include <optional>

#include "Host.h"

namespace simhost {

// The time scale frames are driven at: a frame's time is its number.
inline constexpr A_u_long FRAME_TIME_SCALE = 24;

struct Frame {
  Image input;                             // the effect input, placed by its origin
  std::optional<Image> original;           // the layer before any effect; none: no pixels
  std::map<PF_ParamIndex, A_long> params;  // set on the host before the frame; others keep their values
  A_long time = 0;
  PF_RationalScale downsampleX{1, 1};
  PF_RationalScale downsampleY{1, 1};
  std::optional<PF_LRect> requestRect;  // default: the union of the input's and original's extents
  std::optional<A_long> refWidth;       // default: the layer (original, else input) at full size
  std::optional<A_long> refHeight;
};

struct FrameOutcome {
  PF_Err preRenderErr = PF_Err_NONE;
  std::optional<PF_Err> renderErr;  // none when the pre-render failed
  std::optional<Image> output;      // at the negotiated result_rect
  PF_PreRenderOutput preRender{};
};

PF_LRect ExtentOf(const Image& image);

// The frame's images move into the host: a caller that passes them as temporaries spares a copy.
FrameOutcome RenderFrame(Host& host, Frame frame);

}  // namespace simhost
