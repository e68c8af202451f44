#include "PluginSession.h"

#include <array>
#include <utility>

#include "Errors.h"
#include "FrameDriver.h"
#include "PelundPlugin.h"

namespace pelund::render {
namespace {

const std::filesystem::path& Existing(const std::filesystem::path& plugin) {
  std::error_code error;
  if (!std::filesystem::is_regular_file(plugin, error))
    throw BadInput(Quoted("--plugin", plugin) + ": no such plug-in file");
  return plugin;
}

void Check(PF_Err err, const std::string& what) {
  if (err != PF_Err_NONE) throw RenderFailure("the plug-in's " + what + " returned error " + std::to_string(err));
}

std::string AboutText(const PF_OutData& out) {
  std::string text(out.return_msg);
  for (char& c : text)
    if (c == '\r') c = '\n';
  return text;
}

}  // namespace

std::string PackedVersionText(A_u_long packed) {
  constexpr std::array<const char*, 4> STAGES = {"development", "alpha", "beta", "release"};
  const auto field = [&](int shift, A_u_long mask) { return std::to_string((packed >> shift) & mask); };
  return field(19, 0x7) + "." + field(15, 0xF) + "." + field(11, 0xF) + " (" + STAGES.at((packed >> 9) & 0x3) +
         ", build " + field(0, 0x1FF) + ")";
}

PluginSession::PluginSession(const std::filesystem::path& plugin)
    : host_(Existing(plugin).string(), PELUND_ENTRY_POINT_NAME) {
  const simhost::CommandResult about = host_.about();
  Check(about.err, "About");
  about_ = AboutText(about.out);
  const simhost::CommandResult setup = host_.globalSetup();
  Check(setup.err, "global setup");
  version_ = setup.out.my_version;
  Check(host_.paramsSetup().err, "parameter setup");
  const auto& params = host_.params();
  if (params.size() != PARAM_COUNT)
    throw RenderFailure("the plug-in declared " + std::to_string(params.size() - 1) + " parameters, not " +
                        std::to_string(PARAM_COUNT - 1));
  modes_.emplace(params[PARAM_MODE].u.pd.u.namesptr, ModeAliases(), InexactNames());
  placements_.emplace(params[PARAM_PLACEMENT].u.pd.u.namesptr);
  checkHost("set-up");
}

PluginSession::~PluginSession() {
  if (!finished_) host_.finish();
}

void PluginSession::finish() {
  finished_ = true;
  host_.finish();
  checkHost("global setdown");
  const auto leaks = host_.leaks();
  if (!leaks.empty()) throw RenderFailure("the plug-in left behind: " + leaks.front());
}

EffectSettings PluginSession::defaults() const {
  const auto& params = host_.params();
  return {params[PARAM_MODE].u.pd.dephault, params[PARAM_PLACEMENT].u.pd.dephault,
          DoubleFromFixed(params[PARAM_OPACITY].u.fd.dephault), params[PARAM_RGB_ONLY].u.bd.dephault != 0};
}

void PluginSession::apply(const EffectSettings& settings) {
  if (applied_ == settings) return;
  host_.setParamValue(PARAM_OPACITY, FixedFromDouble(settings.opacityPercent));
  host_.setParamValue(PARAM_MODE, settings.modeItem);
  host_.setParamValue(PARAM_PLACEMENT, settings.placementItem);
  host_.setParamValue(PARAM_RGB_ONLY, settings.rgbOnly ? 1 : 0);
  const std::size_t updatesBefore = host_.paramUiUpdates().size();
  Check(host_.updateParamsUI().err, "parameter UI update");
  if (host_.paramUiUpdates().size() > updatesBefore) {
    const simhost::ParamUiUpdate& update = host_.paramUiUpdates().back();
    updatedUiFlags_[update.index] = update.def.ui_flags;
  }
  applied_ = settings;
}

PF_ParamUIFlags PluginSession::uiFlags(const EffectSettings& settings, PF_ParamIndex index) {
  apply(settings);
  checkHost("parameter UI update");
  const auto updated = updatedUiFlags_.find(index);
  return updated != updatedUiFlags_.end() ? updated->second
                                          : host_.params().at(static_cast<std::size_t>(index)).ui_flags;
}

simhost::Image PluginSession::render(Layers layers, const EffectSettings& settings, const RenderScale& scale,
                                     int frame) {
  apply(settings);
  const PF_RationalScale factor{1, static_cast<A_u_long>(scale.downsample)};
  simhost::Frame request{.input = std::move(layers.input),
                         .original = std::move(layers.original),
                         .params = {},
                         .time = frame,
                         .downsampleX = factor,
                         .downsampleY = factor,
                         .requestRect = std::nullopt,
                         .refWidth = scale.fullWidth,
                         .refHeight = scale.fullHeight};
  simhost::FrameOutcome outcome = simhost::RenderFrame(host_, std::move(request));
  Check(outcome.preRenderErr, "smart pre-render");
  Check(outcome.renderErr.value_or(PF_Err_NONE), "smart render");
  checkHost("render of frame " + std::to_string(frame));
  host_.log().clear();
  if (!outcome.output) throw RenderFailure("the host produced no output for frame " + std::to_string(frame));
  return std::move(*outcome.output);
}

PF_LRect PluginSession::negotiate(const PF_LRect& input, const PF_LRect& original, const EffectSettings& settings,
                                  const RenderScale& scale, simhost::Depth depth, int frame) {
  apply(settings);
  const PF_RationalScale factor{1, static_cast<A_u_long>(scale.downsample)};
  host_.setTime(frame, 1, simhost::FRAME_TIME_SCALE);
  host_.setDownsample(factor, factor);
  host_.setInputLayer({input, input, scale.fullWidth, scale.fullHeight});
  simhost::PreRenderSetup setup;
  setup.request.rect = {std::min(input.left, original.left), std::min(input.top, original.top),
                        std::max(input.right, original.right), std::max(input.bottom, original.bottom)};
  setup.bitdepth = static_cast<A_short>(depth);
  const simhost::PreRenderResult preRender = host_.smartPreRender(setup);
  if (preRender.renderMayFollow) host_.discardPreRender();
  Check(preRender.err, "smart pre-render");
  checkHost("pre-render of frame " + std::to_string(frame));
  host_.log().clear();
  return preRender.output.result_rect;
}

void PluginSession::checkHost(const std::string& what) {
  const auto errors = host_.takeHostErrors();
  if (!errors.empty())
    throw RenderFailure("the host caught the plug-in during " + what + ": " + errors.front() +
                        (errors.size() > 1 ? " (and " + std::to_string(errors.size() - 1) + " more)" : ""));
}

}  // namespace pelund::render
