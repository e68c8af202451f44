#include "FramePlan.h"

#include <algorithm>
#include <filesystem>
#include <iostream>
#include <map>
#include <tuple>

#include "ByteSize.h"
#include "Errors.h"
#include "FrameList.h"
#include "FrameMemory.h"
#include "FrameSequence.h"
#include "ImageIo.h"
#include "ModeMenu.h"
#include "OutputChecks.h"
#include "ParallelRows.h"

namespace pelund::render {
namespace {

// A contact sheet has a tile for each named item of the menu, or each mode --modes lists.
int SheetTiles(const Options& options) {
  if (options.sheetModes)
    return static_cast<int>(std::count(options.sheetModes->begin(), options.sheetModes->end(), ',')) + 1;
  int named = 0;
  for (const ModeMenuRow& row : MODE_MENU_ROWS) named += std::string_view(row.text) != MODE_DIVIDER_TEXT ? 1 : 0;
  return named;
}

struct FoundFrames {
  std::vector<int> frames;
  bool sequence = false;
  std::string foundOnDisk;  // what to say once the plan holds, or nothing
};

FoundFrames FramesOf(const Options& options) {
  if (options.frames) return {*options.frames, true, ""};
  for (const auto& [pattern, option] : {std::pair{*options.input, "--input"}, {*options.original, "--original"}}) {
    if (!HasFrameNumber(pattern, option)) continue;
    std::vector<int> found = FramesOnDisk(pattern, option);
    if (found.empty()) throw BadInput(Quoted(option, pattern) + ": no frames of this pattern on disk; give --frames");
    std::string said = "frames " + FrameListText(found) + " of " + Quoted(option, pattern) + " found on disk";
    return {std::move(found), true, std::move(said)};
  }
  return {{0}, false, ""};
}

// Headers read once per file: a name without a frame number is the same file every frame.
// Each option reads its own layer, so a file both give may be two headers.
class Headers {
 public:
  explicit Headers(const Options& options) : options_(options) {}

  const ImageHeader& of(const std::string& file, std::string_view option) {
    const std::string& layer = option == "--input" ? options_.inputLayer : options_.originalLayer;
    auto known = headers_.find({file, std::string(option)});
    if (known == headers_.end()) {
      ImageHeader header = CheckReadableImage(file, option, layer);
      CheckImageBounds(header, file, option);
      known = headers_.emplace(std::pair{file, std::string(option)}, header).first;
    }
    return known->second;
  }

