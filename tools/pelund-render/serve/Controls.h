// The effect's controls as the plug-in declared them in parameter setup, and the state its
// parameter UI update gives them, as JSON for the page, which builds its controls from these
// alone.
#pragma once

#include <map>
#include <string>

#include "Options.h"
#include "PluginSession.h"

namespace pelund::render::serve {

// Every declared parameter in order, each with the request field that sets it, its kind
// and what the plug-in declared (a popup's items and dividers, a slider's ranges, a checkbox's
// label, each default), and the page's first settings: the command line's, else the defaults.
std::string ControlsJson(const PluginSession& session, const Options& options);

// The settings a UI request gives (mode, placement, opacity, rgb-only; defaults for the rest).
// Throws BadInput naming the field for an unknown field or a bad value.
EffectSettings ReadSettings(const std::multimap<std::string, std::string>& fields, const PluginSession& session);

// {"disabled": [...]} by parameter index, as the parameter UI update leaves the flags.
std::string UiStateJson(PluginSession& session, const EffectSettings& settings);

}  // namespace pelund::render::serve
