#include "Session.h"

#include <array>
#include <bit>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

#include "OutputCheck.h"
#include "PelundPlugin.h"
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
  if (paramsDeclared_) host_.setParamUiFlags(PARAM_RGB_ONLY, params.rgbOnlyUiFlags);
}

void Session::run(const Step& step) {
  if (step.setParams) setParams(step.params);
  const InjectedFault fault(step.fault, step.command);
  switch (step.command) {
    case Command::ABOUT:
      host_.log().clear();
      fault.arm(host_.faults());
      checkCode("about", host_.about().err, fault);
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
      pendingPlacement_.reset();
      checkClean("discarding the pre-render");
      break;
    case Command::UNHANDLED:
      unhandled(step.selector);
      break;
  }
  host_.faults().clear();
}

void Session::globalSetup(const InjectedFault& fault) {
  // A host sets a plug-in up once, until it sets it down.
  if (host_.globalData() != nullptr) return;
  host_.log().clear();
  fault.arm(host_.faults());
  const simhost::CommandResult result = host_.globalSetup();
  checkCode("global setup", result.err, fault);
  if ((result.err == PF_Err_NONE) != (result.out.global_data != nullptr)) {
    fail("global setup returned " + std::to_string(result.err) + (result.out.global_data ? " with" : " without") +
         " global data");
  }
}

void Session::globalSetdown(const InjectedFault& fault) {
  // A host releases every pending render before it sets the plug-in down.
  host_.discardPreRender();
  pendingPlacement_.reset();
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
  host_.log().clear();
  fault.arm(host_.faults());
  checkCode("parameter UI update", host_.updateParamsUI().err, fault);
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
  pendingPlacement_.reset();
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
  if (result.renderMayFollow) pendingPlacement_ = params_.placement;
}

void Session::render(const RenderChoice& choice, const InjectedFault& fault) {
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

  // The placement the render reads, when it gets pre-render data at all.
  std::optional<A_long> placement;
  PF_Handle forged = nullptr;
  if (pendingPlacement_ && choice.data == RenderData::FORGED) {
    const CompositeInfo info{std::bit_cast<double>(choice.opacityBits), choice.mode, choice.placement, choice.rgbOnly};
    forged = Forge(host_, info);
    setup.preRenderDataOverride = forged;
    placement = choice.placement;
  } else if (pendingPlacement_ && choice.data == RenderData::PENDING) {
    placement = pendingPlacement_;
  } else {
    setup.preRenderDataOverride = nullptr;
  }

  host_.log().clear();
  fault.arm(host_.faults());
  const simhost::RenderResult result = host_.smartRender(setup);
  host_.faults().clear();
  pendingPlacement_.reset();
  checkCode("smart render", result.err, fault, placement ? PF_Err_NONE : PF_Err_BAD_CALLBACK_PARAM);

  const bool fired = fault.fired(host_.log());
  const bool draws = original && (placement == PLACEMENT_ON_TOP || placement == PLACEMENT_BEHIND);
  const OutputStage stage = placement ? StageAfter(fault, fired, draws) : OutputStage::UNTOUCHED;
  Composite composite;
  if (draws) {
    composite.base = placement == PLACEMENT_ON_TOP ? &input : &*original;
    composite.overlay = placement == PLACEMENT_ON_TOP ? &*original : &input;
  }
  if (const std::string wrong = CheckOutput(*result.output, stage, composite); !wrong.empty()) {
    fail("smart render: " + wrong);
  }
  if (forged != nullptr) {
    WithHandleSuite(host_, [&](const PF_HandleSuite2& suite) { suite.host_dispose_handle(forged); });
  }
}

void Session::unhandled(PF_Cmd selector) {
  if (Handled(selector)) return;
  PF_InData in = host_.makeInData();
  // Every byte, padding included, so that any write shows.
  using Bytes = std::array<unsigned char, sizeof(PF_OutData)>;
  Bytes before{};
  before.fill(0xA5);
  PF_OutData out;
  std::memcpy(&out, before.data(), sizeof out);
  host_.log().clear();
  const PF_Err err = host_.call(selector, in, out);
  checkClean("selector " + std::to_string(selector));
  if (err != PF_Err_NONE) fail("selector " + std::to_string(selector) + " returned " + std::to_string(err));
  Bytes after{};
  std::memcpy(after.data(), &out, sizeof out);
  if (after != before) fail("selector " + std::to_string(selector) + " wrote out_data");
}

void Session::finish() {
  host_.finish();
  checkClean("the host's teardown");
  checkNoLeaks("the host's teardown");
}

}  // namespace pelund_fuzz