 private:
  const Options& options_;
  std::map<std::pair<std::string, std::string>, ImageHeader> headers_;
};

// The input's display window at the render scale, as its data window is placed.
std::optional<Rectangle> DisplayWindowAtScale(const std::optional<Rectangle>& window, int downsample) {
  if (!window) return std::nullopt;
  const auto floorDiv = [downsample](long long value) { return value / downsample - (value % downsample < 0 ? 1 : 0); };
  return Rectangle{static_cast<int>(floorDiv(window->x)), static_cast<int>(floorDiv(window->y)),
                   (window->width + downsample - 1) / downsample, (window->height + downsample - 1) / downsample};
}

// Float files hold linear light: decoding them as sRGB would darken them twice.
void CheckLinear(const Options& options, const std::string& file, std::string_view option, const ImageHeader& header) {
  if (options.linear && header.depth == simhost::Depth::F32)
    throw BadInput("--linear: " + Quoted(option, file) +
                   " holds floating-point pixels, which are linear light already; --linear is for 8- and 16-bit "
                   "sRGB-encoded layers");
}

// The frame's memory, unless it is more than the limit.
FrameMemory CheckMemory(const Options& options, const FrameFiles& files, const FrameShape& shape) {
  const FrameMemory memory = EstimateFrameMemory(shape);
  const std::uint64_t limit = FrameMemoryLimit(options);
  if (memory.total() <= static_cast<double>(limit)) return memory;
  // Blames the larger layer, or the output when the layers' origins are what make it large.
  const Extent extent = shape.output;
  const auto area = [](const ImageHeader& h) { return static_cast<double>(h.width) * h.height; };
  const auto sizeText = [](long long width, long long height) {
    return std::to_string(width) + " x " + std::to_string(height) + " pixels";
  };
  // Tiles are named: a damaged header's huge tiles make a small image need much.
  const auto layerText = [&](const ImageHeader& h) {
    return sizeText(h.width, h.height) +
           (h.tileWidth > 0 ? " in tiles of " + std::to_string(h.tileWidth) + " x " + std::to_string(h.tileHeight)
                            : "");
  };
  std::string culprit = memory.input >= memory.original
                            ? Quoted("--input", files.input) + " (" + layerText(shape.input)
                            : Quoted("--original", files.original) + " (" + layerText(shape.original);
  if (static_cast<double>(extent.width) * static_cast<double>(extent.height) > area(shape.input) + area(shape.original))
    culprit = (files.output.empty() ? Quoted("--contact-sheet", files.contactSheet) : Quoted("-o", files.output)) +
              " (" + sizeText(extent.width, extent.height) + ", the layers at their origins";
  const std::string limitText =
      ByteSizeText(limit) + (options.maxMemoryBytes ? " (--max-memory)" : " (half the physical memory; --max-memory)");
  throw BadInput(culprit + "): the frame would need " + ByteSizeText(static_cast<std::uint64_t>(memory.total())) +
                 " of working memory, more than the limit of " + limitText);
}

// The channel type the options or else the files ask for, and the input's display window.
ExrOutput ExrOutputOf(const Options& options, const ImageHeader& input, const ImageHeader& original) {
  return {options.exrType.value_or(ExrChannelsFor(input, original)),
          DisplayWindowAtScale(input.displayWindow, options.downsample)};
}

}  // namespace

bool OutputsOnDisk(const FrameFiles& files) {
  for (const std::string* file : {&files.output, &files.contactSheet}) {
    std::error_code error;
    if (file->empty()) continue;
    if (!std::filesystem::is_regular_file(*file, error)) return false;
    try {
      ReadImage(*file, "-o");
    } catch (const std::exception&) {  // truncated, or not an image: rendered again
      return false;
    }
  }
  return true;
}

std::vector<FrameFiles> FramesToRender(const Options& options, const FramePlan& plan) {
  if (!options.skipExisting) return plan.frames;
  std::vector<FrameFiles> left;
  std::vector<int> skipped;
  for (const FrameFiles& files : plan.frames) {
    if (OutputsOnDisk(files))
      skipped.push_back(files.frame);
    else
      left.push_back(files);
  }
  if (!skipped.empty() && options.verbosity != Verbosity::QUIET)
    std::cerr << "pelund-render: " << (skipped.size() == 1 ? "frame " : "frames ") << FrameListText(skipped)
              << " on disk already, left as they are (--skip-existing)\n";
  return left;
}

std::size_t WorkThreads(const Options& options) {
  return options.threads ? static_cast<std::size_t>(*options.threads)
                         : static_cast<std::size_t>(simhost::UsableCores());
}

std::uint64_t FrameMemoryLimit(const Options& options) {
  if (options.maxMemoryBytes) return *options.maxMemoryBytes;
  const std::uint64_t physical = PhysicalMemoryBytes();
  return physical > 0 ? physical / 2 : UINT64_MAX;
}

FrameShape ShapeOf(const Options& options, const ImageHeader& input, const ImageHeader& original,
                   const NegotiateOutput& negotiate, int frame) {
  FrameShape shape{input,
                   original,
                   options.inputOrigin.value_or(input.origin),
                   options.originalOrigin.value_or(original.origin),
                   options.depth ? static_cast<simhost::Depth>(*options.depth) : DeeperOf(input.depth, original.depth),
                   options.downsample,
                   options.output.has_value(),
                   options.contactSheet ? SheetTiles(options) : 0,
                   options.output ? OutputEncodingOf(*options.output) : OutputEncoding::WHOLE_COPIES,
                   ExrOutputOf(options, input, original).channels,
                   {}};
  shape.output = negotiate(shape, frame);
  return shape;
}

FrameFiles PlanOneFrame(const Options& options, int frame, const NegotiateOutput& negotiate) {
  FrameFiles files{frame,
                   FileForFrame(*options.input, frame, "--input"),
                   FileForFrame(*options.original, frame, "--original"),
                   "",
                   "",
                   {}};
  Headers headers(options);
  const ImageHeader& input = headers.of(files.input, "--input");
  const ImageHeader& original = headers.of(files.original, "--original");
  CheckLinear(options, files.input, "--input", input);
  CheckLinear(options, files.original, "--original", original);
  files.exr = ExrOutputOf(options, input, original);
  CheckMemory(options, files, ShapeOf(options, input, original, negotiate, frame));
  return files;
}

FramePlan PlanFrames(const Options& options, const NegotiateOutput& negotiate) {
  const FoundFrames found = FramesOf(options);
  for (const auto& [name, option] : {std::pair{options.output, "-o"}, {options.contactSheet, "--contact-sheet"}})
    if (name && found.frames.size() > 1 && !HasFrameNumber(*name, option))
      throw BadInput(Quoted(option, *name) + ": several frames need %d, %04d, # or @ for the frame number");
  FramePlan plan{{}, found.sequence, {}, {}};
  Headers headers(options);
  OutputChecks outputs;
  for (int frame : found.frames) {
    FrameFiles files{frame,
                     FileForFrame(*options.input, frame, "--input"),
                     FileForFrame(*options.original, frame, "--original"),
                     "",
                     "",
                     {}};
    const ImageHeader& input = headers.of(files.input, "--input");
    files.exr = ExrOutputOf(options, input, headers.of(files.original, "--original"));
    outputs.addInput("--input", files.input);
    outputs.addInput("--original", files.original);
    plan.frames.push_back(files);
  }
  for (FrameFiles& files : plan.frames) {
    for (const auto& [pattern, option, name] : {std::tuple{options.output, "-o", &files.output},
                                                {options.contactSheet, "--contact-sheet", &files.contactSheet}}) {
      if (!pattern) continue;
      *name = FileForFrame(*pattern, files.frame, option);
      CheckWritableImage(*name, option);
      outputs.addOutput(option, *name);
    }
    const ImageHeader& input = headers.of(files.input, "--input");
    const ImageHeader& original = headers.of(files.original, "--original");
    CheckLinear(options, files.input, "--input", input);
    CheckLinear(options, files.original, "--original", original);
    const FrameMemory memory = CheckMemory(options, files, ShapeOf(options, input, original, negotiate, files.frame));
    // Each part at its largest; what one frame's parts share is not taken off, as it may not
    // be the same frame's.
    plan.largest = {.tool = std::max(plan.largest.tool, memory.tool),
                    .input = std::max(plan.largest.input, memory.input),
                    .original = std::max(plan.largest.original, memory.original),
                    .output = std::max(plan.largest.output, memory.output),
                    .contactSheet = std::max(plan.largest.contactSheet, memory.contactSheet)};
  }
  plan.atOnce = ChooseFramesAtOnce(plan.largest, FrameMemoryLimit(options), WorkThreads(options), plan.frames.size());
  // Only now: a refused plan's one line is the refusal.
  if (!found.foundOnDisk.empty() && options.verbosity != Verbosity::QUIET)
    std::cerr << "pelund-render: " << found.foundOnDisk << "\n";
  return plan;
}

}  // namespace pelund::render
