// Records the host passes with every command: pixels, worlds, parameter definitions,
// callback tables, and the in-data and out-data of a command.
#pragma once

#include "HostTypes.h"

// Right and bottom are exclusive.
typedef struct {
  A_long left, top, right, bottom;
} PF_LRect;
typedef PF_LRect PF_Rect;

typedef struct {
  A_long h, v;
} PF_Point;

typedef struct {
  A_long num;
  A_u_long den;
} PF_RationalScale;

typedef struct {
  A_short major, minor;
} PF_SpecVersion;

// Straight-alpha pixels, alpha first. 16-bit channels run 0 to 32768.
typedef struct {
  A_u_char alpha, red, green, blue;
} PF_Pixel;
typedef struct {
  A_u_short alpha, red, green, blue;
} PF_Pixel16;
typedef struct {
  float alpha, red, green, blue;
} PF_PixelFloat;

// An image the host owns. origin_x/origin_y place its top-left pixel in coordinates shared
// by all worlds of one render.
typedef struct PF_LayerDef {
  void* reserved0;
  void* reserved1;
  PF_WorldFlags world_flags;
  void* data;  // first row; null when the layer has no pixels
  A_long rowbytes;
  A_long width;
  A_long height;
  PF_LRect extent_hint;
  void* platform_ref;
  A_long reserved_long1;
  void* reserved_long4;
  PF_RationalScale pix_aspect_ratio;
  void* reserved_long2;
  A_long origin_x;
  A_long origin_y;
  A_long reserved_long3;
  A_long dephault;
} PF_LayerDef;
typedef PF_LayerDef PF_EffectWorld;

typedef struct {
  PF_EffectWorld mask;
  PF_Point offset;
  A_long what_is_mask;
} PF_MaskWorld;

typedef struct {
  PF_TransferMode xfer;
  A_long rand_seed;
  A_u_char opacity;     // 0 to 255, used at 8 bits
  PF_Boolean rgb_only;  // leave the destination's alpha as it was
  A_u_short opacitySu;  // 0 to 32768, used at 16 bits and float
} PF_CompositeMode;

