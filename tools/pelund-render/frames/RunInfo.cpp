#include "RunInfo.h"

#include <sstream>

#include "ByteSize.h"
#include "ContactSheetLayout.h"
#include "FrameList.h"
#include "FrameLoop.h"
#include "FramePlan.h"
#include "ImageIo.h"
#include "Json.h"

namespace pelund::render {
namespace {

struct LayerInfo {
  std::string option, file;
  ImageHeader header;
  Point origin;  // as the render places it
};

struct RunFacts {
  FramePlan plan;
  EffectSettings settings;
  FrameShape shape;
  std::vector<LayerInfo> layers;
  PF_LRect extent{};  // the first frame's, as the plug-in's pre-render negotiates it
  std::optional<ContactSheetLayout> sheet;
  std::uint64_t memory = 0, memoryLimit = 0;
  std::uint64_t memoryAtOnce = 0;  // of the frames a sequence holds at once
  std::vector<int> onDisk;         // frames --skip-existing would leave
};

RunFacts Gather(const Options& options, PluginSession& session) {
  const NegotiateOutput negotiate = Negotiator(options, session);
  RunFacts facts{
      PlanFrames(options, negotiate), ResolveSettings(options, session), {}, {}, {}, std::nullopt, 0, 0, 0, {}};
  const FrameFiles& first = facts.plan.frames.front();
  const ImageHeader input = CheckReadableImage(first.input, "--input", options.inputLayer);
  const ImageHeader original = CheckReadableImage(first.original, "--original", options.originalLayer);
  facts.shape = ShapeOf(options, input, original, negotiate, first.frame);
  facts.layers = {{"--input", first.input, input, facts.shape.inputOrigin},
                  {"--original", first.original, original, facts.shape.originalOrigin}};
  facts.extent = NegotiatedRect(options, session, facts.shape, first.frame);
  if (facts.shape.sheetTiles > 0) {
    const auto [width, height] =
        FittedTile(facts.extent.right - facts.extent.left, facts.extent.bottom - facts.extent.top, options.tileSize);
    facts.sheet.emplace(width, height, facts.shape.sheetTiles);
  }
  facts.memory = static_cast<std::uint64_t>(EstimateFrameMemory(facts.shape).total());
  facts.memoryLimit = FrameMemoryLimit(options);
  facts.memoryAtOnce = static_cast<std::uint64_t>(MemoryAtOnce(facts.plan.largest, facts.plan.atOnce));
  if (options.skipExisting)
    for (const FrameFiles& files : facts.plan.frames)
      if (OutputsOnDisk(files)) facts.onDisk.push_back(files.frame);
  return facts;
}

std::string DepthText(simhost::Depth depth) {
  return depth == simhost::Depth::F32 ? "32-bit float" : std::to_string(static_cast<int>(depth)) + "-bit";
}

std::string RectText(const PF_LRect& r) {
  return std::to_string(r.right - r.left) + " x " + std::to_string(r.bottom - r.top) + " at " + std::to_string(r.left) +
         "," + std::to_string(r.top);
}

// The first and last of a sequence's files, or the one.
std::string FilesText(const FramePlan& plan, std::string FrameFiles::*member) {
  const std::string& first = plan.frames.front().*member;
  if (plan.frames.size() == 1) return first;
  return first + " ... " + plan.frames.back().*member + " (" + std::to_string(plan.frames.size()) + " files)";
}

void PrintText(const Options& options, const PluginSession& session, const RunFacts& f, std::ostream& out) {
  constexpr int LABEL = 16;
  const auto line = [&](const std::string& label, const std::string& text) {
    out << label << std::string(label.size() < LABEL ? LABEL - label.size() : 1, ' ') << text << "\n";
  };
  std::vector<int> frames;
  for (const FrameFiles& files : f.plan.frames) frames.push_back(files.frame);
  if (f.plan.sequence) line("frames", FrameListText(frames) + " (" + std::to_string(frames.size()) + ")");
  for (const LayerInfo& layer : f.layers)
    line(layer.option, layer.file + ": " + std::to_string(layer.header.width) + " x " +
                           std::to_string(layer.header.height) + ", origin " + std::to_string(layer.origin.x) + "," +
                           std::to_string(layer.origin.y) + ", " + std::to_string(layer.header.channels) +
                           " channels of " + std::to_string(layer.header.bytesPerChannel * 8) + " bits");
  std::ostringstream settings;
  settings << "mode \"" << session.modeMenu().textOf(f.settings.modeItem) << "\" (item " << f.settings.modeItem
           << "), placement " << session.placementMenu().textOf(f.settings.placementItem) << ", opacity "
           << f.settings.opacityPercent << " %, RGB Only " << (f.settings.rgbOnly ? "on" : "off");
  line("settings", settings.str());
  line("render", DepthText(f.shape.renderDepth) + ", downsample " + std::to_string(options.downsample));
  line("extent", RectText(f.extent) + " (the plug-in's pre-render" +
                     (f.plan.sequence ? " of frame " + std::to_string(f.plan.frames.front().frame) : "") + ")");
  if (options.output) line("-o", FilesText(f.plan, &FrameFiles::output));
  if (f.sheet)
    line("--contact-sheet", FilesText(f.plan, &FrameFiles::contactSheet) + " (" + std::to_string(f.sheet->width()) +
                                " x " + std::to_string(f.sheet->height()) + ", " + std::to_string(f.shape.sheetTiles) +
                                " tiles)");
  if (options.skipExisting)
    line("on disk", f.onDisk.empty() ? "no frame yet" : FrameListText(f.onDisk) + " (--skip-existing leaves them)");
  line("memory", ByteSizeText(f.memory) + " a frame at most; limit " + ByteSizeText(f.memoryLimit) +
                     (options.maxMemoryBytes ? " (--max-memory)" : " (half the physical memory)"));
  if (f.plan.frames.size() > 1) {
    const FramesAtOnce& atOnce = f.plan.atOnce;
    line("frames at once", std::to_string(1 + atOnce.ahead + atOnce.encoding) + ": one rendering, " +
                               std::to_string(atOnce.ahead) + " decoded ahead, " + std::to_string(atOnce.encoding) +
                               " encoding; " + ByteSizeText(f.memoryAtOnce) + " at most");
  }
}

std::string RectJson(const PF_LRect& r) {
  return "{\"left\": " + std::to_string(r.left) + ", \"top\": " + std::to_string(r.top) +
         ", \"width\": " + std::to_string(r.right - r.left) + ", \"height\": " + std::to_string(r.bottom - r.top) + "}";
}

void PrintJson(const Options& options, const PluginSession& session, const RunFacts& f, std::ostream& out) {
  out << "{\n  \"frames\": [";
  for (std::size_t i = 0; i < f.plan.frames.size(); ++i) out << (i == 0 ? "" : ", ") << f.plan.frames[i].frame;
  out << "],\n  \"layers\": [";
  for (std::size_t i = 0; i < f.layers.size(); ++i) {
    const LayerInfo& l = f.layers[i];
    out << (i == 0 ? "" : ",") << "\n    {\"option\": " << JsonText(l.option) << ", \"file\": " << JsonText(l.file)
        << ", \"width\": " << l.header.width << ", \"height\": " << l.header.height << ", \"originX\": " << l.origin.x
        << ", \"originY\": " << l.origin.y << ", \"channels\": " << l.header.channels
        << ", \"bitsPerChannel\": " << l.header.bytesPerChannel * 8 << "}";
  }
  out << "\n  ],\n  \"settings\": {\"modeItem\": " << f.settings.modeItem
      << ", \"mode\": " << JsonText(session.modeMenu().textOf(f.settings.modeItem))
      << ", \"placement\": " << JsonText(session.placementMenu().textOf(f.settings.placementItem))
      << ", \"opacityPercent\": " << f.settings.opacityPercent
      << ", \"rgbOnly\": " << (f.settings.rgbOnly ? "true" : "false")
      << ", \"depth\": " << static_cast<int>(f.shape.renderDepth) << ", \"downsample\": " << options.downsample
      << "},\n  \"extent\": " << RectJson(f.extent) << ",\n  \"outputs\": [";
  for (std::size_t i = 0; i < f.plan.frames.size(); ++i) {
    const FrameFiles& files = f.plan.frames[i];
    out << (i == 0 ? "" : ",") << "\n    {\"frame\": " << files.frame;
    if (!files.output.empty()) out << ", \"output\": " << JsonText(files.output);
    if (!files.contactSheet.empty()) out << ", \"contactSheet\": " << JsonText(files.contactSheet);
    out << "}";
  }
  out << "\n  ],\n  \"contactSheet\": ";
  if (f.sheet)
    out << "{\"width\": " << f.sheet->width() << ", \"height\": " << f.sheet->height()
        << ", \"tiles\": " << f.shape.sheetTiles << "}";
  else
    out << "null";
  out << ",\n  \"onDisk\": [";
  for (std::size_t i = 0; i < f.onDisk.size(); ++i) out << (i == 0 ? "" : ", ") << f.onDisk[i];
  out << "],\n  \"memoryBytes\": " << f.memory << ",\n  \"memoryLimitBytes\": " << f.memoryLimit
      << ",\n  \"framesAhead\": " << f.plan.atOnce.ahead << ",\n  \"framesEncoding\": " << f.plan.atOnce.encoding
      << ",\n  \"memoryAtOnceBytes\": " << f.memoryAtOnce << "\n}\n";
}

}  // namespace

void PrintRunInfo(const Options& options, PluginSession& session, std::ostream& out) {
  const RunFacts facts = Gather(options, session);
  if (options.json)
    PrintJson(options, session, facts, out);
  else
    PrintText(options, session, facts, out);
}

}  // namespace pelund::render
