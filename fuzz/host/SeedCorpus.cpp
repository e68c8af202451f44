// Writes the seed corpus: scripts that reach every command, every placement, every depth and a
// failure of every host operation the plug-in calls, and the regression inputs of findings.
// Usage: pelund-fuzz-host-seeds <folder>.
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <utility>
#include <vector>

#include "PelundPlugin.h"
#include "Script.h"

namespace {

using namespace pelund_fuzz;

Step Cmd(Command command) {
  Step step;
  step.command = command;
  return step;
}

Step Failing(Step step, FaultOp op, std::uint8_t nth = 1, bool null = false, std::uint32_t code = 1234) {
  step.fault = {op, nth, null, code};
  return step;
}

WorldChoice Near(std::int8_t x, std::int8_t y, std::uint8_t width, std::uint8_t height, std::uint32_t seed) {
  return {true, x, y, width, height, seed};
}

WorldChoice Far(A_long x, A_long y, std::uint8_t width, std::uint8_t height, std::uint32_t seed) {
  return {false, x, y, width, height, seed};
}

// A 16 x 16 layer at the origin.
Step PreRender() {
  Step step = Cmd(Command::PRE_RENDER);
  PreRenderChoice& c = step.preRender;
  c.request.rect = {0, 0, 16, 16};
  c.layerResult = c.layerMax = {0, 0, 16, 16};
  c.refWidth = c.refHeight = 16;
  return step;
}

// Input over the output; the original 12 x 12 at (4, 4) from its corner.
Step Render(std::uint8_t depth = 0) {
  Step step = Cmd(Command::RENDER);
  RenderChoice& c = step.render;
  c.depth = depth;
  c.output = Near(0, 0, 16, 16, 0);
  c.input = Near(0, 0, 16, 16, 1);
  c.original = Near(4, 4, 12, 12, 2);
  return step;
}

bool Within(A_long value, std::pair<A_long, A_long> range) { return value >= range.first && value <= range.second; }

Step WithParams(Step step, A_long opacity, A_long mode, A_long placement, A_long rgbOnly) {
  step.setParams = true;
  const bool typical = Within(opacity, {0, TYPICAL_MAX_OPACITY}) && Within(mode, TYPICAL_MODES) &&
                       Within(placement, TYPICAL_PLACEMENTS) && Within(rgbOnly, {-1, 2});
  step.params = {typical, opacity, mode, placement, rgbOnly, 0};
  return step;
}

std::vector<Step> Life(std::vector<Step> frames) {
  std::vector<Step> steps{Cmd(Command::GLOBAL_SETUP), Cmd(Command::PARAMS_SETUP), Cmd(Command::UPDATE_PARAMS_UI)};
  steps.insert(steps.end(), frames.begin(), frames.end());
  steps.push_back(Cmd(Command::GLOBAL_SETDOWN));
  return steps;
}

std::vector<Step> Frame(Step preRender = PreRender(), Step render = Render()) { return {preRender, render}; }

Step Forged(std::uint64_t opacityBits, A_long mode, A_long placement) {
  Step step = Render();
  step.render.data = RenderData::FORGED;
  step.render.opacityBits = opacityBits;
  step.render.mode = mode;
  step.render.placement = placement;
  step.render.rgbOnly = true;
  return step;
}

std::vector<std::pair<std::string, std::vector<Step>>> Seeds() {
  std::vector<std::pair<std::string, std::vector<Step>>> seeds;
  auto add = [&](std::string name, std::vector<Step> steps) { seeds.emplace_back(std::move(name), std::move(steps)); };

  add("about", {Cmd(Command::ABOUT)});
  add("life", Life(Frame()));
  add("setdown-before-setup", {Cmd(Command::GLOBAL_SETDOWN), Cmd(Command::GLOBAL_SETUP), Cmd(Command::ABOUT)});
  add("render-without-pre-render", Life({Render()}));
  add("repeated-pre-renders", Life({PreRender(), PreRender(), Render()}));
  add("discarded-pre-render", Life({PreRender(), Cmd(Command::DISCARD_PRE_RENDER), Render()}));
  add("ui-updates-between", Life({WithParams(Cmd(Command::UPDATE_PARAMS_UI), 100 << 16, 35, 1, 1), PreRender(),
                                  Cmd(Command::UPDATE_PARAMS_UI), Render(), Cmd(Command::UPDATE_PARAMS_UI)}));
  add("placement-on-top", Life(Frame(WithParams(PreRender(), 50 << 16, 6, 1, 1))));
  add("placement-none", Life(Frame(WithParams(PreRender(), 50 << 16, 6, 3, 0))));
  add("matte-mode", Life(Frame(WithParams(PreRender(), 25 << 16, 41, 2, 2))));
  add("depth-16", Life(Frame(PreRender(), Render(1))));
  add("depth-32", Life(Frame(PreRender(), Render(2))));
  Step noOriginal = Render();
  noOriginal.render.hasOriginal = false;
  add("no-original", Life(Frame(PreRender(), noOriginal)));
  Step empty = Render();
  empty.render.input.width = 0;
  empty.render.original.height = 0;
  add("empty-worlds", Life(Frame(PreRender(), empty)));
  Step overlap = Render();
  overlap.render.original = Near(-8, -3, 20, 20, 4);
  overlap.render.input = Near(5, 5, 6, 6, 5);
  add("partial-overlap", Life(Frame(PreRender(), overlap)));
  Step far = Render();
  far.render.output = Far(-1000000, 2000000, 16, 16, 0);
  far.render.original = Far(INT32_MIN + 8, INT32_MAX - 100, 32, 32, 3);
  add("far-worlds", Life(Frame(PreRender(), far)));
  Step downsampled = PreRender();
  downsampled.preRender.downsampleX = {1, 0};
  downsampled.preRender.downsampleY = {INT32_MAX, 1};
  downsampled.preRender.refWidth = INT32_MAX;
  add("downsample-extremes", Life(Frame(downsampled)));
  Step wide = PreRender();
  wide.preRender.layerMax = {100, 50, 800, 600};
  wide.preRender.refWidth = 1920;
  wide.preRender.refHeight = 1080;
  wide.preRender.outputResult = {-5, -5, 3, 3};
  add("widened-extent", Life(Frame(wide)));
  add("opacity-extremes", Life(Frame(WithParams(PreRender(), INT32_MIN, 0, 2, -1))));
  add("forged-nan-opacity", Life({PreRender(), Forged(0x7FF8000000000000u, 33, 1)}));
  add("forged-infinite-opacity", Life({PreRender(), Forged(0xFFF0000000000000u, 1000, 2)}));
  add("unhandled-selectors", {[] {
                                Step s = Cmd(Command::UNHANDLED);
                                s.selector = PF_Cmd_RENDER;
                                return s;
                              }(),
                              [] {
                                Step s = Cmd(Command::UNHANDLED);
                                s.selector = 0x7FFFFFFF;
                                return s;
                              }()});

  // Every menu item, rendered at each depth with varied opacities, in inputs within the length cap.
  constexpr A_long ITEMS_PER_SEED = 5;
  for (A_long first = 1; first <= MODE_ITEM_COUNT; first += ITEMS_PER_SEED) {
    std::vector<Step> frames;
    for (A_long item = first; item < first + ITEMS_PER_SEED && item <= MODE_ITEM_COUNT; ++item) {
      const A_long opacity = (item * 37 % 100) << 16 | (item * 7919 & 0xFFFF);
      frames.push_back(WithParams(PreRender(), opacity, item, 1 + item % 2, 1));
      frames.push_back(Render(static_cast<std::uint8_t>(item % 3)));
    }
    add("modes-" + std::to_string(first) + "-to-" +
            std::to_string(std::min(first + ITEMS_PER_SEED - 1, A_long{MODE_ITEM_COUNT})),
        Life(frames));
  }

  // A tall original far down, its bottom edge beyond 32 bits, covering the output's last row:
  // a clip of that edge must keep every row, as base and as overlay.
  Step tall = Render();
  tall.render.output = Far(-1000000, INT32_MAX - 16, 16, 16, 0);
  tall.render.original = Far(-8, -8, 32, 32, 6);
  add("tall-original-beyond-32-bits", Life({PreRender(), tall, WithParams(PreRender(), 70 << 16, 13, 1, 1), tall}));

  // Copy at full opacity gives the source pixels themselves, bit for bit, at every depth; a
  // fuzzer seldom chooses exactly 100 %.
  std::vector<Step> copies;
  for (std::uint8_t depth = 0; depth < 3; ++depth) {
    copies.push_back(WithParams(PreRender(), 100 << 16, 1, 1 + depth % 2, depth == 1 ? 1 : 0));
    copies.push_back(Render(depth));
  }
  add("copy-at-full-opacity", Life(copies));

  // Originals 2^31 - 1 pixels tall and wide that meet the output, as stand-ins, as base and as
  // overlay: their far edges lie beyond 32 bits, and a clip of them must keep every row and column.
  std::vector<Step> huge;
  for (const A_long placement : {PLACEMENT_ON_TOP, PLACEMENT_BEHIND}) {
    for (const bool tall : {true, false}) {
      Step standIn = Render();
      standIn.render.output = Near(0, 0, 4, 3, 0);
      standIn.render.original = Near(1, 1, 0, 0, 0);
      standIn.render.standIn = true;
      standIn.render.standInWidth = tall ? 2 : INT32_MAX;
      standIn.render.standInHeight = tall ? INT32_MAX : 2;
      huge.push_back(WithParams(PreRender(), 60 << 16, 6, placement, 1));
      huge.push_back(standIn);
    }
  }
  add("huge-originals-beyond-32-bits", Life(huge));

  // Found by the fuzzer: a base 2^31 - 12 pixels right of the output, whose destination's
  // right edge saturates while its source's does not.
  Step farBase = Render();
  farBase.render.original = Far(INT32_MAX - 11, 4, 12, 12, 2);
  add("regress-copy-rect-sizes-base-2e31-from-output", Life(Frame(PreRender(), farBase)));

  add("fail-handle-suite-setup", {Failing(Cmd(Command::GLOBAL_SETUP), FaultOp::HANDLE_SUITE)});
  add("fail-utility-suite-setup", {Failing(Cmd(Command::GLOBAL_SETUP), FaultOp::UTILITY_SUITE, 1, true)});
  add("fail-new-handle-setup", {Failing(Cmd(Command::GLOBAL_SETUP), FaultOp::NEW_HANDLE)});
  add("fail-lock-setup", {Failing(Cmd(Command::GLOBAL_SETUP), FaultOp::LOCK_HANDLE)});
  add("fail-register", {Failing(Cmd(Command::GLOBAL_SETUP), FaultOp::REGISTER_WITH_AEGP), Cmd(Command::PARAMS_SETUP),
                        Cmd(Command::UPDATE_PARAMS_UI)});
  add("fail-handle-suite-setdown",
      {Cmd(Command::GLOBAL_SETUP), Failing(Cmd(Command::GLOBAL_SETDOWN), FaultOp::HANDLE_SUITE)});
  add("fail-add-param", {Failing(Cmd(Command::PARAMS_SETUP), FaultOp::ADD_PARAM, 3)});
  add("fail-interface-suite", Life({Failing(Cmd(Command::UPDATE_PARAMS_UI), FaultOp::PF_INTERFACE_SUITE)}));
  add("fail-new-effect", Life({Failing(Cmd(Command::UPDATE_PARAMS_UI), FaultOp::GET_NEW_EFFECT_FOR_EFFECT)}));
  add("fail-param-utils-suite", Life({Failing(Cmd(Command::UPDATE_PARAMS_UI), FaultOp::PARAM_UTILS_SUITE)}));
  add("fail-update-param-ui", Life({Failing(Cmd(Command::UPDATE_PARAMS_UI), FaultOp::UPDATE_PARAM_UI)}));
  add("fail-effect-suite", Life({Failing(Cmd(Command::UPDATE_PARAMS_UI), FaultOp::EFFECT_SUITE, 1, true)}));
  add("fail-dispose-effect", Life({Failing(Cmd(Command::UPDATE_PARAMS_UI), FaultOp::DISPOSE_EFFECT)}));
  add("fail-handle-suite-pre-render", Life(Frame(Failing(PreRender(), FaultOp::HANDLE_SUITE))));
  add("fail-new-handle-pre-render", Life(Frame(Failing(PreRender(), FaultOp::NEW_HANDLE))));
  add("fail-lock-pre-render", Life(Frame(Failing(PreRender(), FaultOp::LOCK_HANDLE))));
  add("fail-checkout-param", Life(Frame(Failing(PreRender(), FaultOp::CHECKOUT_PARAM, 3))));
  add("fail-checkout-layer", Life(Frame(Failing(PreRender(), FaultOp::CHECKOUT_LAYER))));
  Step undeleted = Failing(PreRender(), FaultOp::CHECKOUT_LAYER);
  undeleted.preRender.deletesFailedData = false;
  add("failed-pre-render-not-deleted", Life(Frame(undeleted)));
  add("fail-checkin-param", Life(Frame(Failing(PreRender(), FaultOp::CHECKIN_PARAM, 4))));
  add("fail-handle-suite-render", Life(Frame(PreRender(), Failing(Render(), FaultOp::HANDLE_SUITE))));
  add("fail-lock-render", Life(Frame(PreRender(), Failing(Render(), FaultOp::LOCK_HANDLE))));
  add("fail-checkout-layer-pixels", Life(Frame(PreRender(), Failing(Render(), FaultOp::CHECKOUT_LAYER_PIXELS))));
  add("null-layer-pixels", Life(Frame(PreRender(), Failing(Render(), FaultOp::CHECKOUT_LAYER_PIXELS, 1, true))));
  add("null-output", Life(Frame(PreRender(), Failing(Render(), FaultOp::CHECKOUT_OUTPUT, 1, true))));
  add("fail-fill", Life(Frame(PreRender(), Failing(Render(), FaultOp::FILL))));
  add("fail-original-checkout", Life(Frame(PreRender(), Failing(Render(), FaultOp::CHECKOUT_PARAM))));
  add("fail-copy", Life(Frame(PreRender(), Failing(Render(), FaultOp::COPY))));
  add("fail-transfer-rect", Life(Frame(PreRender(), Failing(Render(), FaultOp::TRANSFER_RECT, 1, false, 0x80000000u))));
  add("fail-original-checkin", Life(Frame(PreRender(), Failing(Render(), FaultOp::CHECKIN_PARAM))));
  return seeds;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: %s <corpus folder>\n", argv[0]);
    return 2;
  }
  for (const auto& [name, steps] : Seeds()) {
    const std::vector<std::uint8_t> bytes = Encode(steps);
    const std::string fileName = name.starts_with("regress-") ? name : "seed-" + name;
    std::ofstream file(std::string(argv[1]) + "/" + fileName, std::ios::binary);
    file.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!file) {
      std::fprintf(stderr, "%s: cannot write %s\n", argv[0], fileName.c_str());
      return 1;
    }
  }
  return 0;
}