typedef struct {
  PF_Fixed value;
  A_char value_str[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
  A_char value_desc[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
  PF_Fixed valid_min, valid_max;
  PF_Fixed slider_min, slider_max;
  PF_Fixed dephault;
  A_short precision;
  A_short display_flags;
} PF_FixedSliderDef;

typedef struct {
  PF_ParamValue value;
  PF_ParamValue dephault;
  A_char reserved, reserved1;
  A_short reserved2;
  union {
    A_long id;
    const A_char* nameptr;  // static text beside the box; the host keeps the pointer
  } u;
} PF_CheckBoxDef;

typedef struct {
  PF_ParamValue value;
  A_short num_choices;
  A_short dephault;
  union {
    A_long id;
    const A_char* namesptr;  // static "|"-separated item texts; the host keeps the pointer
  } u;
} PF_PopupDef;

typedef union {
  PF_LayerDef ld;
  PF_FixedSliderDef fd;
  PF_CheckBoxDef bd;
  PF_PopupDef pd;
} PF_ParamDefUnion;

typedef struct PF_ParamDef {
  union {
    A_long id;
    A_long change_flags;
  } uu;
  PF_ParamUIFlags ui_flags;
  A_short ui_width;
  A_short ui_height;
  PF_ParamType param_type;
  A_char name[PF_MAX_EFFECT_PARAM_NAME_LEN + 1];
  PF_ParamFlags flags;
  A_long unused;
  PF_ParamDefUnion u;
} PF_ParamDef;
typedef PF_ParamDef* PF_ParamList[];

// A slot of a callback table that this plug-in never calls.
typedef void (*PF_UnusedCallback)(void);

// Every callback that takes effect_ref returns PF_Err_BAD_CALLBACK_PARAM, and does nothing, for
// a reference that is not the effect's of the current command; the errors below are the others.
// An error the host was made to return (out of memory, say) comes back as it is.

typedef struct {
  // param: the caller's record, filled by the host; a world in it is the host's until checkin_param.
  // Errors: PF_Err_BAD_CALLBACK_PARAM for a null param; PF_Err_INVALID_INDEX for an index outside
  // the parameter list.
  PF_Err (*checkout_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, A_long what_time, A_long time_step,
                           A_u_long time_scale, PF_ParamDef* param);
  // param: the record checkout_param filled, checked in once; its world is not to be read after.
  // Errors: PF_Err_BAD_CALLBACK_PARAM for a record never checked out, or checked in already.
  PF_Err (*checkin_param)(PF_ProgPtr effect_ref, PF_ParamDef* param);
  // def is borrowed for the call; the host copies it, and the texts it points to must live as
  // long as the effect. Errors: PF_Err_INVALID_INDEX for an index other than -1 (append);
  // PF_Err_UNRECOGNIZED_PARAM_TYPE for a type the host does not know; PF_Err_BAD_CALLBACK_PARAM
  // for a null def or one it refuses (id not positive or taken, name not NUL-terminated in its
  // field, a popup or checkbox without its texts, a value outside the range).
  PF_Err (*add_param)(PF_ProgPtr effect_ref, PF_ParamIndex index, PF_ParamDef* def);
  PF_UnusedCallback abort;
  PF_UnusedCallback progress;
  PF_UnusedCallback register_ui;
  PF_UnusedCallback checkout_layer_audio;
  PF_UnusedCallback checkin_layer_audio;
  PF_UnusedCallback get_audio_data;
  void* reserved_str[3];
  void* reserved[10];
} PF_InteractCallbacks;

typedef struct {
  PF_UnusedCallback atan, atan2, ceil, cos, exp, fabs, floor, fmod, hypot, log, log10, pow, sin, sqrt, tan;
  // Into return_msg or a parameter's name: text beyond the field is cut, NUL-terminated. Returns
  // the characters written; a null dest or format writes nothing.
  int (*sprintf)(A_char* dest, const A_char* format, ...);
  // As sprintf, without a format; returns dest.
  A_char* (*strcpy)(A_char* dest, const A_char* src);
  PF_UnusedCallback asin, acos;
  A_long ansi_procs[1];
} PF_ANSICallbacks;

typedef struct {
  PF_UnusedCallback RGBtoHLS, HLStoRGB, RGBtoYIQ, YIQtoRGB, Luminance, Hue, Lightness, Saturation;
} PF_ColorCallbacks;

typedef struct PF_UtilCallbacks {
  PF_UnusedCallback begin_sampling, subpixel_sample, area_sample;
  void* get_batch_func;
  PF_UnusedCallback end_sampling, composite_rect, blend, convolve;
  // copy, fill, transfer_rect: worlds the host handed out in this command; every pointer borrowed for the call.
  // Errors: PF_Err_BAD_CALLBACK_PARAM for a null world, one the host did not hand out or whose
  // fields it has changed, two worlds of different depths; fill also for a null colour, copy for
  // rectangles of different sizes (the host does not scale), transfer_rect for a null or unknown
  // transfer mode, a mask, mode flags other than straight alpha, a quality other than low or
  // high, a field other than the whole frame. Rectangles reaching outside a world are clipped.
  PF_Err (*copy)(PF_ProgPtr effect_ref, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_LRect* src_r,
                 const PF_LRect* dst_r);
  // A null rectangle fills the whole world.
  PF_Err (*fill)(PF_ProgPtr effect_ref, const PF_Pixel* color, const PF_LRect* dst_rect, PF_EffectWorld* world);
  PF_UnusedCallback gaussian_kernel, iterate, premultiply, premultiply_color, new_world, dispose_world, iterate_origin,
      iterate_lut;
  PF_Err (*transfer_rect)(PF_ProgPtr effect_ref, PF_Quality quality, PF_ModeFlags m_flags, PF_Field field,
                          const PF_LRect* src_rec, const PF_EffectWorld* src_world, const PF_CompositeMode* comp_mode,
                          const PF_MaskWorld* mask_world0, A_long dest_x, A_long dest_y, PF_EffectWorld* dst_world);
  PF_UnusedCallback transform_world, host_new_handle, host_lock_handle, host_unlock_handle, host_dispose_handle,
      get_callback_addr, app;
  PF_ANSICallbacks ansi;
  PF_ColorCallbacks colorCB;
  PF_UnusedCallback get_platform_data, host_get_handle_size, iterate_origin_non_clip_src, iterate_generic,
      host_resize_handle, subpixel_sample16, area_sample16, fill16, premultiply_color16, iterate16, iterate_origin16,
      iterate_origin_non_clip_src16, get_pixel_data8, get_pixel_data16;
  A_long reserved[1];
} PF_UtilCallbacks;

typedef struct {
  double rateF;
  A_short num_channels, format, sample_size;
} PF_SoundFormatInfo;

typedef struct {
  PF_SoundFormatInfo fi;
  A_long num_samples;
  void* dataP;
} PF_SoundWorld;

struct SPBasicSuite;

typedef struct PF_InData {
  PF_InteractCallbacks inter;
  PF_UtilCallbacks* utils;
  PF_ProgPtr effect_ref;
  PF_Quality quality;
  PF_SpecVersion version;
  A_long serial_num;
  A_long appl_id;
  A_long num_params;
  A_long reserved;
  A_long what_cpu;
  A_long what_fpu;
  A_long current_time;
  A_long time_step;
  A_long total_time;
  A_long local_time_step;
  A_u_long time_scale;
  PF_Field field;
  PF_Fixed shutter_angle;
  A_long width;
  A_long height;
  PF_LRect extent_hint;
  A_long output_origin_x;
  A_long output_origin_y;
  PF_RationalScale downsample_x;
  PF_RationalScale downsample_y;
  PF_RationalScale pixel_aspect_ratio;
  PF_InFlags in_flags;
  PF_Handle global_data;  // the plug-in's, from its global setup; handed back with every command
  PF_Handle sequence_data;
  PF_Handle frame_data;
  A_long start_sampL;
  A_long dur_sampL;
  A_long total_sampL;
  PF_SoundWorld src_snd;
  const struct SPBasicSuite* pica_basicP;  // the host's; valid until the command returns
  A_long pre_effect_source_origin_x;
  A_long pre_effect_source_origin_y;
  PF_Fixed shutter_phase;
} PF_InData;

typedef struct PF_OutData {
  A_u_long my_version;
  A_char name[PF_MAX_EFFECT_NAME_LEN + 1];
  PF_Handle global_data;  // set in global setup: kept by the host, disposed of by the plug-in at setdown
  A_long num_params;
  PF_Handle sequence_data;
  A_long flat_sdata_size;
  PF_Handle frame_data;
  A_long width;
  A_long height;
  PF_Point origin;
  PF_OutFlags out_flags;
  A_char return_msg[PF_MAX_EFFECT_MSG_LEN + 1];
  A_long start_sampL;
  A_long dur_sampL;
  PF_SoundWorld dest_snd;
  PF_OutFlags2 out_flags2;
} PF_OutData;

// The one function a plug-in exports. extra is the command's own record, if it has one.
typedef PF_Err (*PF_EntryPointFunc)(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data, PF_ParamDef* params[],
                                    PF_LayerDef* output, void* extra);
