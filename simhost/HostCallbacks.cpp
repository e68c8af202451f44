// The host operations as the plug-in calls them: plain C function pointers that find their
// host through effect_ref or, for suite functions, through the current command's host.
// Nothing here lets an exception reach the plug-in.
#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "HostImpl.h"
#include "pixels/PixelOps.h"

namespace simhost {

namespace {

thread_local Host::Impl* currentHost = nullptr;

}  // namespace

Host::Impl* CurrentHost() { return currentHost; }
void SetCurrentHost(Host::Impl* impl) { currentHost = impl; }

namespace {

using Impl = Host::Impl;

Impl* Current(const std::string& op) {
  if (currentHost == nullptr) std::fprintf(stderr, "simhost: %s called outside any command\n", op.c_str());
  return currentHost;
}

// The host of effect_ref; a reference that is not this effect's is a host error.
Impl* ForEffect(PF_ProgPtr effectRef, const std::string& op) {
  Impl* impl = Current(op);
  if (impl != nullptr && effectRef != reinterpret_cast<PF_ProgPtr>(&impl->effect)) {
    impl->hostError(op + ": effect_ref is not this effect's");
    return nullptr;
  }
  return impl;
}

// The code that a fault armed on the entry's operation makes this call return in place of its
// work; the call is counted against the armed faults once.
std::optional<PF_Err> InjectedError(Impl& impl, const CallEntry& entry) {
  const std::optional<Fault> fault = impl.faults.onCall(entry.op);
  if (fault && fault->kind == Fault::Kind::RETURN_ERROR) return fault->code;
  return std::nullopt;
}

std::int64_t I(std::int64_t v) { return v; }
const void* P(const void* p) { return p; }

// ---- Text ----

// Destination sizes: return_msg of the current out_data, else a parameter's name field.
std::size_t CapacityOf(const Impl& impl, const char* dest) {
  const PF_OutData* out = impl.command ? impl.command->out : nullptr;
  if (out != nullptr && dest == out->return_msg) return sizeof out->return_msg;
  return sizeof PF_ParamDef{}.name;
}

std::size_t WriteBounded(Impl& impl, const std::string& op, char* dest, const std::string& text) {
  const std::size_t capacity = CapacityOf(impl, dest);
  const std::size_t length = std::min(text.size(), capacity - 1);
  std::memcpy(dest, text.data(), length);
  dest[length] = '\0';
  if (length < text.size()) {
    impl.hostError(op + ": " + std::to_string(text.size()) + " characters into a field of " + std::to_string(capacity) +
                   " bytes, truncated");
  }
  return length;
}

int AnsiSprintf(A_char* dest, const A_char* format, ...) {
  CallEntry entry{"sprintf", {{"format", format != nullptr ? std::string(format) : std::string()}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return 0;
  if (dest == nullptr || format == nullptr) {
    impl->hostError(entry.op + ": null destination or format");
    return static_cast<int>(impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM));
  }
  va_list args;
  va_start(args, format);
  va_list counting;
  va_copy(counting, args);
  const int needed = std::vsnprintf(nullptr, 0, format, counting);
  va_end(counting);
  std::string text(needed > 0 ? static_cast<std::size_t>(needed) : 0, '\0');
  std::vsnprintf(text.data(), text.size() + 1, format, args);
  va_end(args);
  entry.args.push_back({"text", text});
  entry.args.push_back({"capacity", I(static_cast<std::int64_t>(CapacityOf(*impl, dest)))});
  const std::size_t written = WriteBounded(*impl, entry.op, dest, text);
  return static_cast<int>(impl->record(std::move(entry), static_cast<PF_Err>(written)));
}

A_char* AnsiStrcpy(A_char* dest, const A_char* src) {
  CallEntry entry{"strcpy", {}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return dest;
  if (dest == nullptr || src == nullptr) {
    impl->hostError(entry.op + ": null destination or source");
    impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
    return dest;
  }
  entry.args = {{"text", std::string(src)}, {"capacity", I(static_cast<std::int64_t>(CapacityOf(*impl, dest)))}};
  WriteBounded(*impl, entry.op, dest, src);
  impl->record(std::move(entry), PF_Err_NONE);
  return dest;
}

// ---- Parameters ----

PF_Err AddParam(PF_ProgPtr effectRef, PF_ParamIndex index, PF_ParamDef* def) {
  CallEntry entry{"add_param", {{"index", I(index)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (def == nullptr) {
    impl->hostError(entry.op + ": null definition");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  entry.args.push_back({"id", I(def->uu.id)});
  entry.args.push_back({"type", I(def->param_type)});
  entry.args.push_back({"name", std::string(def->name, strnlen(def->name, sizeof def->name))});
  entry.args.push_back({"def", std::make_shared<const PF_ParamDef>(*def)});
  if (const auto code = InjectedError(*impl, entry)) return impl->record(std::move(entry), *code);
  if (auto rejection = impl->params.add(index, *def)) {
    impl->hostError(entry.op + " refused: " + rejection->reason);
    return impl->record(std::move(entry), rejection->code);
  }
  return impl->record(std::move(entry), PF_Err_NONE);
}

PF_Err CheckoutParam(PF_ProgPtr effectRef, PF_ParamIndex index, A_long time, A_long timeStep, A_u_long timeScale,
                     PF_ParamDef* param) {
  CallEntry entry{"checkout_param",
                  {{"index", I(index)},
                   {"time", I(time)},
                   {"time_step", I(timeStep)},
                   {"time_scale", I(timeScale)},
                   {"record", P(param)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (param == nullptr) {
    impl->hostError(entry.op + ": null record");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  if (index < 0 || static_cast<std::size_t>(index) >= impl->params.size()) {
    impl->hostError(entry.op + ": index " + std::to_string(index) + " outside the parameter list");
    return impl->record(std::move(entry), PF_Err_INVALID_INDEX);
  }
  if (const auto code = InjectedError(*impl, entry)) return impl->record(std::move(entry), *code);
  PF_EffectWorld* world = nullptr;  // the original's: the host's until the next render
  if (index == 0) {
    *param = impl->params.defs()[0];
    PF_EffectWorld* const lent = impl->command->lentOriginal;
    if (lent != nullptr) {
      // Pixels the plug-in wrote into a parameter's world, which it must not, show in the copy.
      world = impl->command->originalWorld == nullptr ? lent : impl->worlds.duplicate(*lent);
    } else if (impl->original.image) {
      world = impl->worlds.createFrom(*impl->original.image);
    }
    if (world != nullptr) param->u.ld = *world;
  } else {
    *param = impl->params.withValue(index, impl->valueAt(index, time));
  }
  impl->command->checkouts.push_back({param, index});
  if (world != nullptr) {
    if (world != impl->command->lentOriginal) impl->renderWorlds.push_back(world);
    impl->command->originalWorld = world;
  }
  return impl->record(std::move(entry), PF_Err_NONE);
}

PF_Err CheckinParam(PF_ProgPtr effectRef, PF_ParamDef* param) {
  CallEntry entry{"checkin_param", {{"record", P(param)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  CommandContext& command = *impl->command;
  const auto it = std::find_if(command.checkouts.begin(), command.checkouts.end(),
                               [param](const ParamCheckout& c) { return c.record == param; });
  if (it == command.checkouts.end()) {
    const bool again = std::find(command.checkedIn.begin(), command.checkedIn.end(), param) != command.checkedIn.end();
    impl->hostError(entry.op + (again ? ": record checked in twice" : ": record never checked out"));
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  entry.args.push_back({"index", I(it->index)});
  command.checkedIn.push_back(param);
  command.checkouts.erase(it);
  const PF_Err err = InjectedError(*impl, entry).value_or(PF_Err_NONE);
  return impl->record(std::move(entry), err);
}

// ---- Pixels ----

template <typename Op>
PF_Err PixelCall(Impl* impl, CallEntry entry, Op op) {
  if (const auto code = InjectedError(*impl, entry)) return impl->record(std::move(entry), *code);
  PF_Err err = PF_Err_NONE;
  try {
    err = op();
    impl->worlds.checkGuards();
  } catch (const HostCallError& error) {
    impl->hostError(entry.op + ": " + error.what());
    err = PF_Err_BAD_CALLBACK_PARAM;
  }
  return impl->record(std::move(entry), err);
}

void AddRect(CallEntry& entry, const char* name, const PF_LRect* rect) {
  if (rect != nullptr) {
    entry.args.push_back({name, *rect});
  } else {
    entry.args.push_back({name, P(nullptr)});
  }
}

PF_Err Fill(PF_ProgPtr effectRef, const PF_Pixel* color, const PF_LRect* rect, PF_EffectWorld* world) {
  CallEntry entry{"fill", {{"world", P(world ? world->data : nullptr)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (color != nullptr) {
    for (const auto& [name, v] : {std::pair{"alpha", color->alpha}, std::pair{"red", color->red},
                                  std::pair{"green", color->green}, std::pair{"blue", color->blue}}) {
      entry.args.push_back({name, I(v)});
    }
  }
  AddRect(entry, "rect", rect);
  return PixelCall(impl, std::move(entry), [&] { return FillWorld(impl->worlds, color, rect, world); });
}

PF_Err Copy(PF_ProgPtr effectRef, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_LRect* srcRect,
            const PF_LRect* dstRect) {
  CallEntry entry{"copy", {{"src", P(src ? src->data : nullptr)}, {"dst", P(dst ? dst->data : nullptr)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  AddRect(entry, "src_rect", srcRect);
  AddRect(entry, "dst_rect", dstRect);
  return PixelCall(impl, std::move(entry), [&] { return CopyWorld(impl->worlds, src, dst, srcRect, dstRect); });
}

PF_Err TransferRectCall(PF_ProgPtr effectRef, PF_Quality quality, PF_ModeFlags flags, PF_Field field,
                        const PF_LRect* srcRect, const PF_EffectWorld* src, const PF_CompositeMode* mode,
                        const PF_MaskWorld* mask, A_long destX, A_long destY, PF_EffectWorld* dst) {
  CallEntry entry{"transfer_rect",
                  {{"quality", I(quality)},
                   {"mode_flags", I(flags)},
                   {"field", I(field)},
                   {"src", P(src ? src->data : nullptr)},
                   {"mask", P(mask)},
                   {"dest_x", I(destX)},
                   {"dest_y", I(destY)},
                   {"dst", P(dst ? dst->data : nullptr)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  AddRect(entry, "src_rect", srcRect);
  if (mode != nullptr) entry.args.push_back({"mode", *mode});
  return PixelCall(impl, std::move(entry), [&] {
    return TransferRect(impl->worlds, quality, flags, field, srcRect, src, mode, mask, destX, destY, dst);
  });
}

// ---- Smart render ----

PF_Err CheckoutLayer(PF_ProgPtr effectRef, PF_ParamIndex index, A_long checkoutId, const PF_RenderRequest* req,
                     A_long time, A_long timeStep, A_u_long timeScale, PF_CheckoutResult* result) {
  CallEntry entry{"checkout_layer",
                  {{"index", I(index)},
                   {"checkout_id", I(checkoutId)},
                   {"time", I(time)},
                   {"time_step", I(timeStep)},
                   {"time_scale", I(timeScale)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (req != nullptr) entry.args.push_back({"request", *req});
  if (!impl->command->preRender || req == nullptr || result == nullptr || index != 0) {
    impl->hostError(entry.op + ": needs the pre-render, a request, a result record and index 0 (the input)");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  if (const auto code = InjectedError(*impl, entry)) return impl->record(std::move(entry), *code);
  impl->command->layerCheckouts.push_back({index, checkoutId, *req, time, timeStep, timeScale});
  result->result_rect = impl->inputLayer.resultRect;
  result->max_result_rect = impl->inputLayer.maxResultRect;
  result->par = {1, 1};
  result->ref_width = impl->inputLayer.refWidth;
  result->ref_height = impl->inputLayer.refHeight;
  return impl->record(std::move(entry), PF_Err_NONE);
}

// Hands out a world of the render, the host's until the next render; a Null fault hands out
// none with success.
PF_Err HandOutWorld(Impl* impl, CallEntry entry, PF_EffectWorld* world, PF_EffectWorld** out) {
  if (out == nullptr || !impl->command->render) {
    impl->hostError(entry.op + ": needs the render and a place for the world");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  *out = nullptr;
  if (const std::optional<Fault> f = impl->faults.onCall(entry.op)) {
    return impl->record(std::move(entry), f->kind == Fault::Kind::RETURN_ERROR ? f->code : PF_Err_NONE);
  }
  if (world == nullptr) {
    impl->hostError(entry.op + ": no such world in this render");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  *out = world;
  entry.args.push_back({"world", P(world->data)});
  return impl->record(std::move(entry), PF_Err_NONE);
}

PF_Err CheckoutLayerPixels(PF_ProgPtr effectRef, A_long checkoutId, PF_EffectWorld** pixels) {
  CallEntry entry{"checkout_layer_pixels", {{"checkout_id", I(checkoutId)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (impl->command->render && impl->command->renderableIds.count(checkoutId) == 0) {
    impl->hostError(entry.op + ": id " + std::to_string(checkoutId) + " not checked out in the pre-render");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  return HandOutWorld(impl, std::move(entry), checkoutId == 0 ? impl->command->inputWorld : nullptr, pixels);
}

PF_Err CheckinLayerPixels(PF_ProgPtr effectRef, A_long checkoutId) {
  CallEntry entry{"checkin_layer_pixels", {{"checkout_id", I(checkoutId)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return impl->record(std::move(entry), PF_Err_NONE);
}

PF_Err CheckoutOutput(PF_ProgPtr effectRef, PF_EffectWorld** output) {
  CallEntry entry{"checkout_output", {}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  return HandOutWorld(impl, std::move(entry), impl->command->outputWorld, output);
}

// ---- Basic suite ----

SPErr AcquireSuite(const char* name, A_long version, const void** suite) {
  CallEntry entry{"AcquireSuite", {{"name", std::string(name != nullptr ? name : "")}, {"version", I(version)}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (name == nullptr || suite == nullptr) {
    impl->hostError(entry.op + ": null name or result pointer");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  const SuiteKey key{name, version};
  const auto known = impl->suites.find(key);
  if (known == impl->suites.end()) {
    impl->hostError(entry.op + ": no suite \"" + key.first + "\" version " + std::to_string(version));
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  // Faults name the suite: "AcquireSuite:<name>".
  const std::optional<Fault> f = impl->faults.onCall(Faults::acquireOp(name));
  if (f && f->kind == Fault::Kind::RETURN_ERROR) return impl->record(std::move(entry), f->code);
  *suite = f ? nullptr : known->second;  // the host's table, as long as the host lives
  ++impl->suiteCounts[key].acquired;
  ++impl->command->openSuites[key];
  entry.args.push_back({"suite", P(*suite)});
  return impl->record(std::move(entry), PF_Err_NONE);
}

SPErr ReleaseSuite(const char* name, A_long version) {
  CallEntry entry{"ReleaseSuite", {{"name", std::string(name != nullptr ? name : "")}, {"version", I(version)}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const SuiteKey key{name != nullptr ? name : "", version};
  auto open = impl->command->openSuites.find(key);
  if (open == impl->command->openSuites.end() || open->second == 0) {
    impl->hostError(entry.op + ": \"" + key.first + "\" version " + std::to_string(version) + " not acquired");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  --open->second;
  ++impl->suiteCounts[key].released;
  return impl->record(std::move(entry), PF_Err_NONE);
}

// ---- PF Handle Suite ----

PF_Handle NewHandle(A_u_long size) {
  CallEntry entry{"host_new_handle", {{"size", I(size)}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return nullptr;
  // Any fault armed here means no memory. A handle is the caller's until it is disposed of.
  const PF_Handle handle = impl->faults.onCall(entry.op) ? nullptr : impl->handles.create(size);
  impl->record(std::move(entry), P(handle));
  return handle;
}

void* LockHandle(PF_Handle handle) {
  CallEntry entry{"host_lock_handle", {{"handle", P(handle)}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return nullptr;
  void* memory = nullptr;  // stays in place until the handle is disposed of
  if (!impl->faults.onCall(entry.op)) {
    if (std::string error = impl->handles.lock(handle, &memory); !error.empty()) impl->hostError(error);
  }
  impl->record(std::move(entry), P(memory));
  return memory;
}

template <std::string (HandleStore::*Method)(PF_Handle)>
void HandleOp(const char* op, PF_Handle handle) {
  Impl* impl = Current(op);
  if (impl == nullptr) return;
  if (std::string error = (impl->handles.*Method)(handle); !error.empty()) impl->hostError(error);
  impl->record(CallEntry{op, {{"handle", P(handle)}}}, PF_Err_NONE);
}

void UnlockHandle(PF_Handle handle) { HandleOp<&HandleStore::unlock>("host_unlock_handle", handle); }
void DisposeHandle(PF_Handle handle) { HandleOp<&HandleStore::dispose>("host_dispose_handle", handle); }

A_u_long HandleSize(PF_Handle handle) {
  CallEntry entry{"host_get_handle_size", {{"handle", P(handle)}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return 0;
  A_u_long size = 0;
  if (std::string error = impl->handles.size(handle, &size); !error.empty()) impl->hostError(error);
  return static_cast<A_u_long>(impl->record(std::move(entry), static_cast<PF_Err>(size)));
}

PF_Err ResizeHandle(A_u_long, PF_Handle* handle) {
  CallEntry entry{"host_resize_handle", {{"handle", P(handle)}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  impl->hostError(entry.op + ": not offered by this host");
  return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
}

// ---- AEGP suites ----

A_Err RegisterWithAEGP(AEGP_GlobalRefcon refcon, const A_char* name, AEGP_PluginID* pluginId) {
  CallEntry entry{"AEGP_RegisterWithAEGP", {{"refcon", P(refcon)}, {"name", std::string(name != nullptr ? name : "")}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (name == nullptr || pluginId == nullptr) {
    impl->hostError(entry.op + ": null name or plug-in ID pointer");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  if (const auto code = InjectedError(*impl, entry)) return impl->record(std::move(entry), *code);
  *pluginId = impl->nextPluginId++;
  impl->registrations.push_back({refcon, name, *pluginId});
  entry.args.push_back({"plugin_id", I(*pluginId)});
  return impl->record(std::move(entry), PF_Err_NONE);
}

A_Err GetNewEffectForEffect(AEGP_PluginID pluginId, PF_ProgPtr effectRef, AEGP_EffectRefH* effect) {
  CallEntry entry{"AEGP_GetNewEffectForEffect", {{"plugin_id", I(pluginId)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const bool registered = std::any_of(impl->registrations.begin(), impl->registrations.end(),
                                      [pluginId](const Registration& r) { return r.id == pluginId; });
  if (!registered || effect == nullptr) {
    impl->hostError(entry.op + ": plug-in ID " + std::to_string(pluginId) +
                    (registered ? " fine but no place for the reference" : " was never handed out"));
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  if (const auto code = InjectedError(*impl, entry)) return impl->record(std::move(entry), *code);
  // The reference is the caller's until AEGP_DisposeEffect.
  const std::uintptr_t number = impl->nextEffectRef++;
  impl->liveEffectRefs.insert(number);
  const auto ref = reinterpret_cast<AEGP_EffectRefH>(number);  // NOLINT(performance-no-int-to-ptr): never dereferenced
  *effect = ref;
  entry.args.push_back({"effect", P(ref)});
  return impl->record(std::move(entry), PF_Err_NONE);
}

PF_Err UpdateParamUI(PF_ProgPtr effectRef, PF_ParamIndex index, const PF_ParamDef* def) {
  CallEntry entry{"PF_UpdateParamUI", {{"index", I(index)}}};
  Impl* impl = ForEffect(effectRef, entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  if (def == nullptr || index < 0 || static_cast<std::size_t>(index) >= impl->params.size() ||
      def->param_type != impl->params.defs()[static_cast<std::size_t>(index)].param_type) {
    impl->hostError(entry.op + ": index " + std::to_string(index) + " with no record or one of another type");
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  entry.args.push_back({"def", std::make_shared<const PF_ParamDef>(*def)});
  if (const auto code = InjectedError(*impl, entry)) return impl->record(std::move(entry), *code);
  impl->uiUpdates.add({index, *def});
  return impl->record(std::move(entry), PF_Err_NONE);
}

A_Err DisposeEffect(AEGP_EffectRefH effect) {
  CallEntry entry{"AEGP_DisposeEffect", {{"effect", P(effect)}}};
  Impl* impl = Current(entry.op);
  if (impl == nullptr) return PF_Err_BAD_CALLBACK_PARAM;
  const auto number = reinterpret_cast<std::uintptr_t>(effect);
  if (impl->liveEffectRefs.erase(number) == 0) {
    const bool handedOut = number != 0 && number < impl->nextEffectRef;
    impl->hostError(entry.op + (handedOut ? ": effect reference disposed twice" : ": unknown effect reference"));
    return impl->record(std::move(entry), PF_Err_BAD_CALLBACK_PARAM);
  }
  // The reference is gone even when the host reports an error.
  const PF_Err err = InjectedError(*impl, entry).value_or(PF_Err_NONE);
  return impl->record(std::move(entry), err);
}

}  // namespace

void InstallCallbacks(Host::Impl& impl) {
  impl.utils.ansi.sprintf = AnsiSprintf;
  impl.utils.ansi.strcpy = AnsiStrcpy;
  impl.utils.fill = Fill;
  impl.utils.copy = Copy;
  impl.utils.transfer_rect = TransferRectCall;
  impl.inter.add_param = AddParam;
  impl.inter.checkout_param = CheckoutParam;
  impl.inter.checkin_param = CheckinParam;
  impl.preRenderCallbacks.checkout_layer = CheckoutLayer;
  impl.renderCallbacks.checkout_layer_pixels = CheckoutLayerPixels;
  impl.renderCallbacks.checkin_layer_pixels = CheckinLayerPixels;
  impl.renderCallbacks.checkout_output = CheckoutOutput;

  impl.basicSuite.AcquireSuite = AcquireSuite;
  impl.basicSuite.ReleaseSuite = ReleaseSuite;
  impl.handleSuite = {NewHandle, LockHandle, UnlockHandle, DisposeHandle, HandleSize, ResizeHandle};
  impl.utilitySuite.AEGP_RegisterWithAEGP = RegisterWithAEGP;
  impl.pfInterfaceSuite.AEGP_GetNewEffectForEffect = GetNewEffectForEffect;
  impl.paramUtilsSuite.PF_UpdateParamUI = UpdateParamUI;
  impl.effectSuite.AEGP_DisposeEffect = DisposeEffect;

  impl.suites = {
      {{kPFHandleSuite, kPFHandleSuiteVersion2}, &impl.handleSuite},
      {{kAEGPUtilitySuite, kAEGPUtilitySuiteVersion7}, &impl.utilitySuite},
      {{kAEGPPFInterfaceSuite, kAEGPPFInterfaceSuiteVersion1}, &impl.pfInterfaceSuite},
      {{kPFParamUtilsSuite, kPFParamUtilsSuiteVersion2}, &impl.paramUtilsSuite},
      {{kAEGPEffectSuite, kAEGPEffectSuiteVersion2}, &impl.effectSuite},
  };
}

}  // namespace simhost
