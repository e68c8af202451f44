// A simulated After Effects host for one effect instance: it loads the plug-in, sends it
// commands with records built as the host builds them, serves every host operation the
// plug-in calls, and keeps a call log, a list of host errors and the accounting of handles,
// suites, checkouts and effect references. Not thread-safe: one command at a time; hosts on
// different threads are independent of each other.
#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "CallLog.h"
#include "Faults.h"
#include "HostInterface.h"
#include "pixels/Image.h"

namespace simhost {

// A user parameter's value: PF_Fixed for a fixed slider, the item for a popup, 0 or 1 for a checkbox.
using ParamValueAt = std::function<A_long(A_long time)>;

// What checkout_layer reports for the effect input.
struct InputLayer {
  PF_LRect resultRect{};
  PF_LRect maxResultRect{};
  A_long refWidth = 0;
  A_long refHeight = 0;
};

// The records of one smart pre-render, as the caller wants them to arrive.
struct PreRenderSetup {
  PF_RenderRequest request{};  // input->output_request
  PF_LRect resultRect{};       // output rects before the plug-in runs
  PF_LRect maxResultRect{};
  PF_RenderOutputFlags flags = 0;
  A_short bitdepth = 8;
};

struct LayerCheckout {
  PF_ParamIndex index = 0;
  A_long checkoutId = 0;
  PF_RenderRequest request{};
  A_long time = 0;
  A_long timeStep = 0;
  A_u_long timeScale = 0;
};

struct PreRenderResult {
  PF_Err err = PF_Err_NONE;
  // As the plug-in left it; pre_render_data stays the plug-in's, released as renderMayFollow says.
  PF_PreRenderOutput output{};
  PF_RenderRequest requestAfter{};  // the host's output_request after the command
  std::vector<LayerCheckout> layerCheckouts;
  bool renderMayFollow = false;  // the pre-render data waits for smartRender or discardPreRender
};

struct RenderSetup {
  Depth depth = Depth::U8;
  PF_LRect outputRect{};  // the output world's extent; its origin is the top-left corner
  A_short bitdepth = 8;
  // Replaces the pending pre-render data in input->pre_render_data (tests of a bad host).
  std::optional<void*> preRenderDataOverride;
};

struct RenderResult {
  PF_Err err = PF_Err_NONE;
  std::optional<Image> output;  // with the output world's origin: the output world's own pixels
  // Pixel addresses of this render's worlds, as the call log names worlds (src, dst, world);
  // the output's are the output image's own; the others the host frees at the next render (at
  // the end of this one for images kept for it alone), so they serve for comparison only.
  const void* inputPixels = nullptr;
  const void* outputPixels = nullptr;
  const void* originalPixels = nullptr;
};

// How long the host keeps an image it is given: for every render until it is replaced, or for
// the next smart render only, whose world then takes the image's pixels without a copy and is
// released when that render ends; a render after it, before a new image, is the caller's error.
enum class ImageKeeping { EVERY_RENDER, NEXT_RENDER };

struct CommandResult {
  PF_Err err = PF_Err_NONE;
  PF_OutData out{};
};

struct Registration {
  AEGP_GlobalRefcon refcon = nullptr;
  std::string name;
  AEGP_PluginID id = 0;
};

struct ParamUiUpdate {
  PF_ParamIndex index = 0;
  PF_ParamDef def{};
};

// The parameter UI updates the host accepted: how many, and the latest, which is all a check
// needs; keeping every one would grow with each update.
class ParamUiUpdates {
 public:
  void add(const ParamUiUpdate& update);
  std::size_t size() const { return count_; }
  // Throws std::out_of_range when there was none.
  const ParamUiUpdate& back() const;

 private:
  std::size_t count_ = 0;
  ParamUiUpdate last_;
};

struct SuiteCount {
  int acquired = 0;
  int released = 0;
};

struct HandleInfo {
  A_u_long size = 0;
  int lockDepth = 0;
  bool live = false;
  std::vector<unsigned char> bytes;  // the handle's memory while it is live
};

class Host {
 public:
  // Loads the plug-in file and calls its exported function entryPointName.
  Host(const std::string& pluginPath, const std::string& entryPointName);
  explicit Host(PF_EntryPointFunc entry);
  ~Host();
  Host(const Host&) = delete;
  Host& operator=(const Host&) = delete;

