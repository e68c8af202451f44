// The simulated host's inner state, shared by the command side (Host.cpp) and the
// plug-in-facing callbacks (HostCallbacks.cpp).
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "HandleStore.h"
#include "Host.h"
#include "ParamList.h"
#include "PluginLibrary.h"
#include "pixels/WorldStore.h"

namespace simhost {

using SuiteKey = std::pair<std::string, A_long>;

struct ParamCheckout {
  const PF_ParamDef* record;  // the plug-in's record, checked in by this address
  PF_ParamIndex index;
};

// What the host knows while one command, or the pre-render deleter, runs.
struct CommandContext {
  std::string name;
  PF_OutData* out = nullptr;
  std::vector<ParamCheckout> checkouts;
  std::vector<const PF_ParamDef*> checkedIn;
  std::map<SuiteKey, int> openSuites;
  bool preRender = false;
  bool render = false;
  std::vector<LayerCheckout> layerCheckouts;
  PF_EffectWorld* inputWorld = nullptr;
  PF_EffectWorld* outputWorld = nullptr;
  PF_EffectWorld* originalWorld = nullptr;
  PF_EffectWorld* lentOriginal = nullptr;  // the original's own pixels, until its first checkout hands them out
  std::set<A_long> renderableIds;          // checkout ids the pre-render of this request asked for
};

// An image the host was given, and whether a render has taken it already.
struct HeldImage {
  std::optional<Image> image;
  ImageKeeping keeping = ImageKeeping::EVERY_RENDER;
  bool spent = false;  // given for one render, which took it

  // Into a world for this render: the image itself when it is for this render only.
  PF_EffectWorld* worldFor(WorldStore& worlds);
};

struct PendingPreRender {
  void* data = nullptr;
  PF_DeletePreRenderDataFunc deleter = nullptr;
  std::set<A_long> checkoutIds;
};

struct Host::Impl {
  Impl();

  // ---- Plumbing used by the callbacks ----
  void hostError(std::string message);
  PF_Err record(CallEntry entry, PF_Err err);  // logs the entry with err as its result
  void record(CallEntry entry, const void* result);
  A_long valueAt(PF_ParamIndex index, A_long time) const;

  // ---- Command side ----
  PF_InData makeInData();
  template <typename Body>
  void inCommand(std::string name, PF_OutData* out, Body&& body);
  void endCommand();
  void releasePreRender();
  void deletePreRenderData(PF_DeletePreRenderDataFunc deleter, void* data);
  void releaseRenderWorlds();

  std::unique_ptr<PluginLibrary> library;  // first member: unloaded after everything else
  PF_EntryPointFunc entry = nullptr;

  CallLog log;
  Faults faults;
  std::vector<std::string> errors;
  HandleStore handles;
  ParamList params;
  WorldStore worlds;

  SPBasicSuite basicSuite{};
  PF_HandleSuite2 handleSuite{};
  AEGP_UtilitySuite7 utilitySuite{};
  AEGP_PFInterfaceSuite1 pfInterfaceSuite{};
  PF_ParamUtilsSuite2 paramUtilsSuite{};
  AEGP_EffectSuite2 effectSuite{};
  PF_UtilCallbacks utils{};
  PF_InteractCallbacks inter{};
  PF_PreRenderCallbacks preRenderCallbacks{};
  PF_SmartRenderCallbacks renderCallbacks{};
  std::map<SuiteKey, const void*> suites;
  std::map<SuiteKey, SuiteCount> suiteCounts;

  // effect_ref points here.
  struct Effect {
    Impl* impl;
  } effect{this};

  A_long currentTime = 0;
  A_long timeStep = 1;
  A_u_long timeScale = 24;
  PF_RationalScale downsampleX{1, 1};
  PF_RationalScale downsampleY{1, 1};
  std::map<PF_ParamIndex, ParamValueAt> values;
  InputLayer inputLayer;
  HeldImage inputImage;
  HeldImage original;

  PF_Handle globalData = nullptr;
  AEGP_PluginID nextPluginId = 7001;
  std::vector<Registration> registrations;
  ParamUiUpdates uiUpdates;
  // Effect references are opaque to the plug-in, so they are numbers, not memory: every one
  // ever handed out lies below nextEffectRef, and only the live ones are kept.
  std::set<std::uintptr_t> liveEffectRefs;
  std::uintptr_t nextEffectRef = 1;

  std::optional<CommandContext> command;
  std::optional<PendingPreRender> pending;
  bool paramsDeclared = false;  // the last parameter setup succeeded
  bool deletesFailedPreRenderData = true;
  std::vector<PF_EffectWorld*> renderWorlds;  // kept until the next render, so their addresses stay unique
};

// The host whose command runs on this thread; suite functions get no effect_ref. Reached
// through functions, since sanitizers misjudge an extern thread_local reached from inline code.
Host::Impl* CurrentHost();
void SetCurrentHost(Host::Impl* impl);

// Fills the callback and suite tables with the plug-in-facing functions.
void InstallCallbacks(Host::Impl& impl);

template <typename Body>
void Host::Impl::inCommand(std::string name, PF_OutData* out, Body&& body) {
  if (command) throw std::logic_error(name + " sent while " + command->name + " runs");
  command.emplace();
  command->name = std::move(name);
  command->out = out;
  Host::Impl* const previous = CurrentHost();
  SetCurrentHost(this);
  struct End {
    Host::Impl* impl;
    Host::Impl* previous;
    ~End() {
      impl->endCommand();
      SetCurrentHost(previous);
    }
  } end{this, previous};
  body(*command);
}

}  // namespace simhost
