// Records of the two smart-render commands: the pre-render negotiation and the render.
#pragma once

#include "HostRecords.h"

typedef struct {
  PF_LRect rect;
  PF_Field field;
  PF_ChannelMask channel_mask;
  PF_Boolean preserve_rgb_of_zero_alpha;
  char unused[3];
  A_long reserved[4];
} PF_RenderRequest;

typedef struct {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_RationalScale par;
  PF_Boolean solid;
  PF_Boolean reservedB[3];
  A_long ref_width;  // layer size before downsampling
  A_long ref_height;
  A_long reserved[6];
} PF_CheckoutResult;

// The host calls this once, when it no longer needs the pre-render data, whatever became of the render.
typedef void (*PF_DeletePreRenderDataFunc)(void* pre_render_data);

typedef struct {
  PF_RenderRequest output_request;
  A_short bitdepth;
  const void* gpu_data;
  A_long what_gpu;
  A_u_long device_index;
} PF_PreRenderInput;

typedef struct {
  PF_LRect result_rect;
  PF_LRect max_result_rect;
  PF_Boolean solid;
  PF_Boolean reserved;
  PF_RenderOutputFlags flags;
  void* pre_render_data;  // the plug-in's, for the render of this request; the host releases it by the function
  PF_DeletePreRenderDataFunc delete_pre_render_data_func;
} PF_PreRenderOutput;

typedef struct {
  // req is borrowed for the call; checkout_result is the caller's record, filled by the host.
  // Errors: PF_Err_BAD_CALLBACK_PARAM outside the pre-render, for a null req or checkout_result,
  // or an index other than 0 (the input layer).
  PF_Err (*checkout_layer)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long checkout_idL, const PF_RenderRequest* req,
                           A_long what_time, A_long time_step, A_u_long time_scale, PF_CheckoutResult* checkout_result);
  PF_UnusedCallback GuidMixInPtr;
} PF_PreRenderCallbacks;

typedef struct {
  PF_PreRenderInput* input;
  PF_PreRenderOutput* output;
  PF_PreRenderCallbacks* cb;
} PF_PreRenderExtra;

typedef struct {
  PF_RenderRequest output_request;
  A_short bitdepth;
  void* pre_render_data;  // what the pre-render of this request stored; still the host's to release
  const void* gpu_data;
  A_long what_gpu;
  A_u_long device_index;
} PF_SmartRenderInput;

typedef struct {
  // The worlds handed out stay the host's; they are valid until the render returns. A world may
  // be null with PF_Err_NONE: the host has no pixels for it. Errors: PF_Err_BAD_CALLBACK_PARAM
  // outside the render, for a null pixels or output, or a checkout_idL the pre-render did not
  // check out.
  PF_Err (*checkout_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL, PF_EffectWorld** pixels);
  // Always PF_Err_NONE: the host releases what it handed out when the render returns.
  PF_Err (*checkin_layer_pixels)(PF_ProgPtr effect_ref, A_long checkout_idL);
  PF_Err (*checkout_output)(PF_ProgPtr effect_ref, PF_EffectWorld** output);
} PF_SmartRenderCallbacks;

typedef struct {
  PF_SmartRenderInput* input;
  PF_SmartRenderCallbacks* cb;
} PF_SmartRenderExtra;
