// The fuzz input as a script of host steps. One description, Describe, serves both ways: the
// fuzzer reads a script out of its bytes and the seed generator writes the bytes of a script.
#pragma once

#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

#include "HostInterface.h"

namespace pelund_fuzz {

enum class Command : std::uint8_t {
  ABOUT,
  GLOBAL_SETUP,
  GLOBAL_SETDOWN,
  PARAMS_SETUP,
  UPDATE_PARAMS_UI,
  PRE_RENDER,
  RENDER,
  DISCARD_PRE_RENDER,  // the host gives up the pending render
  UNHANDLED,           // any selector the plug-in does not handle
};

// Host operations a fault can hit.
enum class FaultOp : std::uint8_t {
  NONE,
  ADD_PARAM,
  CHECKOUT_PARAM,
  CHECKIN_PARAM,
  FILL,
  COPY,
  TRANSFER_RECT,
  CHECKOUT_LAYER,
  CHECKOUT_LAYER_PIXELS,
  CHECKOUT_OUTPUT,
  REGISTER_WITH_AEGP,
  GET_NEW_EFFECT_FOR_EFFECT,
  UPDATE_PARAM_UI,
  DISPOSE_EFFECT,
  NEW_HANDLE,
  LOCK_HANDLE,
  HANDLE_SUITE,
  UTILITY_SUITE,
  PF_INTERFACE_SUITE,
  PARAM_UTILS_SUITE,
  EFFECT_SUITE,
};

struct FaultChoice {
  FaultOp op = FaultOp::NONE;
  std::uint8_t nth = 1;        // which call of the command fails, from 1
  bool null = false;           // hands back nothing, where the operation can; else an error
  std::uint32_t codeBits = 1;  // the error code's bits, never 0
};

struct Params {
  // Within the ranges a user can set, and a little beyond; else any 32-bit values.
  bool typical = true;
  A_long opacity = 100 << 16;
  A_long mode = 3;
  A_long placement = 2;
  A_long rgbOnly = 1;
  PF_ParamUIFlags rgbOnlyUiFlags = 0;
};

struct PreRenderChoice {
  bool deletesFailedData = true;  // whether the host calls the delete callback after a failure
  PF_RenderRequest request{};
  PF_LRect outputResult{};  // the output rects as the host hands them in
  PF_LRect outputMax{};
  PF_RenderOutputFlags flags = 0;
  PF_LRect layerResult{};  // what checkout_layer reports
  PF_LRect layerMax{};
  A_long refWidth = 0;
  A_long refHeight = 0;
  PF_RationalScale downsampleX{1, 1};
  PF_RationalScale downsampleY{1, 1};
  A_long time = 0;
  A_long timeStep = 1;
  A_u_long timeScale = 24;
};

// Typical parameter values: opacity from 0 to 100 percent (16.16), every menu item and one
// beyond each end, every placement and one beyond each end.
inline constexpr A_long TYPICAL_MAX_OPACITY = 100 << 16;
inline constexpr std::pair<A_long, A_long> TYPICAL_MODES{0, 42};
inline constexpr std::pair<A_long, A_long> TYPICAL_PLACEMENTS{0, 3};

// Rows of 32 pixels take every kernel's full vectors and its tails; larger worlds decide
// nothing new in the plug-in and only slow each execution.
inline constexpr std::uint8_t MAX_WORLD_SIDE = 32;

struct WorldChoice {
  // Where the world's top-left pixel lies from the output's, wrapping at the 32-bit edges; the
  // output's own from (0, 0). Near: within a byte's reach, so that worlds often overlap.
  bool near = true;
  A_long offsetX = 0;
  A_long offsetY = 0;
  std::uint8_t width = 0;
  std::uint8_t height = 0;
  std::uint32_t seed = 0;  // pixel contents
};

enum class RenderData : std::uint8_t {
  PENDING,  // what the last pre-render left, or null when it left nothing
  NONE,     // a render without a pre-render
  FORGED,   // a CompositeInfo of any bits, in place of the pending data
};

struct RenderChoice {
  std::uint8_t depth = 0;  // 8, 16 or 32 bits
  WorldChoice output;
  WorldChoice input;
  bool hasOriginal = true;
  WorldChoice original;
  // Stand-in worlds whose pixel calls are only recorded, the original of any size up to 2^31 - 1
  // a side: more than a host could hold, so that its edges may lie beyond 32 bits while it
  // covers the output. Only with the pending pre-render's data.
  bool standIn = false;
  A_long standInWidth = 1;
  A_long standInHeight = 1;
  RenderData data = RenderData::PENDING;
  std::uint64_t opacityBits = 0;  // of the forged CompositeInfo
  A_long mode = 0;
  A_long placement = 0;
  bool rgbOnly = false;
};

struct Step {
  Command command = Command::ABOUT;
  FaultChoice fault;
  bool setParams = false;
  Params params;
  PreRenderChoice preRender;
  RenderChoice render;
  PF_Cmd selector = 2;  // for Command::Unhandled
};

template <class Io>
void Describe(Io& io, PF_LRect& rect) {
  io(rect.left);
  io(rect.top);
  io(rect.right);
  io(rect.bottom);
}

template <class Io>
void Describe(Io& io, WorldChoice& world) {
  io.flag(world.near);
  if (world.near) {
    io.range(world.offsetX, A_long{-128}, A_long{127});
    io.range(world.offsetY, A_long{-128}, A_long{127});
  } else {
    io(world.offsetX);
    io(world.offsetY);
  }
  io.range(world.width, std::uint8_t{0}, MAX_WORLD_SIDE);
  io.range(world.height, std::uint8_t{0}, MAX_WORLD_SIDE);
  io(world.seed);
}

template <class Io>
void Describe(Io& io, PreRenderChoice& choice) {
  io.flag(choice.deletesFailedData);
  Describe(io, choice.request.rect);
  io(choice.request.field);
  io(choice.request.channel_mask);
  io(choice.request.preserve_rgb_of_zero_alpha);
  Describe(io, choice.outputResult);
  Describe(io, choice.outputMax);
  io(choice.flags);
  Describe(io, choice.layerResult);
  Describe(io, choice.layerMax);
  io(choice.refWidth);
  io(choice.refHeight);
  io(choice.downsampleX.num);
  io(choice.downsampleX.den);
  io(choice.downsampleY.num);
  io(choice.downsampleY.den);
  io(choice.time);
  io(choice.timeStep);
  io(choice.timeScale);
}

template <class Io>
void Describe(Io& io, RenderChoice& choice) {
  io.range(choice.depth, std::uint8_t{0}, std::uint8_t{2});
  Describe(io, choice.output);
  Describe(io, choice.input);
  io.flag(choice.hasOriginal);
  if (choice.hasOriginal) {
    Describe(io, choice.original);
    io.flag(choice.standIn);
    if (choice.standIn) {
      io.range(choice.standInWidth, A_long{0}, A_long{INT32_MAX});
      io.range(choice.standInHeight, A_long{0}, A_long{INT32_MAX});
    }
  }
  io.range(choice.data, RenderData::PENDING, RenderData::FORGED);
  if (choice.data == RenderData::FORGED) {
    io(choice.opacityBits);
    io(choice.mode);
    io(choice.placement);
    io.flag(choice.rgbOnly);
  }
}

template <class Io>
void Describe(Io& io, Step& step) {
  io.range(step.command, Command::ABOUT, Command::UNHANDLED);
  io.range(step.fault.op, FaultOp::NONE, FaultOp::EFFECT_SUITE);
  if (step.fault.op != FaultOp::NONE) {
    io.range(step.fault.nth, std::uint8_t{1}, std::uint8_t{8});
    io.flag(step.fault.null);
    io.range(step.fault.codeBits, std::uint32_t{1}, UINT32_MAX);
  }
  io.flag(step.setParams);
  if (step.setParams) {
    Params& p = step.params;
    io.flag(p.typical);
    if (p.typical) {
      io.range(p.opacity, A_long{0}, TYPICAL_MAX_OPACITY);
      io.range(p.mode, TYPICAL_MODES.first, TYPICAL_MODES.second);
      io.range(p.placement, TYPICAL_PLACEMENTS.first, TYPICAL_PLACEMENTS.second);
      io.range(p.rgbOnly, A_long{-1}, A_long{2});
    } else {
      io(p.opacity);
      io(p.mode);
      io(p.placement);
      io(p.rgbOnly);
    }
    io(p.rgbOnlyUiFlags);
  }
  if (step.command == Command::PRE_RENDER) Describe(io, step.preRender);
  if (step.command == Command::RENDER) Describe(io, step.render);
  if (step.command == Command::UNHANDLED) io(step.selector);
}

// Reads steps until the bytes run out; any byte string is a script.
std::vector<Step> Decode(const std::uint8_t* data, std::size_t size);
// The bytes that Decode reads as exactly these steps.
std::vector<std::uint8_t> Encode(std::vector<Step> steps);

}  // namespace pelund_fuzz
