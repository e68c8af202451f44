// What a run would do, without rendering: --info, for people or (--json) for scripts.
#pragma once

#include <ostream>

#include "Options.h"
#include "PluginSession.h"

namespace pelund::render {

// Plans the frames as a render would, refusing what it would refuse; then each layer's file,
// size, origin and channels, the extent the plug-in's pre-render negotiates for the first
// frame, the outputs and a frame's working memory, and for a sequence the frames it holds at once.
void PrintRunInfo(const Options& options, PluginSession& session, std::ostream& out);

}  // namespace pelund::render
