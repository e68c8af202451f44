#include "PreviewRequest.h"

#include <algorithm>
#include <charconv>

#include "Errors.h"
#include "FrameSequence.h"
#include "OptionTable.h"

namespace pelund::render::serve {
namespace {

bool Listed(std::span<const char* const> names, const std::string& name) {
  return std::any_of(names.begin(), names.end(), [&](const char* known) { return name == known; });
}

std::string ShellQuoted(const std::string& argument) {
  const bool plain = !argument.empty() && argument.find_first_not_of(
                                              "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ"
                                              "0123456789-_./,:+=%@") == std::string::npos;
  if (plain) return argument;
  std::string quoted = "'";
  for (const char c : argument) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace

int ParseFrameField(const std::string& field, const std::string& text) {
  int frame = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), frame);
  if (error != std::errc() || end != text.data() + text.size() || frame < 0 || text.empty())
    throw BadInput("field '" + field + "' '" + text + "': not a frame number");
  return frame;
}

PreviewRequest ReadPreviewRequest(const std::multimap<std::string, std::string>& fields, const ServedFolder& folder,
                                  const PluginSession& session, const ServerArguments& server) {
  std::map<std::string, std::string> given;
  for (const auto& [name, value] : fields) {
    if (Listed(ACCESS_FIELDS, name)) continue;
    if (!Listed(PREVIEW_FIELDS, name)) throw BadInput("field '" + name + "': unknown");
    if (!given.emplace(name, value).second) throw BadInput("field '" + name + "': given twice");
  }
  const auto take = [&given](const std::string& name) -> std::optional<std::string> {
    const auto found = given.find(name);
    if (found == given.end()) return std::nullopt;
    return found->second;
  };
  PreviewRequest request;
  std::vector<std::string>& arguments = request.arguments;
  for (const char* layer : {"input", "original"}) {
    const auto name = take(layer);
    if (!name) throw BadInput(std::string("field '") + layer + "': missing");
    arguments.insert(arguments.end(), {std::string("--") + layer, folder.pathOf(*name, layer).string()});
    request.sequence = request.sequence || HasFrameNumber(*name, layer);
  }
  for (const char* origin : {"input-origin", "original-origin", "input-layer", "original-layer"})
    if (const auto value = take(origin)) arguments.insert(arguments.end(), {std::string("--") + origin, *value});
  if (const auto mode = take("mode"))
    arguments.insert(arguments.end(), {"--mode", session.modeMenu().textOf(session.modeMenu().resolve(*mode, "mode"))});
  if (const auto opacity = take("opacity")) arguments.insert(arguments.end(), {"--opacity", *opacity});
  if (const auto placement = take("placement"))
    arguments.insert(
        arguments.end(),
        {"--placement", session.placementMenu().textOf(session.placementMenu().resolve(*placement, "placement"))});
  for (const char* setting : {"rgb-only", "depth", "downsample"})
    if (const auto value = take(setting)) arguments.insert(arguments.end(), {std::string("--") + setting, *value});
  if (const auto frame = take("frame")) {
    request.frame = ParseFrameField("frame", *frame);
    if (request.sequence) arguments.insert(arguments.end(), {"--frames", std::to_string(request.frame)});
  } else if (request.sequence) {
    throw BadInput("field 'frame': missing; a sequence needs the frame to render");
  }
  if (!request.sequence) request.frame = 0;
  arguments.insert(arguments.end(), server.fixed.begin(), server.fixed.end());
  arguments.insert(arguments.end(),
                   {"-o", folder.pathOf(take("output").value_or("pelund-preview.png"), "output").string()});
  request.options = ParseCommandLine(arguments, server.defaultPlugin);
  return request;
}

std::string CommandLineText(const std::vector<std::string>& arguments) {
  std::string text(TOOL_NAME);
  for (const std::string& argument : arguments) text += " " + ShellQuoted(argument);
  return text;
}

}  // namespace pelund::render::serve
