// A smart render with stand-in worlds whose pixel calls only record what the plug-in passes:
// for worlds the simulated host cannot hold (2^31 rows) and values it would refuse. The
// pre-render data, the suites and the command context are the host's.
#pragma once

#include <vector>

#include "Host.h"
#include "PelundPlugin.h"

namespace render_test {

// The source world is kept by value: the plug-in may pass its own copy of a world's record.
struct RecordedCopy {
  PF_EffectWorld src;
  PF_LRect srcRect, dstRect;
};

struct RecordedBlend {
  PF_EffectWorld src;
  PF_LRect srcRect;
  A_long destX, destY;
  PF_CompositeMode mode;
};

class RecordingRender {
 public:
  // Worlds as the stand-in callbacks hand them out; only sizes and origins matter.
  PF_EffectWorld input{};
  PF_EffectWorld output{};
  PF_EffectWorld original{};
  std::vector<RecordedCopy> copies;
  std::vector<RecordedBlend> blends;

  // Sends the smart render of the host's pending pre-render data; the original has pixels.
  PF_Err run(simhost::Host& host, void* preRenderData) {
    original.data = &originalPixel_;
    PF_InData in = host.makeInData();
    PF_UtilCallbacks utils = *in.utils;
    utils.fill = [](PF_ProgPtr, const PF_Pixel*, const PF_LRect*, PF_EffectWorld*) { return PF_Err{PF_Err_NONE}; };
    utils.copy = [](PF_ProgPtr, const PF_EffectWorld* src, PF_EffectWorld*, const PF_LRect* srcRect,
                    const PF_LRect* dstRect) {
      active->copies.push_back({*src, *srcRect, *dstRect});
      return PF_Err{PF_Err_NONE};
    };
    utils.transfer_rect = [](PF_ProgPtr, PF_Quality, PF_ModeFlags, PF_Field, const PF_LRect* srcRect,
                             const PF_EffectWorld* src, const PF_CompositeMode* mode, const PF_MaskWorld*, A_long destX,
                             A_long destY, PF_EffectWorld*) {
      active->blends.push_back({*src, *srcRect, destX, destY, *mode});
      return PF_Err{PF_Err_NONE};
    };
    in.utils = &utils;
    in.inter.checkout_param = [](PF_ProgPtr, PF_ParamIndex, A_long, A_long, A_u_long, PF_ParamDef* param) {
      param->u.ld = active->original;
      return PF_Err{PF_Err_NONE};
    };
    in.inter.checkin_param = [](PF_ProgPtr, PF_ParamDef*) { return PF_Err{PF_Err_NONE}; };
    PF_SmartRenderCallbacks callbacks{};
    callbacks.checkout_layer_pixels = [](PF_ProgPtr, A_long, PF_EffectWorld** world) {
      *world = &active->input;
      return PF_Err{PF_Err_NONE};
    };
    callbacks.checkout_output = [](PF_ProgPtr, PF_EffectWorld** world) {
      *world = &active->output;
      return PF_Err{PF_Err_NONE};
    };
    PF_SmartRenderInput renderInput{};
    renderInput.pre_render_data = preRenderData;
    PF_SmartRenderExtra extra{&renderInput, &callbacks};
    PF_OutData out{};
    active = this;
    const PF_Err err = host.call(PF_Cmd_SMART_RENDER, in, out, nullptr, nullptr, &extra);
    active = nullptr;
    return err;
  }

 private:
  inline static RecordingRender* active = nullptr;  // the render under way; one at a time
  unsigned char originalPixel_ = 0;
};

// A world of the given size whose top-left pixel lies at (x, y).
inline PF_EffectWorld StandInWorld(A_long x, A_long y, A_long width, A_long height) {
  PF_EffectWorld world{};
  world.origin_x = x;
  world.origin_y = y;
  world.width = width;
  world.height = height;
  return world;
}

inline bool SamePlace(const PF_EffectWorld& a, const PF_EffectWorld& b) {
  return a.origin_x == b.origin_x && a.origin_y == b.origin_y && a.width == b.width && a.height == b.height;
}

}  // namespace render_test
