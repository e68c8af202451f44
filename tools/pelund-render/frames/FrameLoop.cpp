#include "FrameLoop.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <set>
#include <sstream>
#include <string_view>

#include "AtomicWrite.h"
#include "ContactSheet.h"
#include "ContactSheetLayout.h"
#include "Errors.h"
#include "FrameList.h"
#include "FrameMemory.h"
#include "FramePipeline.h"
#include "FramePlan.h"
#include "ImageIo.h"
#include "Interruption.h"
#include "LayerPlacement.h"
#include "PelundPlugin.h"
#include "ProgressBar.h"
#include "Samples.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;

std::string DepthText(simhost::Depth depth) {
  return depth == simhost::Depth::F32 ? "32-bit float" : std::to_string(static_cast<int>(depth)) + "-bit";
}

std::string Title(const PluginSession& session, const EffectSettings& settings, simhost::Depth depth, bool linear) {
  std::ostringstream title;
  title << PELUND_EFFECT_NAME << "   |   Original: " << session.placementMenu().textOf(settings.placementItem)
        << "   |   Opacity " << settings.opacityPercent << "%   |   RGB Only " << (settings.rgbOnly ? "on" : "off")
        << "   |   " << DepthText(depth) << (linear ? "   |   linear light" : "");
  return title.str();
}

// The file's own origin unless the command line gives one.
Point OriginOf(const simhost::Image& image, const std::optional<Point>& given) {
  return given.value_or(Point{image.originX(), image.originY()});
}

// The decoded image itself when nothing else holds it, else a copy. By value, so that the
// caller's hold ends when this one does.
simhost::Image Taken(std::shared_ptr<simhost::Image> image) {  // NOLINT(performance-unnecessary-value-param)
  if (image.use_count() == 1) return std::move(*image);
  return *image;
}

// A frame's layers as the host gets them, and the scale they render at.
struct PlacedFrame {
  Layers layers;
  RenderScale scale;
};

// The contact sheet's items: every named one, or those --modes lists, in its order.
std::vector<int> SheetItems(const Options& options, const PopupMenu& menu) {
  std::vector<int> items;
  if (!options.sheetModes) {
    for (const MenuItem& item : menu.namedItems()) items.push_back(item.number);
    return items;
  }
  std::stringstream names(*options.sheetModes);
  for (std::string name; std::getline(names, name, ',');) {
    const int item = menu.resolve(name, "--modes");
    if (std::find(items.begin(), items.end(), item) != items.end())
      throw BadInput("--modes '" + name + "': \"" + menu.textOf(item) + "\" is in the list already");
    items.push_back(item);
  }
  if (items.empty()) throw BadInput("--modes: no mode given");
  return items;
}

// Renders one frame of source pixels: the single frame and the contact sheet, as asked.
class FrameRenderer {
 public:
  // The sheet's modes are resolved here, so that a bad name is refused before anything is written.
  FrameRenderer(const Options& options, PluginSession& session)
      : options_(options), session_(session), sheetItems_(SheetItems(options, session.modeMenu())) {}

  PlacedFrame place(DecodedFrame source) const { return place(options_, std::move(source)); }

  // Takes the decoded images that nothing else holds, copies the others.
  static PlacedFrame place(const Options& options, DecodedFrame source) {
    const simhost::Depth depth = options.depth ? static_cast<simhost::Depth>(*options.depth)
                                               : DeeperOf(source.input->depth(), source.original->depth());
    const Point inputOrigin = OriginOf(*source.input, options.inputOrigin);
    const Point originalOrigin = OriginOf(*source.original, options.originalOrigin);
    // The layer is the original, at full size.
    const RenderScale scale{options.downsample, source.original->width(), source.original->height()};
    // One at a time, so that a file both layers share is copied once and taken once.
    simhost::Image input = PlaceLayer(Taken(std::move(source.input)), inputOrigin, options.downsample, depth);
    simhost::Image original = PlaceLayer(Taken(std::move(source.original)), originalOrigin, options.downsample, depth);
    return {{std::move(input), std::move(original)}, scale};
  }

  simhost::Image single(PlacedFrame frame, int time, const EffectSettings& settings) {
    return session_.render(std::move(frame.layers), settings, frame.scale, time);
  }

  // files: the layers' file names, for the heading.
  simhost::Image contactSheet(const PlacedFrame& frame, int time, const EffectSettings& settings,
                              const FrameSources& files) {
    std::vector<SheetTile> tiles;
    for (const int item : sheetItems_) {
      EffectSettings withMode = settings;
      withMode.modeItem = item;
      simhost::Image render = session_.render(frame.layers, withMode, frame.scale, time);
      const auto [width, height] = FittedTile(render.width(), render.height(), options_.tileSize);
      tiles.push_back({session_.modeMenu().textOf(item), ScaledDown(std::move(render), width, height)});
    }
    const std::string names = "input " + fs::path(files.input).filename().string() + "   |   original " +
                              fs::path(files.original).filename().string();
    return BuildContactSheet(tiles, {Title(session_, settings, frame.layers.input.depth(), options_.linear), names},
                             options_.backdrop);
  }

