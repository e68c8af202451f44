// PelundComposite. Freestanding: every service comes from the host, so the same file builds
// for each platform without its SDK. No global or static variable is written.
#include "PelundPlugin.h"

#include "AEGP_SuiteHandler.h"

namespace {

// ---- Numeric conversions of host-given values, without undefined behaviour ----

// Clamps into [lo, hi]; NaN gives lo.
double ClampDouble(double value, double lo, double hi) { return value > lo ? (value < hi ? value : hi) : lo; }

// Truncates toward zero; out-of-range values saturate.
A_long SaturatingLong(double value) { return static_cast<A_long>(ClampDouble(value, -2147483648.0, 2147483647.0)); }

bool FitsInLong(int64_t value) { return value >= INT32_MIN && value <= INT32_MAX; }

A_long ClampToLong(int64_t value, A_long lo, A_long hi) {
  return static_cast<A_long>(value < lo ? lo : value > hi ? hi : value);
}

// ---- Host handles ----

// A handle this plug-in made. Unlocked when the scope ends and, unless handed to the host,
// disposed of: a handle the host never received would otherwise leak.
class OwnedHandle {
 public:
  OwnedHandle(const PF_HandleSuite2* suite, A_u_long size) : suite_(suite), handle_(suite->host_new_handle(size)) {}
  ~OwnedHandle() {
    unlock();
    if (handle_ != nullptr && !handedOver_) suite_->host_dispose_handle(handle_);
  }
  OwnedHandle(const OwnedHandle&) = delete;
  OwnedHandle& operator=(const OwnedHandle&) = delete;

  bool exists() const { return handle_ != nullptr; }
  void* lock() { return data_ = suite_->host_lock_handle(handle_); }
  void unlock() {
    if (data_ != nullptr) suite_->host_unlock_handle(handle_);
    data_ = nullptr;
  }
  PF_Handle handOver() {
    handedOver_ = true;
    return handle_;
  }

 private:
  const PF_HandleSuite2* suite_;
  PF_Handle handle_;
  void* data_ = nullptr;
  bool handedOver_ = false;
};

// Holds a lock on a handle of the host's until the scope ends.
class HandleLock {
 public:
  HandleLock(const PF_HandleSuite2* suite, PF_Handle handle)
      : suite_(suite), handle_(handle), data_(handle != nullptr ? suite->host_lock_handle(handle) : nullptr) {}
  ~HandleLock() {
    if (data_ != nullptr) suite_->host_unlock_handle(handle_);
  }
  HandleLock(const HandleLock&) = delete;
  HandleLock& operator=(const HandleLock&) = delete;

  void* data() const { return data_; }

