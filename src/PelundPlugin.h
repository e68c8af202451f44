// PelundComposite: blends a layer's original pixels with the effect input by one of the
// host's transfer modes. This header is the single source of the values that the property
// lists, the bundle files and the simulated host must agree with.
#pragma once

#include "HostInterface.h"
#include "ModeMenu.h"

// Identity and version.
inline constexpr char PELUND_EFFECT_NAME[] = "PelundComposite";
inline constexpr char PELUND_MATCH_NAME[] = "PelundComposite";
inline constexpr char PELUND_CATEGORY[] = "Pelund";
inline constexpr char PELUND_ENTRY_POINT_NAME[] = "EntryPointFunc";
// The name the effect has always registered under; the host keys its plug-in ID to it.
inline constexpr char PELUND_REGISTRATION_NAME[] = "Error!";
inline constexpr char PELUND_NOTICE[] = "Copyright 2026 Pelund. Composites the original layer with the effect input.";
inline constexpr char PELUND_BUNDLE_IDENTIFIER[] = "com.pelund.PelundComposite";

inline constexpr A_u_long PELUND_MAJOR_VERSION = 1;
inline constexpr A_u_long PELUND_MINOR_VERSION = 0;
inline constexpr A_u_long PELUND_BUG_VERSION = 1;
inline constexpr A_u_long PELUND_STAGE_VERSION = PF_Stage_RELEASE;
inline constexpr A_u_long PELUND_BUILD_VERSION = 1;
inline constexpr A_u_long PELUND_VERSION = PF_VERSION(PELUND_MAJOR_VERSION, PELUND_MINOR_VERSION, PELUND_BUG_VERSION,
                                                      PELUND_STAGE_VERSION, PELUND_BUILD_VERSION);
static_assert(PELUND_VERSION == 527873);

inline constexpr PF_OutFlags PELUND_OUT_FLAGS = PF_OutFlag_DEEP_COLOR_AWARE | PF_OutFlag_SEND_UPDATE_PARAMS_UI;
inline constexpr PF_OutFlags2 PELUND_OUT_FLAGS2 = PF_OutFlag2_SUPPORTS_SMART_RENDER | PF_OutFlag2_FLOAT_COLOR_AWARE;

// Property-list values that no code reads but the host does.
inline constexpr A_u_short PELUND_PIPL_FORMAT_MAJOR = 2;
inline constexpr A_u_short PELUND_PIPL_FORMAT_MINOR = 0;
inline constexpr A_u_short PELUND_EFFECT_API_MAJOR = 13;
inline constexpr A_u_short PELUND_EFFECT_API_MINOR = 0;
inline constexpr A_u_short PELUND_INFO_FLAGS = 0;
inline constexpr A_u_long PELUND_RESERVED_INFO = 8;

// Parameters; each declared id equals its index, and saved projects key on both.
enum : PF_ParamIndex {
  PARAM_INPUT = 0,
  PARAM_OPACITY = 1,
  PARAM_MODE = 2,
  PARAM_PLACEMENT = 3,
  PARAM_RGB_ONLY = 4,
  PARAM_COUNT = 5,
};

enum : A_long {
  PLACEMENT_ON_TOP = 1,
  PLACEMENT_BEHIND = 2,
};

inline constexpr char PLACEMENT_MENU[] = "On Top|Behind";
inline constexpr A_short PLACEMENT_ITEM_COUNT = 2;

// What the pre-render of one request leaves for its render.
struct CompositeInfo {
  double opacityFraction;  // 0 to 1
  A_long mode;             // mode menu item
  A_long placement;        // PLACEMENT_ON_TOP or PLACEMENT_BEHIND
  bool rgbOnly;
};

struct GlobalInfo {
  AEGP_PluginID pluginId;
};
static_assert(sizeof(GlobalInfo) == 4);

#if defined(_WIN32)
#define PELUND_EXPORT __declspec(dllexport)
#else
#define PELUND_EXPORT __attribute__((visibility("default")))
#endif

extern "C" PELUND_EXPORT PF_Err EntryPointFunc(PF_Cmd cmd, PF_InData* in_data, PF_OutData* out_data,
                                               PF_ParamDef* params[], PF_LayerDef* output, void* extra);
