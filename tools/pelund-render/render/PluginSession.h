// One loaded plug-in in the simulated host, set up as the host sets up an effect instance
// (global setup, parameter setup), rendering frames through smart pre-render and smart
// render, and set down when the session ends.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Host.h"
#include "PopupMenu.h"

namespace pelund::render {

struct EffectSettings {
  int modeItem = 0;
  int placementItem = 0;
  double opacityPercent = 0;
  bool rgbOnly = false;
  friend bool operator==(const EffectSettings&, const EffectSettings&) = default;
};

struct Layers {
  simhost::Image input;  // placed by its origin, at the render depth
  std::optional<simhost::Image> original;
};

struct RenderScale {
  int downsample = 1;  // the host renders at 1/downsample
  int fullWidth = 0;   // the layer before downsampling
  int fullHeight = 0;
};

// A packed version as people read it: "1.0.1 (release, build 1)".
std::string PackedVersionText(A_u_long packed);

class PluginSession {
 public:
  // Throws BadInput when the file is missing, RenderFailure when the plug-in will not set up.
  explicit PluginSession(const std::filesystem::path& plugin);
  ~PluginSession();
  PluginSession(const PluginSession&) = delete;
  PluginSession& operator=(const PluginSession&) = delete;

  const std::string& aboutText() const { return about_; }
  // The version global setup reported, in the host's packed layout.
  A_u_long version() const { return version_; }
  // The menus and defaults as the plug-in declared them to the host.
  const PopupMenu& modeMenu() const { return *modes_; }
  const PopupMenu& placementMenu() const { return *placements_; }
  EffectSettings defaults() const;
  // The parameters as the plug-in declared them, the input layer at index 0.
  const std::vector<PF_ParamDef>& declaredParams() const { return host_.params(); }
  // A parameter's UI flags as the plug-in's parameter UI update leaves them under settings.
  PF_ParamUIFlags uiFlags(const EffectSettings& settings, PF_ParamIndex index);
  // The host's project setting: 8- and 16-bit blends in linear light (off by default).
  void setBlendsInLinearLight(bool on) { host_.setBlendsInLinearLight(on); }

  // Sets the parameters as a user would, sends the parameter UI update, renders one frame at
  // host time `frame`. The result is placed at the extent the plug-in negotiated.
  // The layers are moved into the host's frame: a 4K float layer costs a tenth of a second to copy.
  simhost::Image render(Layers layers, const EffectSettings& settings, const RenderScale& scale, int frame);

  // The output rectangle smart pre-render negotiates for layers of these extents, at the
  // scale given; the pre-render's data is released unrendered.
  PF_LRect negotiate(const PF_LRect& input, const PF_LRect& original, const EffectSettings& settings,
                     const RenderScale& scale, simhost::Depth depth, int frame);

  // Global setdown; throws RenderFailure if the host saw the plug-in misbehave or leak.
  // The destructor sets down quietly when this was not called.
  void finish();

 private:
  void apply(const EffectSettings& settings);
  void checkHost(const std::string& what);

  simhost::Host host_;
  std::string about_;
  A_u_long version_ = 0;
  std::optional<PopupMenu> modes_, placements_;
  std::optional<EffectSettings> applied_;
  std::map<PF_ParamIndex, PF_ParamUIFlags> updatedUiFlags_;  // as the latest UI updates sent them
  bool finished_ = false;
};

}  // namespace pelund::render