 private:
  const PF_HandleSuite2* suite_;
  PF_Handle handle_;
  void* data_;
};

// ---- About, global setup and setdown ----

PF_Err About(PF_InData* in_data, PF_OutData* out_data) {
  in_data->utils->ansi.sprintf(out_data->return_msg, "%s, v%d.%d%d\r%s", PELUND_EFFECT_NAME,
                               static_cast<int>(PELUND_MAJOR_VERSION), static_cast<int>(PELUND_MINOR_VERSION),
                               static_cast<int>(PELUND_BUG_VERSION), PELUND_NOTICE);
  return PF_Err_NONE;
}

PF_Err GlobalSetup(PF_InData* in_data, PF_OutData* out_data) {
  out_data->my_version = PELUND_VERSION;
  out_data->out_flags |= PELUND_OUT_FLAGS;
  out_data->out_flags2 |= PELUND_OUT_FLAGS2;

  AEGP_SuiteHandler suites(in_data->pica_basicP);
  OwnedHandle handle(suites.HandleSuite2(), sizeof(GlobalInfo));
  if (!handle.exists()) return PF_Err_INTERNAL_STRUCT_DAMAGED;

  // Without GlobalInfo no later command could work, so a lock failure is as fatal as no handle.
  auto* global = static_cast<GlobalInfo*>(handle.lock());
  if (global == nullptr) return PF_Err_INTERNAL_STRUCT_DAMAGED;

  const PF_Err err =
      suites.UtilitySuite7()->AEGP_RegisterWithAEGP(nullptr, PELUND_REGISTRATION_NAME, &global->pluginId);
  if (err == PF_Err_NONE) out_data->global_data = handle.handOver();
  handle.unlock();
  return err;
}

PF_Err GlobalSetdown(PF_InData* in_data) {
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  if (in_data->global_data != nullptr) suites.HandleSuite2()->host_dispose_handle(in_data->global_data);
  return PF_Err_NONE;
}

// ---- Parameter setup ----

// Zeroes the record, so nothing carries over from the parameter declared before.
void BeginParam(PF_InData* in_data, PF_ParamDef& def, PF_ParamType type, const char* name, PF_ParamFlags flags) {
  def = PF_ParamDef{};
  def.flags = flags;
  def.param_type = type;
  in_data->utils->ansi.strcpy(def.name, name);
}

PF_Err AddParam(PF_InData* in_data, PF_ParamDef& def, PF_ParamIndex index) {
  def.uu.id = index;
  return in_data->inter.add_param(in_data->effect_ref, -1, &def);
}

void SetPopup(PF_ParamDef& def, const char* items, A_short itemCount, A_long defaultItem) {
  def.u.pd.num_choices = itemCount;
  def.u.pd.dephault = static_cast<A_short>(defaultItem);
  def.u.pd.value = defaultItem;
  def.u.pd.u.namesptr = items;
}

PF_Err ParamsSetup(PF_InData* in_data, PF_OutData* out_data) {
  PF_ParamDef def;
  PF_Err err = PF_Err_NONE;

  BeginParam(in_data, def, PF_Param_FIX_SLIDER, "Opacity", PF_ParamFlag_START_COLLAPSED);
  def.u.fd.valid_min = def.u.fd.slider_min = FixedFromLong(0);
  def.u.fd.valid_max = def.u.fd.slider_max = FixedFromLong(100);
  def.u.fd.dephault = def.u.fd.value = FixedFromLong(100);
  def.u.fd.precision = 1;
  def.u.fd.display_flags = PF_ValueDisplayFlag_PERCENT;
  if ((err = AddParam(in_data, def, PARAM_OPACITY)) != PF_Err_NONE) return err;

  BeginParam(in_data, def, PF_Param_POPUP, "Composite Original", PF_ParamFlag_START_COLLAPSED);
  SetPopup(def, MODE_MENU, MODE_ITEM_COUNT, MODE_DEFAULT_ITEM);
  if ((err = AddParam(in_data, def, PARAM_MODE)) != PF_Err_NONE) return err;

  BeginParam(in_data, def, PF_Param_POPUP, "Original", PF_ParamFlag_START_COLLAPSED);
  SetPopup(def, PLACEMENT_MENU, PLACEMENT_ITEM_COUNT, PLACEMENT_BEHIND);
  if ((err = AddParam(in_data, def, PARAM_PLACEMENT)) != PF_Err_NONE) return err;

  BeginParam(in_data, def, PF_Param_CHECKBOX, "", 0);
  def.u.bd.value = def.u.bd.dephault = 1;
  def.u.bd.u.nameptr = "RGB Only";
  if ((err = AddParam(in_data, def, PARAM_RGB_ONLY)) != PF_Err_NONE) return err;

  out_data->num_params = PARAM_COUNT;
  return PF_Err_NONE;
}

// ---- Parameter UI update ----

PF_Err DisposeEffectRef(AEGP_SuiteHandler& suites, AEGP_EffectRefH effect) {
  return effect != nullptr ? suites.EffectSuite2()->AEGP_DisposeEffect(effect) : PF_Err_NONE;
}

// Greys "RGB Only" out while a matte or alpha mode is chosen; its value stays as it is.
PF_Err SendRgbOnlyState(AEGP_SuiteHandler& suites, PF_InData* in_data, PF_ParamDef* params[]) {
  PF_ParamDef rgbOnly = *params[PARAM_RGB_ONLY];
  if (params[PARAM_MODE]->u.pd.value > LAST_RGB_MODE_ITEM) {
    rgbOnly.ui_flags |= PF_PUI_DISABLED;
  } else {
    rgbOnly.ui_flags &= ~PF_PUI_DISABLED;
  }
  return suites.ParamUtilsSuite2()->PF_UpdateParamUI(in_data->effect_ref, PARAM_RGB_ONLY, &rgbOnly);
}

PF_Err UpdateParamsUI(PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[]) {
  // The host's handles read by one dereference. Without GlobalInfo there is no plug-in ID to
  // ask for an effect reference with; the checkbox state is still sent.
  const GlobalInfo* global =
      in_data->global_data != nullptr ? static_cast<const GlobalInfo*>(*in_data->global_data) : nullptr;
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  PF_Err err = PF_Err_NONE;
  AEGP_EffectRefH effect = nullptr;

  if (global != nullptr) {
    err = suites.PFInterfaceSuite1()->AEGP_GetNewEffectForEffect(global->pluginId, in_data->effect_ref, &effect);
  }
  try {
    if (err == PF_Err_NONE) err = SendRgbOnlyState(suites, in_data, params);
  } catch (...) {
    DisposeEffectRef(suites, effect);
    throw;
  }
  const PF_Err disposeErr = DisposeEffectRef(suites, effect);
  if (err == PF_Err_NONE) err = disposeErr;

  out_data->out_flags |= PF_OutFlag_REFRESH_UI;
  return err;
}

// ---- Smart pre-render ----

// The pre-render handle's memory. The host releases pre-render data through a callback that
// gets nothing but the handle, so the handle carries the way back to its own disposal.
struct PreRenderData {
  CompositeInfo info;
  const SPBasicSuite* basicSuite;
};

void DeletePreRenderData(void* preRenderData) {
  const auto handle = static_cast<PF_Handle>(preRenderData);
  if (handle == nullptr || *handle == nullptr) return;
  try {
    AEGP_SuiteHandler suites(static_cast<const PreRenderData*>(*handle)->basicSuite);
    suites.HandleSuite2()->host_dispose_handle(handle);
  } catch (...) {
    // Nothing may be thrown back into the host; without the handle suite the handle stays its own.
  }
}

// A zero denominator has no meaning; the layer is then taken at full size, which only widens.
double DownsampleFactor(const PF_RationalScale& scale) {
  return scale.den != 0 ? static_cast<double>(scale.num) / static_cast<double>(scale.den) : 1.0;
}

// The user parameters that pre-render reads, each in its own record.
struct UserParams {
  PF_ParamDef opacity{};
  PF_ParamDef mode{};
  PF_ParamDef placement{};
  PF_ParamDef rgbOnly{};
};

// Values are stored unchecked.
void WriteCompositeInfo(CompositeInfo& info, const UserParams& params) {
  info = CompositeInfo{};
  info.opacityFraction = DoubleFromFixed(params.opacity.u.fd.value) * 0.01;
  info.mode = params.mode.u.pd.value;
  info.placement = params.placement.u.pd.value;
  info.rgbOnly = params.rgbOnly.u.bd.value != 0;
}

// Lets the output reach the whole layer, so the original can show where the input has no pixels.
void WidenToLayer(const PF_InData* in_data, PF_CheckoutResult& checkout, PF_PreRenderOutput& output) {
  if (IsEmptyRect(&checkout.result_rect)) return;
  const A_long width = SaturatingLong(checkout.ref_width * DownsampleFactor(in_data->downsample_x) + 0.5);
  const A_long height = SaturatingLong(checkout.ref_height * DownsampleFactor(in_data->downsample_y) + 0.5);
  PF_LRect& max = checkout.max_result_rect;
  if (max.left > 0 || max.top > 0 || max.right < width || max.bottom < height) {
    if (max.left > 0) max.left = 0;
    if (max.top > 0) max.top = 0;
    if (max.right < width) max.right = width;
    if (max.bottom < height) max.bottom = height;
    output.flags |= PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS;
  }
}

// A failed pre-render hands the host nothing: a host need not release the data of a request
// that failed, so the handle is disposed of here instead.
PF_Err SmartPreRender(PF_InData* in_data, PF_PreRenderExtra* extra) {
  PF_RenderRequest request = extra->input->output_request;
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  OwnedHandle handle(suites.HandleSuite2(), sizeof(PreRenderData));
  if (!handle.exists()) return PF_Err_OUT_OF_MEMORY;
  auto* data = static_cast<PreRenderData*>(handle.lock());
  if (data == nullptr) return PF_Err_OUT_OF_MEMORY;
  data->basicSuite = in_data->pica_basicP;

  UserParams params;
  struct ParamCheckout {
    PF_ParamIndex index;
    PF_ParamDef* def;
    bool done;
  } paramCheckouts[] = {{PARAM_OPACITY, &params.opacity, false},
                        {PARAM_MODE, &params.mode, false},
                        {PARAM_PLACEMENT, &params.placement, false},
                        {PARAM_RGB_ONLY, &params.rgbOnly, false}};
  PF_Err err = PF_Err_NONE;
  for (ParamCheckout& param : paramCheckouts) {
    err = in_data->inter.checkout_param(in_data->effect_ref, param.index, in_data->current_time, in_data->time_step,
                                        in_data->time_scale, param.def);
    param.done = err == PF_Err_NONE;
    if (!param.done) break;
  }

  if (err == PF_Err_NONE) {
    request.preserve_rgb_of_zero_alpha = true;
    PF_CheckoutResult checkout{};
    err = extra->cb->checkout_layer(in_data->effect_ref, PARAM_INPUT, 0, &request, in_data->current_time,
                                    in_data->time_step, in_data->time_scale, &checkout);
    if (err == PF_Err_NONE) {
      WriteCompositeInfo(data->info, params);
      WidenToLayer(in_data, checkout, *extra->output);
      UnionLRect(&checkout.result_rect, &extra->output->result_rect);
      UnionLRect(&checkout.max_result_rect, &extra->output->max_result_rect);
      // Written in full and read no more here: the host has it back before the parameters.
      handle.unlock();
    }
  }

  for (const ParamCheckout& param : paramCheckouts) {
    if (!param.done) break;
    const PF_Err checkinErr = in_data->inter.checkin_param(in_data->effect_ref, param.def);
    if (err == PF_Err_NONE) err = checkinErr;
  }
  if (err == PF_Err_NONE) {
    extra->output->pre_render_data = handle.handOver();
    extra->output->delete_pre_render_data_func = DeletePreRenderData;
  }
  return err;
}

// ---- Smart render ----

// A host that reports success but hands back no world has broken its own records.
constexpr PF_Err MISSING_WORLD_ERR = PF_Err_INTERNAL_STRUCT_DAMAGED;

PF_CompositeMode CompositeModeFor(const CompositeInfo& info) {
  PF_CompositeMode mode{};
  mode.xfer = TransferModeForItem(info.mode);
  mode.rand_seed = 0;
  mode.opacity = static_cast<A_u_char>(ClampDouble(255.0 * info.opacityFraction + 0.5, 0.0, 255.0));
  mode.rgb_only = info.rgbOnly && info.mode <= LAST_RGB_MODE_ITEM;
  // Above 1 the 16-bit form still holds the value, up to where an unsigned 16 bits end.
  mode.opacitySu = static_cast<A_u_short>(ClampDouble(32768.0 * info.opacityFraction + 0.5, 0.0, 65535.0));
  return mode;
}

// The part of a world that is drawn and where it lands in the output.
struct Placement {
  PF_LRect source;
  PF_LRect dest;
};

// The whole world at its offset, passed unclipped for the host to clip. Only where an edge lies
// beyond 32 bits are source and destination clipped to the output together, so that they keep
// one size; false when nothing of the world then lands in the output.
bool PlaceInOutput(const PF_EffectWorld& world, const PF_EffectWorld& output, Placement& placement) {
  const int64_t left = int64_t{world.origin_x} - output.origin_x;
  const int64_t top = int64_t{world.origin_y} - output.origin_y;
  const int64_t right = left + world.width;
  const int64_t bottom = top + world.height;
  if (FitsInLong(left) && FitsInLong(top) && FitsInLong(right) && FitsInLong(bottom)) {
    placement = {
        {0, 0, world.width, world.height},
        {static_cast<A_long>(left), static_cast<A_long>(top), static_cast<A_long>(right), static_cast<A_long>(bottom)}};
    return true;
  }
  PF_LRect& dest = placement.dest;
  dest = {ClampToLong(left, 0, output.width), ClampToLong(top, 0, output.height), ClampToLong(right, 0, output.width),
          ClampToLong(bottom, 0, output.height)};
  if (IsEmptyRect(&dest)) return false;
  placement.source = {static_cast<A_long>(dest.left - left), static_cast<A_long>(dest.top - top),
                      static_cast<A_long>(dest.right - left), static_cast<A_long>(dest.bottom - top)};
  return true;
}

// Copies the base into the output and blends the overlay over it.
PF_Err DrawComposite(PF_InData* in_data, const CompositeInfo& info, const PF_EffectWorld& input,
                     const PF_EffectWorld& original, PF_EffectWorld& output) {
  const PF_EffectWorld* base = nullptr;
  const PF_EffectWorld* overlay = nullptr;
  switch (info.placement) {
    case PLACEMENT_ON_TOP:
      base = &input;
      overlay = &original;
      break;
    case PLACEMENT_BEHIND:
      base = &original;
      overlay = &input;
      break;
    default:
      return PF_Err_NONE;
  }
  const PF_CompositeMode mode = CompositeModeFor(info);

  Placement placement{};
  PF_Err err = PF_Err_NONE;
  if (PlaceInOutput(*base, output, placement)) {
    err = in_data->utils->copy(in_data->effect_ref, base, &output, &placement.source, &placement.dest);
  }
  if (err == PF_Err_NONE && PlaceInOutput(*overlay, output, placement)) {
    err = in_data->utils->transfer_rect(in_data->effect_ref, PF_Quality_HI, PF_MF_Alpha_STRAIGHT, PF_Field_FRAME,
                                        &placement.source, overlay, &mode, nullptr, placement.dest.left,
                                        placement.dest.top, &output);
  }
  return err;
}

PF_Err SmartRender(PF_InData* in_data, PF_SmartRenderExtra* extra) {
  AEGP_SuiteHandler suites(in_data->pica_basicP);
  const HandleLock lock(suites.HandleSuite2(), static_cast<PF_Handle>(extra->input->pre_render_data));
  const auto* info = static_cast<const CompositeInfo*>(lock.data());
  if (info == nullptr) return PF_Err_BAD_CALLBACK_PARAM;

  PF_EffectWorld* input = nullptr;
  PF_EffectWorld* output = nullptr;
  PF_Err err = extra->cb->checkout_layer_pixels(in_data->effect_ref, 0, &input);
  if (err == PF_Err_NONE && input == nullptr) err = MISSING_WORLD_ERR;
  if (err == PF_Err_NONE) err = extra->cb->checkout_output(in_data->effect_ref, &output);
  if (err == PF_Err_NONE && output == nullptr) err = MISSING_WORLD_ERR;
  if (err == PF_Err_NONE) {
    const PF_Pixel transparent{};
    err = in_data->utils->fill(in_data->effect_ref, &transparent, nullptr, output);
  }
  if (err != PF_Err_NONE) return err;

  PF_ParamDef original{};
  original.u.ld.data = nullptr;
  err = in_data->inter.checkout_param(in_data->effect_ref, PARAM_INPUT, in_data->current_time, in_data->time_step,
                                      in_data->time_scale, &original);
  if (err != PF_Err_NONE) return err;

  if (original.u.ld.data != nullptr) err = DrawComposite(in_data, *info, *input, original.u.ld, *output);

  const PF_Err checkinErr = in_data->inter.checkin_param(in_data->effect_ref, &original);
  if (err == PF_Err_NONE) err = checkinErr;
  return err;
}

}  // namespace

