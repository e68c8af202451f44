#include <cstdint>
#include <cstring>
#include <sstream>
#include <stdexcept>

#include "HostImpl.h"

namespace simhost {

// ---- Impl ----

Host::Impl::Impl() { InstallCallbacks(*this); }

void Host::Impl::hostError(std::string message) {
  log.add(CallEntry{"host_error", {{"message", message}}});
  errors.push_back(std::move(message));
}

PF_Err Host::Impl::record(CallEntry entry, PF_Err err) {
  entry.result = std::int64_t{err};
  log.add(std::move(entry));
  return err;
}

void Host::Impl::record(CallEntry entry, const void* result) {
  entry.result = result;
  log.add(std::move(entry));
}

A_long Host::Impl::valueAt(PF_ParamIndex index, A_long time) const {
  const auto it = values.find(index);
  return it != values.end() ? it->second(time) : params.defaultValue(index);
}

PF_InData Host::Impl::makeInData() {
  PF_InData in{};
  in.inter = inter;
  in.utils = &utils;
  in.effect_ref = reinterpret_cast<PF_ProgPtr>(&effect);
  in.quality = PF_Quality_HI;
  in.version = {13, 28};
  in.num_params = static_cast<A_long>(params.size());
  in.current_time = currentTime;
  in.time_step = timeStep;
  in.local_time_step = timeStep;
  in.time_scale = timeScale;
  in.field = PF_Field_FRAME;
  in.width = inputLayer.refWidth;
  in.height = inputLayer.refHeight;
  in.downsample_x = downsampleX;
  in.downsample_y = downsampleY;
  in.pixel_aspect_ratio = {1, 1};
  in.global_data = globalData;
  in.pica_basicP = &basicSuite;
  return in;
}

void Host::Impl::endCommand() {
  CommandContext& ended = *command;
  for (const ParamCheckout& checkout : ended.checkouts) {
    hostError(ended.name + ": parameter " + std::to_string(checkout.index) + " checked out but never checked in");
  }
  for (const auto& [key, open] : ended.openSuites) {
    if (open > 0) {
      hostError(ended.name + ": suite \"" + key.first + "\" version " + std::to_string(key.second) + " acquired " +
                std::to_string(open) + " more time(s) than released");
    }
  }
  try {
    worlds.checkGuards();
  } catch (const HostCallError& error) {
    hostError(ended.name + ": " + error.what());
  }
  command.reset();
}

void Host::Impl::releasePreRender() {
  if (!pending) return;
  const PendingPreRender released = *pending;
  pending.reset();
  deletePreRenderData(released.deleter, released.data);
}

void Host::Impl::deletePreRenderData(PF_DeletePreRenderDataFunc deleter, void* data) {
  inCommand("delete_pre_render_data", nullptr, [&](CommandContext&) {
    log.add(CallEntry{"delete_pre_render_data", {{"data", data}}});
    deleter(data);
  });
}

PF_EffectWorld* HeldImage::worldFor(WorldStore& worlds) {
  if (!image) return nullptr;
  if (keeping == ImageKeeping::EVERY_RENDER) return worlds.createFrom(*image);
  // Spent even when the host refuses the world, so that no later render reads what is left.
  Image taken = std::move(*image);
  image.reset();
  spent = true;
  return worlds.adopt(std::move(taken));
}

void Host::Impl::releaseRenderWorlds() {
  for (PF_EffectWorld* world : renderWorlds) worlds.release(world);
  renderWorlds.clear();
}

// ---- Host ----

void ParamUiUpdates::add(const ParamUiUpdate& update) {
  ++count_;
  last_ = update;
}

const ParamUiUpdate& ParamUiUpdates::back() const {
  if (count_ == 0) throw std::out_of_range("no parameter UI update was accepted");
  return last_;
}

Host::Host(const std::string& pluginPath, const std::string& entryPointName) : impl_(std::make_unique<Impl>()) {
  impl_->library = std::make_unique<PluginLibrary>(pluginPath, entryPointName);
  impl_->entry = impl_->library->entryPoint();
}

Host::Host(PF_EntryPointFunc entry) : impl_(std::make_unique<Impl>()) { impl_->entry = entry; }

Host::~Host() {
  try {
    finish();
  } catch (const std::exception& error) {
    std::fprintf(stderr, "simhost: teardown failed: %s\n", error.what());
  }
}

PF_Err Host::call(PF_Cmd cmd, PF_InData& in, PF_OutData& out, PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
  PF_Err err = PF_Err_NONE;
  impl_->inCommand("command " + std::to_string(cmd), &out,
                   [&](CommandContext&) { err = impl_->entry(cmd, &in, &out, params, output, extra); });
  return err;
}

void Host::runInCommand(const std::function<void(PF_InData&, PF_OutData&)>& body) {
  PF_InData in = makeInData();
  PF_OutData out{};
  impl_->inCommand("test command", &out, [&](CommandContext&) { body(in, out); });
}

PF_InData Host::makeInData() { return impl_->makeInData(); }

namespace {
CommandResult Simple(Host& host, PF_Cmd cmd, const PF_OutData& start, PF_ParamDef* params[] = nullptr) {
  CommandResult result{PF_Err_NONE, start};
  PF_InData in = host.makeInData();
  result.err = host.call(cmd, in, result.out, params);
  return result;
}
}  // namespace

CommandResult Host::about(const PF_OutData& start) { return Simple(*this, PF_Cmd_ABOUT, start); }

CommandResult Host::globalSetup(const PF_OutData& start) {
  CommandResult result = Simple(*this, PF_Cmd_GLOBAL_SETUP, start);
  if (result.out.global_data != start.global_data) impl_->globalData = result.out.global_data;
  return result;
}

CommandResult Host::globalSetdown(const PF_OutData& start) {
  CommandResult result = Simple(*this, PF_Cmd_GLOBAL_SETDOWN, start);
  impl_->globalData = nullptr;
  return result;
}

CommandResult Host::paramsSetup(const PF_OutData& start) {
  CommandResult result = Simple(*this, PF_Cmd_PARAMS_SETUP, start);
  impl_->paramsDeclared = result.err == PF_Err_NONE;
  const auto declared = static_cast<A_long>(impl_->params.size());
  if (result.err == PF_Err_NONE && result.out.num_params != declared) {
    impl_->hostError("params setup: num_params " + std::to_string(result.out.num_params) + " but " +
                     std::to_string(declared) + " parameters in the list");
  }
  return result;
}

CommandResult Host::updateParamsUI(const PF_OutData& start) {
  // A host sends this only to an effect whose parameter setup succeeded; the plug-in then
  // reads its parameters by index without looking.
  if (!impl_->paramsDeclared) throw std::logic_error("updateParamsUI before a successful parameter setup");
  std::vector<PF_ParamDef> records;
  for (std::size_t i = 0; i < impl_->params.size(); ++i) {
    const auto index = static_cast<PF_ParamIndex>(i);
    records.push_back(i == 0 ? impl_->params.defs()[0]
                             : impl_->params.withValue(index, impl_->valueAt(index, impl_->currentTime)));
  }
  const std::vector<PF_ParamDef> sent = records;
  std::vector<PF_ParamDef*> pointers;
  pointers.reserve(records.size());
  for (PF_ParamDef& record : records) pointers.push_back(&record);
  CommandResult result = Simple(*this, PF_Cmd_UPDATE_PARAMS_UI, start, pointers.data());
  for (std::size_t i = 0; i < records.size(); ++i) {
    // Byte copies on both sides, so any byte the plug-in wrote shows, padding included.
    // NOLINTNEXTLINE(bugprone-suspicious-memory-comparison)
    if (std::memcmp(&records[i], &sent[i], sizeof(PF_ParamDef)) != 0) {
      impl_->hostError("update params UI: the plug-in wrote into params[" + std::to_string(i) + "]");
    }
  }
  return result;
}

PreRenderResult Host::smartPreRender(const PreRenderSetup& setup) {
  discardPreRender();
  PF_PreRenderInput input{};
  input.output_request = setup.request;
  input.bitdepth = setup.bitdepth;
  PF_PreRenderOutput output{};
  output.result_rect = setup.resultRect;
  output.max_result_rect = setup.maxResultRect;
  output.flags = setup.flags;
  PF_PreRenderExtra extra{&input, &output, &impl_->preRenderCallbacks};

  PreRenderResult result;
  PF_InData in = makeInData();
  PF_OutData out{};
  impl_->inCommand("smart pre-render", &out, [&](CommandContext& command) {
    command.preRender = true;
    result.err = impl_->entry(PF_Cmd_SMART_PRE_RENDER, &in, &out, nullptr, nullptr, &extra);
    result.layerCheckouts = command.layerCheckouts;
  });
  result.output = output;
  result.requestAfter = input.output_request;

  if (output.pre_render_data != nullptr && output.delete_pre_render_data_func == nullptr) {
    impl_->hostError("smart pre-render: pre_render_data without a delete function leaks");
    return result;
  }
  if (output.pre_render_data == nullptr && result.err == PF_Err_NONE) {
    impl_->hostError("smart pre-render: succeeded without pre_render_data");
  }
  if (result.err != PF_Err_NONE) {
    // No render follows a failed pre-render; whether the host still hands its data, null or
    // not, to the plug-in's function is the host's choice.
    if (impl_->deletesFailedPreRenderData && output.delete_pre_render_data_func != nullptr) {
      impl_->deletePreRenderData(output.delete_pre_render_data_func, output.pre_render_data);
    }
    return result;
  }
  if (output.pre_render_data != nullptr) {
    PendingPreRender pending{output.pre_render_data, output.delete_pre_render_data_func, {}};
    for (const LayerCheckout& checkout : result.layerCheckouts) pending.checkoutIds.insert(checkout.checkoutId);
    impl_->pending = pending;
  }
  result.renderMayFollow = impl_->pending.has_value();
  return result;
}

RenderResult Host::smartRender(const RenderSetup& setup) {
  if (!impl_->pending && !setup.preRenderDataOverride) {
    throw std::logic_error("smartRender without a successful pre-render");
  }
  if (impl_->inputImage.spent || impl_->original.spent) {
    throw std::logic_error(std::string("smartRender: the ") + (impl_->inputImage.spent ? "input image" : "original") +
                           " was given for one render, which has taken it");
  }
  impl_->releaseRenderWorlds();
  const PF_LRect& rect = setup.outputRect;
  const std::int64_t width = std::int64_t{rect.right} - rect.left;
  const std::int64_t height = std::int64_t{rect.bottom} - rect.top;
  if (width < 0 || height < 0 || width > INT32_MAX || height > INT32_MAX) {
    throw std::invalid_argument("smartRender: output rect (" + std::to_string(rect.left) + ", " +
                                std::to_string(rect.top) + ", " + std::to_string(rect.right) + ", " +
                                std::to_string(rect.bottom) + ") has no valid size");
  }
  PF_EffectWorld* outputWorld = impl_->worlds.create(setup.depth, static_cast<int>(width), static_cast<int>(height),
                                                     rect.left, rect.top, WorldStore::Contents::POISONED);
  impl_->renderWorlds.push_back(outputWorld);
  const bool lent =
      impl_->inputImage.keeping == ImageKeeping::NEXT_RENDER || impl_->original.keeping == ImageKeeping::NEXT_RENDER;
  PF_EffectWorld* inputWorld = impl_->inputImage.worldFor(impl_->worlds);
  if (inputWorld != nullptr) impl_->renderWorlds.push_back(inputWorld);
  PF_EffectWorld* lentOriginal = nullptr;
  if (impl_->original.keeping == ImageKeeping::NEXT_RENDER) {
    lentOriginal = impl_->original.worldFor(impl_->worlds);
    if (lentOriginal != nullptr) impl_->renderWorlds.push_back(lentOriginal);
  }

  PF_SmartRenderInput input{};
  input.bitdepth = setup.bitdepth;
  input.pre_render_data = setup.preRenderDataOverride ? *setup.preRenderDataOverride : impl_->pending->data;
  PF_SmartRenderExtra extra{&input, &impl_->renderCallbacks};

  RenderResult result;
  PF_InData in = makeInData();
  PF_OutData out{};
  impl_->inCommand("smart render", &out, [&](CommandContext& command) {
    command.render = true;
    command.inputWorld = inputWorld;
    command.outputWorld = outputWorld;
    command.lentOriginal = lentOriginal;
    if (impl_->pending) command.renderableIds = impl_->pending->checkoutIds;
    result.err = impl_->entry(PF_Cmd_SMART_RENDER, &in, &out, nullptr, nullptr, &extra);
    result.originalPixels = command.originalWorld != nullptr ? command.originalWorld->data : nullptr;
  });
  result.outputPixels = outputWorld->data;
  result.inputPixels = inputWorld != nullptr ? inputWorld->data : nullptr;
  std::erase(impl_->renderWorlds, outputWorld);
  result.output = impl_->worlds.takeImage(*outputWorld);
  // Worlds of images given for this render alone: nothing renders them again.
  if (lent) impl_->releaseRenderWorlds();
  impl_->releasePreRender();
  return result;
}

void Host::discardPreRender() { impl_->releasePreRender(); }

void Host::finish() {
  impl_->releasePreRender();
  if (impl_->globalData != nullptr) globalSetdown();
  impl_->releaseRenderWorlds();
}

void Host::setTime(A_long currentTime, A_long timeStep, A_u_long timeScale) {
  impl_->currentTime = currentTime;
  impl_->timeStep = timeStep;
  impl_->timeScale = timeScale;
}

void Host::setDownsample(PF_RationalScale x, PF_RationalScale y) {
  impl_->downsampleX = x;
  impl_->downsampleY = y;
}

void Host::setParamValue(PF_ParamIndex index, A_long value) {
  setParamValue(index, [value](A_long) { return value; });
}

void Host::setParamValue(PF_ParamIndex index, ParamValueAt value) {
  if (index < 1) throw std::invalid_argument("parameter " + std::to_string(index) + " has no value to set");
  impl_->values[index] = std::move(value);
}

void Host::setParamUiFlags(PF_ParamIndex index, PF_ParamUIFlags flags) { impl_->params.setUiFlags(index, flags); }
void Host::setInputLayer(const InputLayer& layer) { impl_->inputLayer = layer; }
void Host::setInputImage(std::optional<Image> image, ImageKeeping keeping) {
  impl_->inputImage = {std::move(image), keeping};
}
void Host::setOriginal(std::optional<Image> image, ImageKeeping keeping) {
  impl_->original = {std::move(image), keeping};
}
void Host::setGlobalData(PF_Handle handle) { impl_->globalData = handle; }
void Host::setNextPluginId(AEGP_PluginID id) { impl_->nextPluginId = id; }
void Host::setDeletesFailedPreRenderData(bool deletes) { impl_->deletesFailedPreRenderData = deletes; }
void Host::setBlendsInLinearLight(bool on) { impl_->worlds.setBlendsInLinearLight(on); }

CallLog& Host::log() { return impl_->log; }
Faults& Host::faults() { return impl_->faults; }
PF_Handle Host::globalData() const { return impl_->globalData; }
const std::vector<Registration>& Host::registrations() const { return impl_->registrations; }
const ParamUiUpdates& Host::paramUiUpdates() const { return impl_->uiUpdates; }
const std::vector<PF_ParamDef>& Host::params() const { return impl_->params.defs(); }

SuiteCount Host::suiteCount(const std::string& name, A_long version) const {
  const auto it = impl_->suiteCounts.find({name, version});
  return it != impl_->suiteCounts.end() ? it->second : SuiteCount{};
}

std::optional<HandleInfo> Host::handleInfo(PF_Handle handle) const { return impl_->handles.info(handle); }
std::size_t Host::liveHandleCount() const { return impl_->handles.liveCount(); }

const std::vector<std::string>& Host::hostErrors() const { return impl_->errors; }

std::vector<std::string> Host::takeHostErrors() {
  std::vector<std::string> taken;
  taken.swap(impl_->errors);
  return taken;
}

std::vector<std::string> Host::leaks() const {
  std::vector<std::string> found = impl_->handles.leaks();
  for (const std::uintptr_t ref : impl_->liveEffectRefs) {
    found.push_back("leaked effect reference " + std::to_string(ref));
  }
  if (impl_->pending) found.push_back("pre-render data never released");
  return found;
}

std::string Host::report() const {
  std::ostringstream out;
  out << "call log:\n" << impl_->log;
  out << "host errors:\n";
  for (const std::string& error : impl_->errors) out << "  " << error << "\n";
  out << "leaks:\n";
  for (const std::string& leak : leaks()) out << "  " << leak << "\n";
  return out.str();
}

}  // namespace simhost