 private:
  const Options& options_;
  PluginSession& session_;
  std::vector<int> sheetItems_;
};

// A frame's steps and what each took, for --verbose: "read 12 ms, render 30 ms".
class PhaseTimes {
 public:
  template <typename Step>
  decltype(auto) time(std::string_view phase, Step&& step) {
    const auto start = std::chrono::steady_clock::now();
    struct Record {
      PhaseTimes& times;
      std::string_view phase;
      std::chrono::steady_clock::time_point start;
      ~Record() { times.add(phase, std::chrono::steady_clock::now() - start); }
    } record{*this, phase, start};
    return step();
  }
  void add(std::string_view phase, std::chrono::duration<double> took) {
    char text[32];
    std::snprintf(text, sizeof text, " %.1f ms", took.count() * MILLISECONDS_PER_SECOND);
    text_ += (text_.empty() ? "" : ", ") + std::string(phase) + text;
  }
  const std::string& text() const { return text_; }

 private:
  static constexpr double MILLISECONDS_PER_SECOND = 1000;
  std::string text_;
};

// "frames written: 1-4": the frames whose every output is in place, and the files of frames
// only partly written.
std::string WrittenFramesText(const FramePlan& plan, const std::vector<fs::path>& placed) {
  const std::set<fs::path> inPlace(placed.begin(), placed.end());
  std::vector<int> written;
  std::string partly;
  for (const FrameFiles& files : plan.frames) {
    std::vector<std::string> asked, found;
    for (const std::string& file : files.outputs()) {
      if (file.empty()) continue;
      asked.push_back(file);
      if (inPlace.count(file) != 0) found.push_back(file);
    }
    if (found.size() == asked.size()) {
      written.push_back(files.frame);
    } else {
      for (const std::string& file : found) partly += " " + QuotedName(file);
    }
  }
  std::string text = plan.sequence
                         ? (written.empty() ? "no frames written" : "frames written: " + FrameListText(written))
                         : (written.empty() ? "nothing written" : "the output written");
  return partly.empty() ? text : text + "; also in place:" + partly;
}

int ItemOrDefault(const std::optional<std::string>& typed, const PopupMenu& menu, std::string_view option,
                  int fallback) {
  return typed ? menu.resolve(*typed, option) : fallback;
}

}  // namespace

EffectSettings ResolveSettings(const Options& options, const PluginSession& session) {
  const EffectSettings defaults = session.defaults();
  return {ItemOrDefault(options.mode, session.modeMenu(), "--mode", defaults.modeItem),
          ItemOrDefault(options.placement, session.placementMenu(), "--placement", defaults.placementItem),
          options.opacityPercent.value_or(defaults.opacityPercent), options.rgbOnly.value_or(defaults.rgbOnly)};
}

Layers PlaceDecodedFrame(const Options& options, DecodedFrame frame) {
  return FrameRenderer::place(options, std::move(frame)).layers;
}

simhost::Image RenderDecodedFrame(const Options& options, PluginSession& session, DecodedFrame frame, int time,
                                  const EffectSettings& settings) {
  FrameRenderer renderer(options, session);
  return renderer.single(renderer.place(std::move(frame)), time, settings);
}

PF_LRect NegotiatedRect(const Options& options, PluginSession& session, const FrameShape& shape, int frame) {
  const EffectSettings settings = ResolveSettings(options, session);
  const auto rect = [&](const ImageHeader& header, Point origin) {
    const PlacedLayer placed = Placed(header, origin, shape.downsample);
    return PF_LRect{static_cast<A_long>(placed.x.start), static_cast<A_long>(placed.y.start),
                    static_cast<A_long>(placed.x.end), static_cast<A_long>(placed.y.end)};
  };
  return session.negotiate(rect(shape.input, shape.inputOrigin), rect(shape.original, shape.originalOrigin), settings,
                           {shape.downsample, shape.original.width, shape.original.height}, shape.renderDepth, frame);
}

NegotiateOutput Negotiator(const Options& options, PluginSession& session) {
  return [&options, &session](const FrameShape& shape, int frame) {
    const PF_LRect output = NegotiatedRect(options, session, shape, frame);
    return Extent{std::max<long long>(0, static_cast<long long>(output.right) - output.left),
                  std::max<long long>(0, static_cast<long long>(output.bottom) - output.top)};
  };
}