// ---- Entry point ----

extern "C" PELUND_EXPORT PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                               PF_ParamDef* params[], PF_LayerDef* output, void* extra) {
  (void)output;
  PF_Err err = PF_Err_NONE;
  try {
    switch (cmd) {
      case PF_Cmd_ABOUT:
        err = About(in_data, out_data);
        break;
      case PF_Cmd_GLOBAL_SETUP:
        err = GlobalSetup(in_data, out_data);
        break;
      case PF_Cmd_GLOBAL_SETDOWN:
        err = GlobalSetdown(in_data);
        break;
      case PF_Cmd_PARAMS_SETUP:
        err = ParamsSetup(in_data, out_data);
        break;
      case PF_Cmd_UPDATE_PARAMS_UI:
        err = UpdateParamsUI(in_data, out_data, params);
        break;
      case PF_Cmd_SMART_PRE_RENDER:
        err = SmartPreRender(in_data, static_cast<PF_PreRenderExtra*>(extra));
        break;
      case PF_Cmd_SMART_RENDER:
        err = SmartRender(in_data, static_cast<PF_SmartRenderExtra*>(extra));
        break;
      default:
        break;
    }
    // Only the suite accessor throws, and only a PF_Err: the edge for any other type is never taken.
  } catch (PF_Err& thrown) {  // GCOVR_EXCL_BR_LINE
    err = thrown;
  }
  return err;
}