  // ---- Commands, each with fresh records; out_data starts as `start` (zero by default). ----
  CommandResult about(const PF_OutData& start = {});
  CommandResult globalSetup(const PF_OutData& start = {});  // keeps out_data.global_data for later commands
  CommandResult globalSetdown(const PF_OutData& start = {});
  CommandResult paramsSetup(const PF_OutData& start = {});
  CommandResult updateParamsUI(const PF_OutData& start = {});  // params from the declared list and values
  PreRenderResult smartPreRender(const PreRenderSetup& setup = {});
  RenderResult smartRender(const RenderSetup& setup);
  // The host will not render the pending pre-render: its data is released now.
  void discardPreRender();
  // Releases outstanding pre-render data and sends global setdown if global setup left data.
  void finish();

  // A fresh in_data as the host builds it, for raw calls; its pointers (utils, pica_basicP,
  // effect_ref, global_data) are the host's and live as long as it.
  PF_InData makeInData();
  // Any selector with the caller's records, inside a command context.
  PF_Err call(PF_Cmd cmd, PF_InData& in, PF_OutData& out, PF_ParamDef* params[] = nullptr,
              PF_LayerDef* output = nullptr, void* extra = nullptr);
  // Runs body as if it were the plug-in inside a command: for tests of the host itself.
  void runInCommand(const std::function<void(PF_InData&, PF_OutData&)>& body);

  // ---- Configuration ----
  void setTime(A_long currentTime, A_long timeStep, A_u_long timeScale);
  void setDownsample(PF_RationalScale x, PF_RationalScale y);
  void setParamValue(PF_ParamIndex index, A_long value);
  void setParamValue(PF_ParamIndex index, ParamValueAt value);       // keyed by time
  void setParamUiFlags(PF_ParamIndex index, PF_ParamUIFlags flags);  // as the next UI update passes them
  void setInputLayer(const InputLayer& layer);
  // Handed out under checkout id 0.
  void setInputImage(std::optional<Image> image, ImageKeeping keeping = ImageKeeping::EVERY_RENDER);
  // Parameter 0; none: u.ld.data null. Kept for the next render only, its first checkout in
  // that render gets the image's pixels, later ones a copy of that world.
  void setOriginal(std::optional<Image> image, ImageKeeping keeping = ImageKeeping::EVERY_RENDER);
  void setGlobalData(PF_Handle handle);
  void setNextPluginId(AEGP_PluginID id);
  // Whether the delete function is called, with whatever pre_render_data holds, after a failed
  // pre-render (the default) or never: nothing obliges a host to either.
  void setDeletesFailedPreRenderData(bool deletes);
  // The project's setting that blends colours in linear light (off by default): 8- and 16-bit
  // transfers decode sRGB colour before the blend and encode it after; float ones are linear already.
  void setBlendsInLinearLight(bool on);

  // ---- Observation ----
  // Every reference and pointer below is the host's and lives as long as it.
  CallLog& log();
  Faults& faults();
  PF_Handle globalData() const;  // the handle of the last successful global setup, until setdown
  const std::vector<Registration>& registrations() const;
  const ParamUiUpdates& paramUiUpdates() const;
  // The accepted parameter list, the host's input layer at index 0; its texts are the host's copies.
  const std::vector<PF_ParamDef>& params() const;
  SuiteCount suiteCount(const std::string& name, A_long version) const;
  std::optional<HandleInfo> handleInfo(PF_Handle handle) const;
  std::size_t liveHandleCount() const;

  const std::vector<std::string>& hostErrors() const;
  std::vector<std::string> takeHostErrors();
  // Handles, effect references, worlds and pre-render data still outstanding.
  std::vector<std::string> leaks() const;
  // Log, host errors and leaks, for failure messages.
  std::string report() const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace simhost