void RenderImages(const Options& options, PluginSession& session) {
  const EffectSettings settings = ResolveSettings(options, session);
  const FramePlan plan = PlanFrames(options, Negotiator(options, session));
  const std::vector<FrameFiles> frames = FramesToRender(options, plan);
  FrameRenderer renderer(options, session);
  std::optional<ProgressReport> progress;
  if ((plan.sequence || options.verbosity == Verbosity::VERBOSE) && options.verbosity != Verbosity::QUIET)
    progress.emplace(static_cast<int>(frames.size()), options.verbosity == Verbosity::VERBOSE);
  const ReportOnSignal report([&plan](const std::vector<fs::path>& placed) { return WrittenFramesText(plan, placed); });
  try {
    std::vector<FrameSources> sources;
    sources.reserve(frames.size());
    for (const FrameFiles& files : frames) sources.push_back({files.input, files.original});
    FramePipeline pipeline(std::move(sources), {options.inputLayer, options.originalLayer}, plan.atOnce,
                           WorkThreads(options));
    for (const FrameFiles& files : frames) {
      const auto rendering = [&files](std::string_view option, const std::string& file) {
        return "rendering frame " + std::to_string(files.frame) + " into " + Quoted(option, file);
      };
      auto phases = std::make_shared<PhaseTimes>();
      DecodedFrame decoded = phases->time("read", [&] { return pipeline.read(); });
      PlacedFrame placed = phases->time("place", [&] {
        return NamingAllocationFailure(
            files.output.empty() ? rendering("--contact-sheet", files.contactSheet) : rendering("-o", files.output),
            [&] { return renderer.place(std::move(decoded)); });
      });
      if (!files.output.empty()) {
        const auto render = [&] {
          // Moved into the render unless the contact sheet needs the layers after it.
          return renderer.single(files.contactSheet.empty() ? std::move(placed) : PlacedFrame(placed), files.frame,
                                 settings);
        };
        pipeline.write(
            files.output,
            phases->time("render", [&] { return NamingAllocationFailure(rendering("-o", files.output), render); }),
            files.exr, options.pngCompression);
      }
      if (!files.contactSheet.empty())
        pipeline.write(
            files.contactSheet,
            phases->time("contact sheet",
                         [&] {
                           return NamingAllocationFailure(rendering("--contact-sheet", files.contactSheet), [&] {
                             return renderer.contactSheet(placed, files.frame, settings, {files.input, files.original});
                           });
                         }),
            files.exr.channels, options.pngCompression);
      pipeline.endFrame([&progress, &files, phases](WriteTime writing) {
        const std::lock_guard lock(MessageLock());
        phases->add("write", writing);
        if (progress)
          progress->frameDone(files.frame, files.output.empty() ? files.contactSheet : files.output, phases->text());
      });
    }
    pipeline.finish();
  } catch (const BadInput& damaged) {
    // Only pixels found damaged after the plan held come here: exit 2 while nothing is written.
    const std::string written = WrittenFramesText(plan, pelund::PlacedFiles());
    if (!plan.sequence || pelund::PlacedFiles().empty()) throw;
    throw RenderFailure(std::string(damaged.what()) + "; " + written);
  } catch (const RenderFailure& failure) {
    if (!plan.sequence) throw;
    throw RenderFailure(std::string(failure.what()) + "; " + WrittenFramesText(plan, pelund::PlacedFiles()));
  }
  if (progress) progress->finish();
}

void CheckSamplesFolder(const fs::path& folder) {
  std::error_code error;
  for (fs::path part = fs::absolute(folder, error); !part.empty(); part = part.parent_path()) {
    if (fs::exists(part, error)) {
      if (!fs::is_directory(part, error))
        throw BadInput(Quoted("--out-dir", folder) + ": " + QuotedName(part) + " is a file, not a folder");
      return;
    }
    if (part == part.parent_path()) return;
  }
}

void RenderSamples(const Options& options, PluginSession& session, const fs::path& folder) {
  EffectSettings settings = ResolveSettings(options, session);
  const simhost::Depth depth = static_cast<simhost::Depth>(options.depth.value_or(8));
  FrameRenderer renderer(options, session);  // refuses a bad --modes before a file is written
  SampleLayers samples = MakeSampleLayers(depth);
  fs::create_directories(folder);
  const fs::path inputFile = folder / "sample-input.png", originalFile = folder / "sample-original.png";
  WriteImage(inputFile, samples.input, ExrChannelsFor(depth), options.pngCompression);
  WriteImage(originalFile, samples.original, ExrChannelsFor(depth), options.pngCompression);
  const bool say = options.verbosity != Verbosity::QUIET;
  if (say)
    std::cout << "Sample layers:\n  " << inputFile.string() << "  (effect input)\n  " << originalFile.string()
              << "  (original)\nContact sheets:\n";
  const PlacedFrame placed = renderer.place({std::make_shared<simhost::Image>(std::move(samples.input)),
                                             std::make_shared<simhost::Image>(std::move(samples.original))});
  for (const MenuItem& placement : session.placementMenu().items()) {
    settings.placementItem = placement.number;
    std::string name = placement.text;
    std::transform(name.begin(), name.end(), name.begin(),
                   [](unsigned char c) { return c == ' ' ? '-' : static_cast<char>(std::tolower(c)); });
    const fs::path sheetFile = folder / ("contact-sheet-" + name + ".png");
    WriteImage(sheetFile, renderer.contactSheet(placed, 0, settings, {inputFile.string(), originalFile.string()}),
               ExrChannelsFor(depth), options.pngCompression);
    if (say) std::cout << "  " << sheetFile.string() << "  (original " << placement.text << ")\n";
  }
}

}  // namespace pelund::render
