// Scalar types, error codes, command selectors and flag bits of the host's effect API.
// Freestanding: usable by the plug-in, which links no C library.
#pragma once

#include <stdint.h>

typedef int32_t A_long;
typedef uint32_t A_u_long;
typedef int16_t A_short;
typedef uint16_t A_u_short;
typedef char A_char;
typedef uint8_t A_u_char;
typedef uint8_t A_Boolean;
typedef uint8_t PF_Boolean;
typedef A_long A_Err;

typedef A_long PF_Err;
typedef A_long PF_Fixed;  // 16.16 fixed point
typedef A_long PF_ParamIndex;
typedef A_long PF_ParamValue;
typedef A_long PF_TransferMode;
typedef A_long PF_Quality;
typedef A_long PF_ModeFlags;
typedef A_long PF_Field;
typedef A_long PF_ParamType;
typedef A_long PF_ParamFlags;
typedef A_long PF_ParamUIFlags;
typedef A_long PF_OutFlags;
typedef A_long PF_OutFlags2;
typedef A_long PF_InFlags;

// 16.16 fixed point: one whole is 65536. Converting to PF_Fixed, the caller keeps the value
// within its range (about +-32768).
inline constexpr PF_Fixed FIXED_ONE = 65536;
constexpr PF_Fixed FixedFromLong(A_long whole) { return whole * FIXED_ONE; }
constexpr double DoubleFromFixed(PF_Fixed value) { return static_cast<double>(value) / FIXED_ONE; }
// The nearest PF_Fixed; halves round away from zero.
constexpr PF_Fixed FixedFromDouble(double value) {
  const double scaled = value * FIXED_ONE;
  return static_cast<PF_Fixed>(scaled < 0 ? scaled - 0.5 : scaled + 0.5);
}
typedef A_long PF_WorldFlags;
typedef A_long PF_ChannelMask;
typedef A_short PF_RenderOutputFlags;
typedef A_long AEGP_PluginID;
typedef void* AEGP_GlobalRefcon;

// Opaque host-owned identity of one effect instance; only ever passed back to the host.
typedef struct PF_ProgressInfo* PF_ProgPtr;

// A host handle points at the host's pointer to the memory, so a handle may be read
// by one dereference without locking.
typedef void** PF_Handle;

typedef A_long PF_Cmd;
enum : PF_Cmd {
  PF_Cmd_ABOUT = 0,
  PF_Cmd_GLOBAL_SETUP = 1,
  PF_Cmd_UNUSED_0 = 2,
  PF_Cmd_GLOBAL_SETDOWN = 3,
  PF_Cmd_PARAMS_SETUP = 4,
  PF_Cmd_SEQUENCE_SETUP = 5,
  PF_Cmd_SEQUENCE_RESETUP = 6,
  PF_Cmd_SEQUENCE_FLATTEN = 7,
  PF_Cmd_SEQUENCE_SETDOWN = 8,
  PF_Cmd_DO_DIALOG = 9,
  PF_Cmd_FRAME_SETUP = 10,
  PF_Cmd_RENDER = 11,
  PF_Cmd_FRAME_SETDOWN = 12,
  PF_Cmd_USER_CHANGED_PARAM = 13,
  PF_Cmd_UPDATE_PARAMS_UI = 14,
  PF_Cmd_EVENT = 15,
  PF_Cmd_GET_EXTERNAL_DEPENDENCIES = 16,
  PF_Cmd_COMPLETELY_GENERAL = 17,
  PF_Cmd_QUERY_DYNAMIC_FLAGS = 18,
  PF_Cmd_AUDIO_RENDER = 19,
  PF_Cmd_AUDIO_SETUP = 20,
  PF_Cmd_AUDIO_SETDOWN = 21,
  PF_Cmd_ARBITRARY_CALLBACK = 22,
  PF_Cmd_SMART_PRE_RENDER = 23,
  PF_Cmd_SMART_RENDER = 24,
};

enum : PF_Err {
  PF_Err_NONE = 0,
  PF_Err_OUT_OF_MEMORY = 4,
  PF_Err_INTERNAL_STRUCT_DAMAGED = 512,
  PF_Err_INVALID_INDEX = 513,
  PF_Err_UNRECOGNIZED_PARAM_TYPE = 514,
  PF_Err_INVALID_CALLBACK = 515,
  PF_Err_BAD_CALLBACK_PARAM = 516,
};

enum : PF_OutFlags {
  PF_OutFlag_REFRESH_UI = 1L << 17,
  PF_OutFlag_DEEP_COLOR_AWARE = 1L << 25,
  PF_OutFlag_SEND_UPDATE_PARAMS_UI = 1L << 26,
};

