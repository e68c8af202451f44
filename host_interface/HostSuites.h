// The host's basic suite and the suites this effect acquires through it, by name and version.
#pragma once

#include "HostRecords.h"

typedef A_long SPErr;

typedef struct SPBasicSuite {
  // suite is set only when the result is 0; every successful acquire is released once. Both
  // are called only inside a command. Errors: PF_Err_BAD_CALLBACK_PARAM for a null name or
  // suite, a suite or version the host does not offer, or a release with no acquire open.
  SPErr (*AcquireSuite)(const char* name, A_long version, const void** suite);
  SPErr (*ReleaseSuite)(const char* name, A_long version);
  PF_UnusedCallback IsEqual, AllocateBlock, FreeBlock, ReallocateBlock, Undefined;
} SPBasicSuite;

typedef struct AEGP_EffectRefOpaque* AEGP_EffectRefH;

#define kPFHandleSuite "PF Handle Suite"
#define kPFHandleSuiteVersion2 2
typedef struct {
  // A handle is the caller's until host_dispose_handle; its memory stays in place while it lives.
  // Misuse (a handle never made or disposed of already, an unlock without a lock) is reported
  // by the host and otherwise ignored.
  PF_Handle (*host_new_handle)(A_u_long size);  // null when memory is short
  void* (*host_lock_handle)(PF_Handle h);       // null when it cannot be locked
  void (*host_unlock_handle)(PF_Handle h);
  void (*host_dispose_handle)(PF_Handle h);
  A_u_long (*host_get_handle_size)(PF_Handle h);  // 0 for a handle that is not live
  // Not offered: always PF_Err_BAD_CALLBACK_PARAM.
  PF_Err (*host_resize_handle)(A_u_long size, PF_Handle* h);
} PF_HandleSuite2;

#define kAEGPUtilitySuite "AEGP Utility Suite"
#define kAEGPUtilitySuiteVersion7 7
typedef struct {
  PF_UnusedCallback AEGP_ReportInfo, AEGP_ReportInfoUnicode, AEGP_GetDriverPluginInitFuncVersion,
      AEGP_GetDriverImplementationVersion, AEGP_StartQuietErrors, AEGP_EndQuietErrors, AEGP_GetLastErrorMessage,
      AEGP_StartUndoGroup, AEGP_EndUndoGroup;
  // Errors: PF_Err_BAD_CALLBACK_PARAM for a null plugin_name or plugin_id.
  A_Err (*AEGP_RegisterWithAEGP)(AEGP_GlobalRefcon global_refcon, const A_char* plugin_name, AEGP_PluginID* plugin_id);
} AEGP_UtilitySuite7;

#define kAEGPPFInterfaceSuite "AEGP PF Interface Suite"
#define kAEGPPFInterfaceSuiteVersion1 1
typedef struct {
  PF_UnusedCallback AEGP_GetEffectLayer;
  // The reference is the caller's until AEGP_DisposeEffect. Errors: PF_Err_BAD_CALLBACK_PARAM for
  // a plugin_id AEGP_RegisterWithAEGP did not hand out, or a null effect.
  A_Err (*AEGP_GetNewEffectForEffect)(AEGP_PluginID plugin_id, PF_ProgPtr effect_ref, AEGP_EffectRefH* effect);
} AEGP_PFInterfaceSuite1;

#define kPFParamUtilsSuite "PF Param Utils Suite"
#define kPFParamUtilsSuiteVersion2 2
typedef struct {
  // The host copies what it needs from def before it returns. Errors: PF_Err_BAD_CALLBACK_PARAM
  // for a null def, an index outside the parameter list, or a def of another type than the
  // parameter's.
  PF_Err (*PF_UpdateParamUI)(PF_ProgPtr effect_ref, PF_ParamIndex param_index, const PF_ParamDef* def);
} PF_ParamUtilsSuite2;

#define kAEGPEffectSuite "AEGP Effect Suite"
#define kAEGPEffectSuiteVersion2 2
typedef struct {
  PF_UnusedCallback AEGP_GetLayerNumEffects, AEGP_GetLayerEffectByIndex, AEGP_GetInstalledKeyFromLayerEffect,
      AEGP_GetEffectParamUnionByIndex, AEGP_GetEffectFlags, AEGP_SetEffectFlags, AEGP_ReorderEffect,
      AEGP_EffectCallGeneric;
  // The reference is gone once called, even when an error returns. Errors:
  // PF_Err_BAD_CALLBACK_PARAM for a reference never handed out or disposed of already.
  A_Err (*AEGP_DisposeEffect)(AEGP_EffectRefH effect);
} AEGP_EffectSuite2;
