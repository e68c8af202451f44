// A request of the page turned into the command line that renders the same frame: the page's
// fields become options, which the command line's own parser reads.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "Options.h"
#include "PluginSession.h"
#include "ServedFolder.h"

namespace pelund::render::serve {

// The fields a render or save request may carry besides the access ones; frame is the
// frame number of a sequence.
inline constexpr const char* PREVIEW_FIELDS[] = {"input", "original",   "input-origin", "original-origin",
                                                 "mode",  "opacity",    "placement",    "rgb-only",
                                                 "depth", "downsample", "frame",        "output"};
// Fields of every request that are not the render's.
inline constexpr const char* ACCESS_FIELDS[] = {"token", "client", "seq"};

struct PreviewRequest {
  std::vector<std::string> arguments;  // after the program's name
  Options options;
  int frame = 0;
  bool sequence = false;
};

// What every request's command line carries from the server's own: the plug-in and the memory limit.
struct ServerArguments {
  std::vector<std::string> fixed;
  std::filesystem::path defaultPlugin;
};

// Throws BadInput naming the field for an unknown or repeated field, a name the folder
// refuses, or any value the command line would refuse.
PreviewRequest ReadPreviewRequest(const std::multimap<std::string, std::string>& fields, const ServedFolder& folder,
                                  const PluginSession& session, const ServerArguments& server);

// A frame number as a field gives it; throws BadInput naming field.
int ParseFrameField(const std::string& field, const std::string& text);

// The command line as a shell takes it: pelund-render and each argument, quoted where needed.
std::string CommandLineText(const std::vector<std::string>& arguments);

}  // namespace pelund::render::serve