enum : PF_OutFlags2 {
  PF_OutFlag2_SUPPORTS_SMART_RENDER = 1L << 10,
  PF_OutFlag2_FLOAT_COLOR_AWARE = 1L << 12,
};

enum : PF_ParamType {
  PF_Param_LAYER = 0,
  PF_Param_SLIDER = 1,
  PF_Param_FIX_SLIDER = 2,
  PF_Param_ANGLE = 3,
  PF_Param_CHECKBOX = 4,
  PF_Param_COLOR = 5,
  PF_Param_POINT = 6,
  PF_Param_POPUP = 7,
};

enum : PF_ParamFlags {
  PF_ParamFlag_START_COLLAPSED = 1L << 5,
};

enum : PF_ParamUIFlags {
  PF_PUI_DISABLED = 1L << 5,
};

enum : A_short {
  PF_ValueDisplayFlag_NONE = 0,
  PF_ValueDisplayFlag_PERCENT = 1 << 0,
};

enum : PF_Quality {
  PF_Quality_LO = 0,
  PF_Quality_HI = 1,
};

enum : PF_ModeFlags {
  PF_MF_Alpha_PREMUL = 0,
  PF_MF_Alpha_STRAIGHT = 1L << 0,
};

enum : PF_Field {
  PF_Field_FRAME = 0,
};

enum : PF_RenderOutputFlags {
  PF_RenderOutputFlag_RETURNS_EXTRA_PIXELS = 1 << 0,
};

enum : PF_WorldFlags {
  PF_WorldFlag_DEEP = 1L << 0,
  PF_WorldFlag_WRITEABLE = 1L << 1,
};

// Packed version layout: build 0-8, stage 9-10, bug fix 11-14, minor 15-18, major 19-21.
enum : A_long {
  PF_Stage_DEVELOP = 0,
  PF_Stage_ALPHA = 1,
  PF_Stage_BETA = 2,
  PF_Stage_RELEASE = 3,
};
constexpr A_u_long PF_VERSION(A_u_long major, A_u_long minor, A_u_long bugFix, A_u_long stage, A_u_long build) {
  return (major & 0x7) << 19 | (minor & 0xF) << 15 | (bugFix & 0xF) << 11 | (stage & 0x3) << 9 | (build & 0x1FF);
}

enum : PF_TransferMode {
  PF_Xfer_COPY = 0,
  PF_Xfer_BEHIND = 1,
  PF_Xfer_IN_FRONT = 2,
  PF_Xfer_DISSOLVE = 3,
  PF_Xfer_ADD = 4,
  PF_Xfer_MULTIPLY = 5,
  PF_Xfer_SCREEN = 6,
  PF_Xfer_OVERLAY = 7,
  PF_Xfer_SOFT_LIGHT = 8,
  PF_Xfer_HARD_LIGHT = 9,
  PF_Xfer_DARKEN = 10,
  PF_Xfer_LIGHTEN = 11,
  PF_Xfer_DIFFERENCE = 12,
  PF_Xfer_HUE = 13,
  PF_Xfer_SATURATION = 14,
  PF_Xfer_COLOR = 15,
  PF_Xfer_LUMINOSITY = 16,
  PF_Xfer_MULTIPLY_ALPHA = 17,
  PF_Xfer_MULTIPLY_ALPHA_LUMA = 18,
  PF_Xfer_MULTIPLY_NOT_ALPHA = 19,
  PF_Xfer_MULTIPLY_NOT_ALPHA_LUMA = 20,
  PF_Xfer_ADDITIVE_PREMUL = 21,
  PF_Xfer_ALPHA_ADD = 22,
  PF_Xfer_COLOR_DODGE = 23,
  PF_Xfer_COLOR_BURN = 24,
  PF_Xfer_EXCLUSION = 25,
  PF_Xfer_DIFFERENCE2 = 26,
  PF_Xfer_COLOR_DODGE2 = 27,
  PF_Xfer_COLOR_BURN2 = 28,
  PF_Xfer_LINEAR_DODGE = 29,
  PF_Xfer_LINEAR_BURN = 30,
  PF_Xfer_LINEAR_LIGHT = 31,
  PF_Xfer_VIVID_LIGHT = 32,
  PF_Xfer_PIN_LIGHT = 33,
  PF_Xfer_HARD_MIX = 34,
};

enum : A_long {
  PF_MAX_EFFECT_NAME_LEN = 31,
  PF_MAX_EFFECT_PARAM_NAME_LEN = 31,
  PF_MAX_EFFECT_MSG_LEN = 255,
};
