#include "Session.h"

#include <array>
#include <bit>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "Expected.h"
#include "OutputCheck.h"
#include "PelundPlugin.h"
#include "RecordingRender.h"
#include "Worlds.h"

namespace pelund_fuzz {
namespace {

using simhost::Depth;
using simhost::Image;

constexpr std::array<Depth, 3> DEPTHS{Depth::U8, Depth::U16, Depth::F32};

bool Handled(PF_Cmd cmd) {
  switch (cmd) {
    case PF_Cmd_ABOUT:
    case PF_Cmd_GLOBAL_SETUP:
    case PF_Cmd_GLOBAL_SETDOWN:
    case PF_Cmd_PARAMS_SETUP:
    case PF_Cmd_UPDATE_PARAMS_UI:
    case PF_Cmd_SMART_PRE_RENDER:
    case PF_Cmd_SMART_RENDER:
      return true;
    default:
      return false;
  }
}

// Runs body with one of the host's suites, as host-side code would.
template <class Suite>
void WithSuite(simhost::Host& host, const char* name, A_long version, const std::function<void(const Suite&)>& body) {
  host.runInCommand([&](PF_InData& in, PF_OutData&) {
    const void* suite = nullptr;
    in.pica_basicP->AcquireSuite(name, version, &suite);
    body(*static_cast<const Suite*>(suite));
    in.pica_basicP->ReleaseSuite(name, version);
  });
}

void WithHandleSuite(simhost::Host& host, const std::function<void(const PF_HandleSuite2&)>& body) {
  WithSuite(host, kPFHandleSuite, kPFHandleSuiteVersion2, body);
}

PF_Handle Forge(simhost::Host& host, const CompositeInfo& info) {
  PF_Handle handle = nullptr;
  WithHandleSuite(host, [&](const PF_HandleSuite2& suite) {
    handle = suite.host_new_handle(sizeof info);
    std::memcpy(suite.host_lock_handle(handle), &info, sizeof info);
    suite.host_unlock_handle(handle);
  });
  return handle;
}

std::string RectText(const PF_LRect& r) {
  return "(" + std::to_string(r.left) + ", " + std::to_string(r.top) + ", " + std::to_string(r.right) + ", " +
         std::to_string(r.bottom) + ")";
}

bool SameMode(const PF_CompositeMode& a, const PF_CompositeMode& b) {
  return a.xfer == b.xfer && a.rand_seed == b.rand_seed && a.opacity == b.opacity && a.rgb_only == b.rgb_only &&
         a.opacitySu == b.opacitySu;
}

bool SameRect(const PF_LRect& a, const PF_LRect& b) {
  return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

// An out_data whose every byte, padding included, holds one mark, so that any write shows.
class MarkedOutData {
 public:
  MarkedOutData() { std::memset(&out_, MARK, sizeof out_); }
  PF_OutData& out() { return out_; }
  // Whether a byte outside [from, from + size) lost its mark.
  bool writtenBeside(std::size_t from = 0, std::size_t size = 0) const {
    using Bytes = std::array<unsigned char, sizeof(PF_OutData)>;
    Bytes marks{};
    marks.fill(MARK);
    Bytes bytes{};
    std::memcpy(bytes.data(), &out_, sizeof out_);
    std::memcpy(bytes.data() + from, marks.data() + from, size);
    return bytes != marks;
  }

 private:
  static constexpr unsigned char MARK = 0xA5;
  PF_OutData out_{};
};

OutputStage StageAfter(const InjectedFault& fault, bool fired, bool draws) {
  switch (fired ? fault.op() : FaultOp::NONE) {
    case FaultOp::HANDLE_SUITE:
    case FaultOp::LOCK_HANDLE:
    case FaultOp::CHECKOUT_LAYER_PIXELS:
    case FaultOp::CHECKOUT_OUTPUT:
    case FaultOp::FILL:
      return OutputStage::UNTOUCHED;
    case FaultOp::CHECKOUT_PARAM:
    case FaultOp::COPY:
      return OutputStage::CLEARED;
    case FaultOp::TRANSFER_RECT:
      return OutputStage::BASE_COPIED;
    default:
      return draws ? OutputStage::COMPOSITED : OutputStage::CLEARED;
  }
}

}  // namespace

Session::Session() : host_(&EntryPointFunc) {}

void Session::fail(const std::string& message) {
  std::fprintf(stderr, "pelund-fuzz-host: %s\n%s", message.c_str(), host_.report().c_str());
  std::abort();
}

// The host checks every guard band after each pixel call and each command, and reports a
// broken one as a host error.
void Session::checkClean(const std::string& after) {
  if (!host_.hostErrors().empty()) fail("host contract broken after " + after + ": " + host_.hostErrors().front());
}

void Session::checkNoLeaks(const std::string& after) {
  const std::vector<std::string> leaks = host_.leaks();
  if (!leaks.empty()) fail("after " + after + ": " + leaks.front());
}

void Session::checkCode(const std::string& command, PF_Err err, const InjectedFault& fault, PF_Err unfaulted) {
  checkClean(command);
  PF_Err expected = unfaulted;
  if (fault.fired(host_.log())) {
    const std::optional<PF_Err> code = fault.expectedCode();
    if (!code) fail(command + " called an operation it has no use for");
    expected = *code;
  }
  if (err != expected) {
    fail(command + " returned " + std::to_string(err) + " where the fault explains " + std::to_string(expected));
  }
}

void Session::setParams(const Params& params) {
  params_ = params;
  host_.setParamValue(PARAM_OPACITY, params.opacity);
  host_.setParamValue(PARAM_MODE, params.mode);
  host_.setParamValue(PARAM_PLACEMENT, params.placement);
  host_.setParamValue(PARAM_RGB_ONLY, params.rgbOnly);
  if (paramsDeclared_) {
    host_.setParamUiFlags(PARAM_RGB_ONLY, params.rgbOnlyUiFlags);
    rgbOnlyUiFlags_ = params.rgbOnlyUiFlags;
  }
}

void Session::run(const Step& step) {
  if (step.setParams) setParams(step.params);
  const InjectedFault fault(step.fault, step.command);
  switch (step.command) {
    case Command::ABOUT:
      about(fault);
      break;
    case Command::GLOBAL_SETUP:
      globalSetup(fault);
      break;
    case Command::GLOBAL_SETDOWN:
      globalSetdown(fault);
      break;
    case Command::PARAMS_SETUP:
      paramsSetup(fault);
      break;
    case Command::UPDATE_PARAMS_UI:
      updateParamsUI(fault);
      break;
    case Command::PRE_RENDER:
      preRender(step.preRender, fault);
      break;
    case Command::RENDER:
      render(step.render, fault);
      break;
    case Command::DISCARD_PRE_RENDER:
      host_.discardPreRender();
      pending_.reset();
      checkClean("discarding the pre-render");
      break;
    case Command::UNHANDLED:
      unhandled(step.selector);
      break;
  }
  host_.faults().clear();
}

// The text, and not a byte else of out_data.
void Session::about(const InjectedFault& fault) {
  PF_InData in = host_.makeInData();
  MarkedOutData marked;
  PF_OutData& out = marked.out();
  host_.log().clear();
  fault.arm(host_.faults());
  checkCode("about", host_.call(PF_Cmd_ABOUT, in, out), fault);
  const std::string& text = AboutText();
  if (std::strncmp(out.return_msg, text.c_str(), sizeof out.return_msg) != 0) {
    fail("about wrote \"" + std::string(out.return_msg, strnlen(out.return_msg, sizeof out.return_msg)) +
         "\" where \"" + text + "\" belongs");
  }
  if (marked.writtenBeside(offsetof(PF_OutData, return_msg), sizeof out.return_msg)) {
    fail("about wrote into out_data beside return_msg");
  }
}

void Session::globalSetup(const InjectedFault& fault) {
  // A host sets a plug-in up once, until it sets it down.
  if (host_.globalData() != nullptr) return;
  // Bits of the host's own, which must survive.
  PF_OutData start{};
  start.out_flags = 0x00000401;
  start.out_flags2 = 0x00000003;
  host_.log().clear();
  fault.arm(host_.faults());
  const simhost::CommandResult result = host_.globalSetup(start);
  checkCode("global setup", result.err, fault);
  if ((result.err == PF_Err_NONE) != (result.out.global_data != nullptr)) {
    fail("global setup returned " + std::to_string(result.err) + (result.out.global_data ? " with" : " without") +
         " global data");
  }
  // Reported whatever fails after them.
  if (result.out.my_version != static_cast<A_u_long>(PackedVersion())) {
    fail("global setup reported version " + std::to_string(result.out.my_version));
  }
  if (result.out.out_flags != (start.out_flags | PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI) ||
      result.out.out_flags2 != (start.out_flags2 | PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE)) {
    fail("global setup reported flags " + std::to_string(result.out.out_flags) + " and " +
         std::to_string(result.out.out_flags2));
  }
  if (result.err != PF_Err_NONE) return;
  const simhost::Registration& registration = host_.registrations().back();
  if (registration.name != "Error!" || registration.refcon != nullptr) {
    fail("global setup registered as \"" + registration.name + "\" with a refcon");
  }
  const std::optional<simhost::HandleInfo> global = host_.handleInfo(result.out.global_data);
  AEGP_PluginID id = 0;
  if (!global || global->size != sizeof id || global->lockDepth != 0) {
    fail("global setup's global data is not an unlocked handle of 4 bytes");
  }
  std::memcpy(&id, global->bytes.data(), sizeof id);
  if (id != registration.id) fail("global data holds plug-in ID " + std::to_string(id));
}

void Session::globalSetdown(const InjectedFault& fault) {
  // A host releases every pending render before it sets the plug-in down.
  host_.discardPreRender();
  pending_.reset();
  const PF_Handle global = host_.globalData();
  host_.log().clear();
  fault.arm(host_.faults());
  checkCode("global setdown", host_.globalSetdown().err, fault);
  host_.faults().clear();
  // Refused the handle suite, the plug-in could not dispose of its global data.
  if (global != nullptr && fault.op() == FaultOp::HANDLE_SUITE && fault.fired(host_.log())) {
    WithHandleSuite(host_, [&](const PF_HandleSuite2& suite) { suite.host_dispose_handle(global); });
  }
  checkNoLeaks("global setdown");
}

void Session::paramsSetup(const InjectedFault& fault) {
  // Parameters are declared once per instance; a second declaration is no host's doing.
  if (paramsSent_) return;
  paramsSent_ = true;
  host_.log().clear();
  fault.arm(host_.faults());
  const PF_Err err = host_.paramsSetup().err;
  checkCode("parameter setup", err, fault);
  paramsDeclared_ = err == PF_Err_NONE;
}

void Session::updateParamsUI(const InjectedFault& fault) {
  if (!paramsDeclared_) return;
  const std::size_t updatesBefore = host_.paramUiUpdates().size();
  host_.log().clear();
  fault.arm(host_.faults());
  checkCode("parameter UI update", host_.updateParamsUI().err, fault);
  // RGB Only greyed out exactly while a matte or alpha mode is chosen; its other flags as they were.
  if (host_.paramUiUpdates().size() != updatesBefore) {
    const simhost::ParamUiUpdate& update = host_.paramUiUpdates().back();
    const PF_ParamUIFlags disabled = RgbOnlyApplies(params_.mode) ? 0 : PF_PUI_DISABLED;
    if (update.index != PARAM_RGB_ONLY || update.def.ui_flags != ((rgbOnlyUiFlags_ & ~PF_PUI_DISABLED) | disabled)) {
      fail("parameter UI update sent ui_flags " + std::to_string(update.def.ui_flags) + " for parameter " +
           std::to_string(update.index) + " with mode " + std::to_string(params_.mode));
    }
  }
  // Refused the effect suite, the plug-in could not dispose of its effect reference.
  if (fault.op() == FaultOp::EFFECT_SUITE && fault.fired(host_.log())) {
    for (const simhost::CallEntry& entry : host_.log().entries("AEGP_GetNewEffectForEffect")) {
      if (entry.err() != PF_Err_NONE) continue;
      const auto effect = std::bit_cast<AEGP_EffectRefH>(entry.pointer("effect"));
      WithSuite<AEGP_EffectSuite2>(host_, kAEGPEffectSuite, kAEGPEffectSuiteVersion2,
                                   [&](const AEGP_EffectSuite2& suite) { suite.AEGP_DisposeEffect(effect); });
    }
  }
}

void Session::preRender(const PreRenderChoice& choice, const InjectedFault& fault) {
  host_.discardPreRender();
  pending_.reset();
  // A host sets the effect up before its first frame.
  if (host_.globalData() == nullptr) globalSetup(InjectedFault({}, Command::GLOBAL_SETUP));
  if (!paramsSent_) paramsSetup(InjectedFault({}, Command::PARAMS_SETUP));
  if (!paramsDeclared_) return;
  host_.setDeletesFailedPreRenderData(choice.deletesFailedData);
  host_.setTime(choice.time, choice.timeStep, choice.timeScale);
  host_.setDownsample(choice.downsampleX, choice.downsampleY);
  host_.setInputLayer({choice.layerResult, choice.layerMax, choice.refWidth, choice.refHeight});
  simhost::PreRenderSetup setup;
  setup.request = choice.request;
  setup.resultRect = choice.outputResult;
  setup.maxResultRect = choice.outputMax;
  setup.flags = choice.flags;
  host_.log().clear();
  fault.arm(host_.faults());
  const simhost::PreRenderResult result = host_.smartPreRender(setup);
  checkCode("smart pre-render", result.err, fault);
  checkPreRender(choice, result, fault);
  if (result.renderMayFollow) {
    pending_ = RecordOf(params_);
    pendingData_ = result.output.pre_render_data;
  }
}

// The request for the layer, the record left for the render and the output's extent.
void Session::checkPreRender(const PreRenderChoice& choice, const simhost::PreRenderResult& result,
                             const InjectedFault& fault) {
  if (std::memcmp(&result.requestAfter, &choice.request, sizeof choice.request) != 0) {
    fail("smart pre-render changed the host's request");
  }
  PF_RenderRequest asked = choice.request;
  asked.preserve_rgb_of_zero_alpha = 1;
  for (const simhost::LayerCheckout& checkout : result.layerCheckouts) {
    if (checkout.index != PARAM_INPUT || checkout.checkoutId != 0 || checkout.time != choice.time ||
        checkout.timeStep != choice.timeStep || checkout.timeScale != choice.timeScale ||
        std::memcmp(&checkout.request, &asked, sizeof asked) != 0) {
      fail("smart pre-render asked for the layer otherwise than the host's request and time give");
    }
  }
  // Only a failed check-in comes after the extent is written.
  const bool written = result.err == PF_Err_NONE || (fault.op() == FaultOp::CHECKIN_PARAM && fault.fired(host_.log()));
  const ExpectedExtent extent =
      written ? ExtentOf(choice) : ExpectedExtent{choice.outputResult, choice.outputMax, choice.flags};
  if (!SameRect(result.output.result_rect, extent.result) || !SameRect(result.output.max_result_rect, extent.max) ||
      result.output.flags != extent.flags) {
    fail("smart pre-render left result " + RectText(result.output.result_rect) + ", max " +
         RectText(result.output.max_result_rect) + ", flags " + std::to_string(result.output.flags) + " where " +
         RectText(extent.result) + ", " + RectText(extent.max) + ", " + std::to_string(extent.flags) + " belong");
  }
  if (result.err != PF_Err_NONE) return;
  const std::optional<simhost::HandleInfo> data =
      host_.handleInfo(static_cast<PF_Handle>(result.output.pre_render_data));
  if (!data || data->lockDepth != 0 || data->bytes.size() < sizeof(CompositeInfo)) {
    fail("smart pre-render's data is not an unlocked handle holding the record");
  }
  CompositeInfo info{};
  std::memcpy(&info, data->bytes.data(), sizeof info);
  const ExpectedRecord want = RecordOf(params_);
  if (std::bit_cast<std::uint64_t>(info.opacityFraction) != std::bit_cast<std::uint64_t>(want.opacityFraction) ||
      info.mode != want.mode || info.placement != want.placement || info.rgbOnly != want.rgbOnly) {
    fail("smart pre-render's record holds opacity " + std::to_string(info.opacityFraction) + ", mode " +
         std::to_string(info.mode) + ", placement " + std::to_string(info.placement) + ", RGB Only " +
         std::to_string(info.rgbOnly) + " for parameters " + std::to_string(params_.opacity) + ", " +
         std::to_string(params_.mode) + ", " + std::to_string(params_.placement) + ", " +
         std::to_string(params_.rgbOnly));
  }
}

// The blend's call: its record as stated, the overlay onto the output, straight alpha, whole frame.
void Session::checkBlendCall(const PF_CompositeMode& mode, const void* overlayPixels, const void* outputPixels) {
  const simhost::CallEntry* call = host_.log().first("transfer_rect");
  if (call == nullptr) return;
  const PF_CompositeMode& got = call->compositeMode("mode");
  if (!SameMode(got, mode)) {
    fail("smart render blended with {xfer " + std::to_string(got.xfer) + ", seed " + std::to_string(got.rand_seed) +
         ", opacity " + std::to_string(got.opacity) + ", rgb_only " + std::to_string(got.rgb_only) + ", opacitySu " +
         std::to_string(got.opacitySu) + "} where {" + std::to_string(mode.xfer) + ", 0, " +
         std::to_string(mode.opacity) + ", " + std::to_string(mode.rgb_only) + ", " + std::to_string(mode.opacitySu) +
         "} belongs");
  }
  if (call->integer("quality") != PF_Quality_HI || call->integer("mode_flags") != PF_MF_Alpha_STRAIGHT ||
      call->integer("field") != PF_Field_FRAME || call->pointer("mask") != nullptr ||
      call->pointer("src") != overlayPixels || call->pointer("dst") != outputPixels) {
    fail("smart render's blend call is not of the overlay onto the output at high quality, straight, whole frame");
  }
}

void Session::render(const RenderChoice& choice, const InjectedFault& fault) {
  if (choice.standIn && choice.hasOriginal && choice.data == RenderData::PENDING && pending_) {
    renderStandIns(choice);
    return;
  }
  const Depth depth = DEPTHS.at(choice.depth);
  simhost::RenderSetup setup;
  setup.depth = depth;
  setup.bitdepth = static_cast<A_short>(depth);
  setup.outputRect = OutputRect(choice.output);
  const Image input = MakeImage(depth, choice.input, setup.outputRect);
  const std::optional<Image> original =
      choice.hasOriginal ? std::optional<Image>(MakeImage(depth, choice.original, setup.outputRect)) : std::nullopt;
  host_.setInputImage(input);
  host_.setOriginal(original);

  // The record the render reads, when it gets pre-render data at all.
  std::optional<ExpectedRecord> record;
  PF_Handle forged = nullptr;
  if (pending_ && choice.data == RenderData::FORGED) {
    const CompositeInfo info{std::bit_cast<double>(choice.opacityBits), choice.mode, choice.placement, choice.rgbOnly};
    forged = Forge(host_, info);
    setup.preRenderDataOverride = forged;
    record = ExpectedRecord{info.opacityFraction, info.mode, info.placement, info.rgbOnly};
  } else if (pending_ && choice.data == RenderData::PENDING) {
    record = pending_;
  } else {
    setup.preRenderDataOverride = nullptr;
  }

  host_.log().clear();
  fault.arm(host_.faults());
  const simhost::RenderResult result = host_.smartRender(setup);
  host_.faults().clear();
  pending_.reset();
  checkCode("smart render", result.err, fault, record ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM);

  const bool fired = fault.fired(host_.log());
  const std::optional<A_long> placement = record ? std::optional(record->placement) : std::nullopt;
  const bool draws = original && (placement == PLACEMENT_ON_TOP || placement == PLACEMENT_BEHIND);
  const OutputStage stage = record ? StageAfter(fault, fired, draws) : OutputStage::UNTOUCHED;
  Composite composite;
  if (draws) {
    const bool onTop = placement == PLACEMENT_ON_TOP;
    composite.base = onTop ? &input : &*original;
    composite.overlay = onTop ? &*original : &input;
    composite.mode = CompositeModeOf(record->opacityFraction, record->mode, record->rgbOnly);
    checkBlendCall(composite.mode, onTop ? result.originalPixels : result.inputPixels, result.outputPixels);
  } else if (host_.log().count("transfer_rect") + host_.log().count("copy") != 0) {
    fail("smart render drew without an original to draw or a placement to draw it by");
  }
  if (const std::string wrong = CheckOutput(*result.output, stage, composite); !wrong.empty()) {
    fail("smart render: " + wrong);
  }
  if (forged != nullptr) {
    WithHandleSuite(host_, [&](const PF_HandleSuite2& suite) { suite.host_dispose_handle(forged); });
  }
}

// The pixel calls of a render with stand-in worlds: each world drawn as DrawOf says, the base
// copied and the overlay blended with the stated record.
void Session::renderStandIns(const RenderChoice& choice) {
  const PF_LRect outputRect = OutputRect(choice.output);
  render_test::RecordingRender render;
  render.output = render_test::StandInWorld(outputRect.left, outputRect.top, outputRect.right - outputRect.left,
                                            outputRect.bottom - outputRect.top);
  render.input = render_test::StandInWorld(WorldLeft(choice.input, outputRect), WorldTop(choice.input, outputRect),
                                           choice.input.width, choice.input.height);
  render.original =
      render_test::StandInWorld(WorldLeft(choice.original, outputRect), WorldTop(choice.original, outputRect),
                                choice.standInWidth, choice.standInHeight);
  host_.log().clear();
  const PF_Err err = render.run(host_, pendingData_);
  host_.discardPreRender();
  const ExpectedRecord record = *pending_;
  pending_.reset();
  checkClean("smart render with stand-in worlds");
  if (err != PF_Err_NONE) fail("smart render with stand-in worlds returned " + std::to_string(err));

  const bool draws = record.placement == PLACEMENT_ON_TOP || record.placement == PLACEMENT_BEHIND;
  const bool onTop = record.placement == PLACEMENT_ON_TOP;
  const PF_EffectWorld& base = onTop ? render.input : render.original;
  const PF_EffectWorld& overlay = onTop ? render.original : render.input;
  const std::optional<ExpectedDraw> baseDraw = draws ? DrawOf(base, render.output) : std::nullopt;
  const std::optional<ExpectedDraw> overlayDraw = draws ? DrawOf(overlay, render.output) : std::nullopt;
  const std::string where =
      " of a " + std::to_string(render.original.width) + " x " + std::to_string(render.original.height) +
      " original at (" + std::to_string(render.original.origin_x) + ", " + std::to_string(render.original.origin_y) +
      ") over an output at (" + std::to_string(outputRect.left) + ", " + std::to_string(outputRect.top) + ")";
  if (render.copies.size() != (baseDraw ? 1U : 0U) || render.blends.size() != (overlayDraw ? 1U : 0U)) {
    fail("smart render made " + std::to_string(render.copies.size()) + " copies and " +
         std::to_string(render.blends.size()) + " blends" + where);
  }
  if (baseDraw) {
    const render_test::RecordedCopy& copy = render.copies.front();
    if (!render_test::SamePlace(copy.src, base) || !SameRect(copy.srcRect, baseDraw->source) ||
        !SameRect(copy.dstRect, baseDraw->dest)) {
      fail("smart render copied " + RectText(copy.srcRect) + " to " + RectText(copy.dstRect) + " where " +
           RectText(baseDraw->source) + " to " + RectText(baseDraw->dest) + " belongs" + where);
    }
  }
  if (overlayDraw) {
    const render_test::RecordedBlend& blend = render.blends.front();
    const PF_CompositeMode mode = CompositeModeOf(record.opacityFraction, record.mode, record.rgbOnly);
    if (!render_test::SamePlace(blend.src, overlay) || !SameRect(blend.srcRect, overlayDraw->source) ||
        blend.destX != overlayDraw->dest.left || blend.destY != overlayDraw->dest.top || !SameMode(blend.mode, mode)) {
      fail("smart render blended " + RectText(blend.srcRect) + " at (" + std::to_string(blend.destX) + ", " +
           std::to_string(blend.destY) + ") where " + RectText(overlayDraw->source) + " at " +
           RectText(overlayDraw->dest) + " belongs, or with another record" + where);
    }
  }
}

void Session::unhandled(PF_Cmd selector) {
  if (Handled(selector)) return;
  PF_InData in = host_.makeInData();
  MarkedOutData marked;
  host_.log().clear();
  const PF_Err err = host_.call(selector, in, marked.out());
  checkClean("selector " + std::to_string(selector));
  if (err != PF_Err_NONE) fail("selector " + std::to_string(selector) + " returned " + std::to_string(err));
  if (marked.writtenBeside()) fail("selector " + std::to_string(selector) + " wrote out_data");
}

void Session::finish() {
  host_.finish();
  checkClean("the host's teardown");
  checkNoLeaks("the host's teardown");
}

}  // namespace pelund_fuzz
