#include "Controls.h"

#include <algorithm>
#include <array>
#include <string_view>

#include "Errors.h"
#include "FrameLoop.h"
#include "HostTypes.h"
#include "Json.h"
#include "OptionValues.h"
#include "PelundPlugin.h"
#include "PreviewRequest.h"

namespace pelund::render::serve {
namespace {

struct ParamField {
  PF_ParamIndex index;
  const char* field;  // the request field, named as the command line's option
};
constexpr std::array PARAM_FIELDS = {ParamField{PARAM_OPACITY, "opacity"}, ParamField{PARAM_MODE, "mode"},
                                     ParamField{PARAM_PLACEMENT, "placement"}, ParamField{PARAM_RGB_ONLY, "rgb-only"}};

const char* FieldOf(PF_ParamIndex index) {
  for (const ParamField& row : PARAM_FIELDS)
    if (row.index == index) return row.field;
  return nullptr;
}

}  // namespace

std::string ControlsJson(const PluginSession& session, const Options& options) {
  const auto& params = session.declaredParams();
  JsonList list = JsonArray();
  for (std::size_t index = 1; index < params.size(); ++index) {
    const PF_ParamDef& def = params[index];
    const char* field = FieldOf(static_cast<PF_ParamIndex>(index));
    if (field == nullptr) continue;
    JsonList param = JsonObject();
    param.add("index", std::to_string(index)).add("field", JsonText(field)).add("name", JsonText(def.name));
    switch (def.param_type) {
      case PF_Param_POPUP: {
        JsonList items = JsonArray();
        const PopupMenu menu(def.u.pd.u.namesptr);
        for (const MenuItem& item : menu.items())
          items.add(JsonObject()
                        .add("number", std::to_string(item.number))
                        .add("text", JsonText(item.divider ? "" : item.text))
                        .add("divider", JsonBool(item.divider))
                        .text());
        param.add("kind", JsonText("popup"))
            .add("items", items.text())
            .add("default", std::to_string(def.u.pd.dephault));
        break;
      }
      case PF_Param_FIX_SLIDER:
        param.add("kind", JsonText("slider"))
            .add("validMin", JsonNumber(DoubleFromFixed(def.u.fd.valid_min)))
            .add("validMax", JsonNumber(DoubleFromFixed(def.u.fd.valid_max)))
            .add("sliderMin", JsonNumber(DoubleFromFixed(def.u.fd.slider_min)))
            .add("sliderMax", JsonNumber(DoubleFromFixed(def.u.fd.slider_max)))
            .add("precision", std::to_string(def.u.fd.precision))
            .add("default", JsonNumber(DoubleFromFixed(def.u.fd.dephault)));
        break;
      case PF_Param_CHECKBOX:
        param.add("kind", JsonText("checkbox"))
            .add("label", JsonText(def.u.bd.u.nameptr != nullptr ? def.u.bd.u.nameptr : ""))
            .add("default", JsonBool(def.u.bd.dephault != 0));
        break;
      default:
        param.add("kind", JsonText("other"));
    }
    list.add(param.text());
  }
  const EffectSettings initial = ResolveSettings(options, session);
  return JsonObject()
      .add("effect", JsonText(PELUND_EFFECT_NAME))
      .add("about", JsonText(session.aboutText()))
      .add("params", list.text())
      .add("initial", JsonObject()
                          .add("mode", std::to_string(initial.modeItem))
                          .add("placement", std::to_string(initial.placementItem))
                          .add("opacity", JsonNumber(initial.opacityPercent))
                          .add("rgb-only", JsonText(initial.rgbOnly ? "on" : "off"))
                          .add("depth", options.depth ? std::to_string(*options.depth) : "null")
                          .add("downsample", std::to_string(options.downsample))
                          .text())
      .text();
}

EffectSettings ReadSettings(const std::multimap<std::string, std::string>& fields, const PluginSession& session) {
  EffectSettings settings = session.defaults();
  for (const auto& [name, value] : fields) {
    if (name == "mode") {
      settings.modeItem = session.modeMenu().resolve(value, "mode");
    } else if (name == "placement") {
      settings.placementItem = session.placementMenu().resolve(value, "placement");
    } else if (name == "opacity") {
      settings.opacityPercent = ParseOpacity("opacity", value);
    } else if (name == "rgb-only") {
      settings.rgbOnly = ParseOnOff("rgb-only", value);
    } else if (std::find(std::begin(ACCESS_FIELDS), std::end(ACCESS_FIELDS), name) == std::end(ACCESS_FIELDS)) {
      throw BadInput("field '" + name + "': unknown here");
    }
  }
  return settings;
}

std::string UiStateJson(PluginSession& session, const EffectSettings& settings) {
  JsonList disabled = JsonArray();
  for (std::size_t index = 0; index < session.declaredParams().size(); ++index)
    disabled.add(JsonBool((session.uiFlags(settings, static_cast<PF_ParamIndex>(index)) & PF_PUI_DISABLED) != 0));
  return JsonObject().add("disabled", disabled.text()).text();
}

}  // namespace pelund::render::serve
