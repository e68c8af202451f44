// pelund-render against programs doing the same work, each timed in turns with it in the same run:
// vips composite2, oiiotool --over and ImageMagick's -composite on a 4K frame, OpenEXR's own
// floor, a farm of single-threaded oiiotool processes on 100-frame sequences, the tool on 4 cores
// against 1, and peak memory against oiiotool's. Prints where a frame's time goes, and ROW lines.
// Usage: pelund_preview_bench [PART...], the parts named at the end of this file; none: all of them.
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <limits>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "BenchFrames.h"
#include "BenchRows.h"
#include "CommandTiming.h"
#include "FrameMemory.h"
#include "ImageIo.h"
#include "LayerPlacement.h"
#include "PeerCommands.h"
#include "PhaseFloors.h"
#include "PluginSession.h"
#include "PngFiles.h"

namespace {

namespace fs = std::filesystem;
using namespace pelund::bench;
using simhost::Depth;

constexpr int PAIRS = 5;
constexpr int MEMORY_PAIRS = 3;  // of an 8K frame, whose peak varies less than its time
constexpr int SLOW_PEER_PAIRS = 3;
constexpr int SMALL_FRAME_PAIRS = 15;
constexpr int SEQUENCE_FRAMES = 100;
constexpr int SCALING_CORES = 4;
constexpr double MIB = 1024.0 * 1024.0;

std::string Seconds(double s) { return Fixed(s, s < 0.1 ? 4 : 2) + " s"; }
std::string Mebibytes(double bytes) { return Fixed(bytes / MIB, 0) + " MiB"; }

std::vector<double> FieldOf(const std::vector<RunResult>& runs, double RunResult::*field) {
  std::vector<double> out(runs.size());
  std::transform(runs.begin(), runs.end(), out.begin(), [field](const RunResult& r) { return r.*field; });
  return out;
}
std::vector<double> SecondsOf(const std::vector<RunResult>& runs) { return FieldOf(runs, &RunResult::seconds); }
std::vector<double> PeaksOf(const std::vector<RunResult>& runs) { return FieldOf(runs, &RunResult::peakBytes); }
std::vector<double> CpuSecondsOf(const std::vector<RunResult>& runs) { return FieldOf(runs, &RunResult::cpuSeconds); }

// Ours against a peer in time: median seconds each, ratio ours / peer by round.
void TimeRow(const std::string& goal, const std::vector<RunResult>& ours, const std::string& peerName,
             const std::vector<RunResult>& peer, double atMost) {
  const PairRatios ratios(RatiosByRound(SecondsOf(ours), SecondsOf(peer)));
  const std::string target = atMost > 0 ? "<= " + Fixed(atMost, 2) : "reference";
  const std::string ourText = Seconds(Median(SecondsOf(ours)));
  const std::string peerText = peerName + " " + Seconds(Median(SecondsOf(peer)));
  if (atMost > 0) {
    PrintPairedRow(goal, ourText, peerText, ratios, target, ratios.median <= atMost);
  } else {
    PrintPairedReference(goal, ourText, peerText, ratios);
  }
}

void PeakRow(const std::string& goal, const std::vector<RunResult>& ours, const std::string& peerName,
             const std::vector<RunResult>& peer) {
  const PairRatios ratios(RatiosByRound(PeaksOf(ours), PeaksOf(peer)));
  PrintPairedRow(goal, Mebibytes(Median(PeaksOf(ours))), peerName + " " + Mebibytes(Median(PeaksOf(peer))), ratios,
                 "<= 1.00", ratios.median <= 1.0);
}

void MissingPeer(const std::string& goal, const std::string& peer) {
  PrintFields(goal, "-", peer + " not installed", "-", "-", "-", "no");
}

double SecondsSince(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

struct Phases {
  double decode = std::numeric_limits<double>::infinity();
  double placement = decode, render = decode, encode = decode;
};

void KeepFastest(Phases& fastest, const Phases& run) {
  fastest.decode = std::min(fastest.decode, run.decode);
  fastest.placement = std::min(fastest.placement, run.placement);
  fastest.render = std::min(fastest.render, run.render);
  fastest.encode = std::min(fastest.encode, run.encode);
}

// The tool's steps for one frame, called in turn on this thread, each followed by its floor;
// the fastest of a few runs of each.
std::pair<Phases, Phases> MeasurePhases(pelund::render::PluginSession& session, const fs::path& input,
                                        const fs::path& original, const fs::path& output, int threads) {
  Phases fastest, floors;
  const fs::path floorOutput = output.parent_path() / ("floor-" + output.filename().string());
  for (int run = 0; run < 3; ++run) {
    Phases ours, floor;
    DecodedLayers decoded;
    auto start = std::chrono::steady_clock::now();
    simhost::Image inputImage = pelund::render::ReadImage(input, "--input");
    simhost::Image originalImage = pelund::render::ReadImage(original, "--original");
    ours.decode = SecondsSince(start);
    floor.decode = DecodeFloor(input, original, decoded);
    start = std::chrono::steady_clock::now();
    const Depth depth = std::max(inputImage.depth(), originalImage.depth());
    const pelund::render::RenderScale scale{1, originalImage.width(), originalImage.height()};
    pelund::render::Layers layers{pelund::render::PlaceLayer(std::move(inputImage), {}, 1, depth),
                                  pelund::render::PlaceLayer(std::move(originalImage), {}, 1, depth)};
    ours.placement = SecondsSince(start);
    floor.placement = PlacementFloor(decoded);
    start = std::chrono::steady_clock::now();
    const simhost::Image rendered = session.render(std::move(layers), session.defaults(), scale, 1);
    ours.render = SecondsSince(start);
    floor.render = RenderFloor(decoded, threads);
    start = std::chrono::steady_clock::now();
    pelund::render::WriteImage(output, rendered, pelund::render::ExrChannels::HALF);
    ours.encode = SecondsSince(start);
    FloorSettings settings{DEFAULT_PNG, decoded.exr ? ExrSettingsOf(output).compressionId : 0, threads};
    floor.encode = EncodeFloor(decoded, floorOutput, settings);
    KeepFastest(fastest, ours);
    KeepFastest(floors, floor);
  }
  return {fastest, floors};
}

void PrintPhases(const std::string& what, const std::pair<Phases, Phases>& measured) {
  const auto& [ours, floor] = measured;
  char steps[320];
  std::snprintf(steps, sizeof steps,
                "decode %.3f s (floor %.3f), placement %.3f s (floor %.3f), render %.3f s (floor %.3f), "
                "encode %.3f s (floor %.3f)",
                ours.decode, floor.decode, ours.placement, floor.placement, ours.render, floor.render, ours.encode,
                floor.encode);
  PrintFields(what +
                  ", where the time goes, its steps called one after another in this process, each beside its floor "
                  "timed after it (decode: libspng or OpenEXR reading both layers; placement: a copy of their "
                  "bytes; render: the memory-limit loop over them; encode: libspng in one stream on one thread, or "
                  "OpenEXR, writing one frame with the same settings)",
              steps, "-", "-", "-", "reference", "-");
}

// The peaks below are only true if a child's peak is its own: one forked from this large process
// starts with its resident set. So a trivial command, run the same way while this process holds
// far more, must peak at a few MiB.
void CheckPeaksAreTheCommands() {
  constexpr std::size_t HELD = std::size_t{512} << 20;
  constexpr double TRIVIAL_AT_MOST = 32 * MIB;
  const std::vector<unsigned char> held(HELD, 1);
  const double peak = RunJob({Command{{"true"}, {}, {}}}).peakBytes;
  if (peak > TRIVIAL_AT_MOST || held.back() != 1)
    throw std::runtime_error("a child's peak memory includes the bench's own: 'true' peaked at " + Mebibytes(peak));
  PrintFields("Peak resident memory of 'true' measured as every peak here is, while the bench holds " +
                  Mebibytes(static_cast<double>(HELD)),
              Mebibytes(peak), "-", "-", "-", "reference", "-");
}

class Bench {
 public:
  explicit Bench(fs::path folder) : folder_(std::move(folder)), session_(PELUND_PLUGIN_PATH) {}

  // 4K PNG: the default goal against ImageMagick at its defaults, the same settings against vips
  // (and, for reference, oiiotool and ImageMagick), memory against oiiotool, scaling.
  void pngFrame() {
    const auto [input, original] = layers("4k", "png", Depth::U8, 3840, 2160);
    PrintPhases("4K PNG frame", MeasurePhases(session_, input, original, file("phases", "png"), peers_.threads()));
    const std::string ours = file("ours", "png"), imDefaults = file("im-defaults", "png");
    const std::vector<std::string> fastest{"--png-compression", PngCompressionText(FASTEST_PNG)};
    std::vector<Job> jobs{{peers_.ours(input, original, ours)},
                          {peers_.ours(input, original, file("fast", "png"), fastest)}};
    auto add = [&](const std::optional<Command>& command) {
      if (!command) return std::optional<std::size_t>{};
      jobs.push_back({*command});
      return std::optional<std::size_t>{jobs.size() - 1};
    };
    const auto im = add(peers_.convert(input, original, imDefaults, std::nullopt));
    const auto oiio =
        add(peers_.oiiotool(input, original, file("oiio", "png"), std::nullopt, peers_.threads(), DEFAULT_PNG));
    const auto vips = add(peers_.vips(input, original, file("vips", "png"), FASTEST_PNG));
    const auto imFast = add(peers_.convert(input, original, file("im-fast", "png"), FASTEST_PNG));
    const auto runs = RunInTurns(jobs, PAIRS);
    const std::string defaults = "4K PNG frame at the tool's defaults (" + PngCompressionText(DEFAULT_PNG) +
                                 ") vs ImageMagick's -composite at its own";
    if (im) {
      TimeRow(defaults + ", time", runs[0], "convert", runs[*im], 0.25);
      const auto ourBytes = static_cast<double>(fs::file_size(ours));
      const auto theirBytes = static_cast<double>(fs::file_size(imDefaults));
      PrintRow(defaults + ", output size", Mebibytes(ourBytes), "convert " + Mebibytes(theirBytes),
               ourBytes / theirBytes, "<= 1.10", ourBytes <= 1.1 * theirBytes);
    } else {
      MissingPeer(defaults, "convert");
    }
    if (oiio) {
      TimeRow("4K PNG frame at the tool's defaults vs oiiotool --over writing the same", runs[0], "oiiotool",
              runs[*oiio], 0);
      PeakRow("4K PNG frame, peak resident memory vs oiiotool --over", runs[0], "oiiotool", runs[*oiio]);
    } else {
      MissingPeer("4K PNG frame vs oiiotool --over", "oiiotool");
    }
    const std::string fast = "4K PNG frame at --png-compression " + PngCompressionText(FASTEST_PNG) + " vs ";
    if (vips) {
      TimeRow(fast + "vips composite2 writing the same", runs[1], "vips", runs[*vips], 0.6);
    } else {
      MissingPeer(fast + "vips composite2", "vips");
    }
    if (imFast) {
      TimeRow(fast + "ImageMagick's -composite asked for the same (it writes the rows unfiltered)", runs[1], "convert",
              runs[*imFast], 0);
    }
    scaling(input, original);
  }

  // A 1 x 1 frame: what starting the tool costs.
  void tinyFrame() {
    const auto [input, original] = layers("1x1", "png", Depth::U8, 1, 1);
    const std::optional<Command> vips = peers_.vips(input, original, file("vips-1x1", "png"), DEFAULT_PNG);
    const std::string goal = "1x1 PNG frame, under 30 ms, vs vips composite2 of the same";
    if (!vips) return MissingPeer(goal, "vips");
    const auto runs = RunInTurns({{peers_.ours(input, original, file("ours-1x1", "png"))}, {*vips}}, SMALL_FRAME_PAIRS);
    const double ours = Median(SecondsOf(runs[0]));
    PrintPairedRow(goal, Fixed(ours * 1000, 1) + " ms", "vips " + Fixed(Median(SecondsOf(runs[1])) * 1000, 1) + " ms",
                   PairRatios(RatiosByRound(SecondsOf(runs[0]), SecondsOf(runs[1]))), "ours < 30 ms", ours < 0.030);
  }

  void exrFrame() {
    const auto [input, original] = layers("4k", "exr", Depth::U16, 3840, 2160);
    PrintPhases("4K EXR frame", MeasurePhases(session_, input, original, file("phases", "exr"), peers_.threads()));
    const std::string ours = file("ours", "exr");
    RunJob({peers_.ours(input, original, ours)});
    const ExrSettings settings = ExrSettingsOf(ours);
    const std::string what = "4K EXR frame (" + settings.pixelType + ", " + settings.compression + ")";
    std::vector<Job> jobs{{peers_.ours(input, original, ours)},
                          {peers_.exrCodecFloor(input, original, file("floor", "exr"), settings)}};
    const std::optional<Command> oiio =
        peers_.oiiotool(input, original, file("oiio", "exr"), settings, peers_.threads(), std::nullopt);
    if (oiio) jobs.push_back({*oiio});
    const auto runs = RunInTurns(jobs, PAIRS);
    TimeRow(what + " vs its codec floor (OpenEXR alone decoding both layers and encoding one, as many threads)",
            runs[0], "floor", runs[1], 1.3);
    if (!oiio) return MissingPeer(what + " vs oiiotool --over", "oiiotool");
    TimeRow(what + " vs oiiotool --over writing the same", runs[0], "oiiotool", runs[2], 0.4);
    PeakRow("4K EXR frame, peak resident memory vs oiiotool --over", runs[0], "oiiotool", runs[2]);
  }

  // 8K frames: peak memory against oiiotool's, and the tool's own estimate against its peak.
  void largeFrames() {
    for (const auto& [extension, depth] : {std::pair{"png", Depth::U8}, std::pair{"exr", Depth::U16}}) {
      const auto [input, original] = layers("8k", extension, depth, 7680, 4320);
      const std::string ours = file("ours-8k", extension);
      std::optional<ExrSettings> exr;
      if (depth != Depth::U8) {
        RunJob({peers_.ours(input, original, ours)});
        exr = ExrSettingsOf(ours);
      }
      const std::optional<Command> oiio =
          peers_.oiiotool(input, original, file("oiio-8k", extension), exr, peers_.threads(), DEFAULT_PNG);
      std::vector<Job> jobs{{peers_.ours(input, original, ours)}};
      if (oiio) jobs.push_back({*oiio});
      const auto runs = RunInTurns(jobs, MEMORY_PAIRS);
      const std::string what = std::string("8K ") + (exr ? "EXR" : "PNG") + " frame, peak resident memory";
      if (oiio) {
        PeakRow(what + " vs oiiotool --over", runs[0], "oiiotool", runs[1]);
      } else {
        MissingPeer(what + " vs oiiotool --over", "oiiotool");
      }
      estimate(what, input, original, ours, Median(PeaksOf(runs[0])));
    }
  }

  void sequence(const std::string& extension, Depth depth) {
    WriteFrames(folder_, "seq-in-" + extension, extension, depth, 1920, 1080, SEQUENCE_FRAMES, 0);
    WriteFrames(folder_, "seq-orig-" + extension, extension, depth, 1920, 1080, SEQUENCE_FRAMES, 1);
    const std::string in = "seq-in-" + extension, orig = "seq-orig-" + extension;
    const std::string upper = extension == "png" ? "PNG" : "EXR";
    PrintPhases("1080p " + upper + " sequence frame",
                MeasurePhases(session_, FrameFile(folder_, in, extension, 1), FrameFile(folder_, orig, extension, 1),
                              file("phases", extension), peers_.threads()));
    const std::string what =
        "1080p " + upper + " sequence of " + std::to_string(SEQUENCE_FRAMES) + " frames, frames a second vs ";
    std::optional<ExrSettings> exr;
    if (extension == "exr") {
      const std::string first = file("seq-settings", "exr");
      RunJob({peers_.ours(FrameFile(folder_, in, extension, 1), FrameFile(folder_, orig, extension, 1), first)});
      exr = ExrSettingsOf(first);
    }
    const std::optional<Job> farm =
        peers_.oiiotoolFarm(SEQUENCE_FRAMES, pattern(in, extension, "#"), pattern(orig, extension, "#"),
                            pattern("farm", extension, "#"), exr);
    if (!farm) return MissingPeer(what + "an oiiotool farm", "oiiotool");
    const Command ours =
        peers_.ours(pattern(in, extension, "%04d"), pattern(orig, extension, "%04d"),
                    pattern("ours", extension, "%04d"), {"--frames", "1-" + std::to_string(SEQUENCE_FRAMES)});
    const Command oneOiiotool =
        *peers_.oiiotoolFrames(1, SEQUENCE_FRAMES, pattern(in, extension, "#"), pattern(orig, extension, "#"),
                               pattern("oiio", extension, "#"), exr, peers_.threads());
    const auto runs = RunInTurns({{ours}, *farm}, PAIRS);
    auto fps = [](const std::vector<RunResult>& r) {
      return Fixed(SEQUENCE_FRAMES / Median(SecondsOf(r)), 1) + " fps";
    };
    // Frames a second are the inverse of the times: the peer's time over ours.
    const PairRatios farmRatios(RatiosByRound(SecondsOf(runs[1]), SecondsOf(runs[0])));
    PrintPairedRow(what + "a farm of " + std::to_string(farm->size()) + " single-threaded oiiotool processes",
                   fps(runs[0]), "farm " + fps(runs[1]), farmRatios, ">= 1.50", farmRatios.median >= 1.5);
    cpuRow("1080p " + upper + " sequence, CPU time a frame (user and system) vs the oiiotool farm's", runs[0], runs[1]);
    // Fewer pairs for a reference whose peer takes a minute and more a sequence.
    const auto single = RunInTurns({{ours}, {oneOiiotool}}, SLOW_PEER_PAIRS);
    PrintPairedReference(what + "one oiiotool on " + std::to_string(peers_.threads()) + " threads, " +
                             std::to_string(SLOW_PEER_PAIRS) + " pairs",
                         fps(single[0]), "oiiotool " + fps(single[1]),
                         PairRatios(RatiosByRound(SecondsOf(single[1]), SecondsOf(single[0]))));
  }

 private:
  // Where the cores go: CPU seconds a frame, and how many of the usable cores were busy on average.
  void cpuRow(const std::string& what, const std::vector<RunResult>& ours, const std::vector<RunResult>& farm) const {
    const auto text = [this](const std::vector<RunResult>& runs) {
      std::vector<double> busy(runs.size());
      std::transform(runs.begin(), runs.end(), busy.begin(),
                     [](const RunResult& r) { return r.cpuSeconds / r.seconds; });
      return Fixed(Median(CpuSecondsOf(runs)) / SEQUENCE_FRAMES * 1000, 1) + " ms, " + Fixed(Median(busy), 1) + " of " +
             std::to_string(peers_.threads()) + " cores busy";
    };
    PrintPairedReference(what, text(ours), "farm " + text(farm),
                         PairRatios(RatiosByRound(CpuSecondsOf(ours), CpuSecondsOf(farm))));
  }

  void scaling(const std::string& input, const std::string& original) {
    const std::string goal = "4K PNG frame, speed-up on " + std::to_string(SCALING_CORES) + " cores vs 1";
    if (peers_.threads() < SCALING_CORES) {
      return PrintFields(goal, "-", "only " + std::to_string(peers_.threads()) + " usable cores", "-", "-", ">= 2.50",
                         "no");
    }
    Command few = peers_.ours(input, original, file("ours-few", "png")), one = few;
    few.cores.assign(peers_.cores().begin(), peers_.cores().begin() + SCALING_CORES);
    one.cores.assign(peers_.cores().begin(), peers_.cores().begin() + 1);
    const auto runs = RunInTurns({{few}, {one}}, PAIRS);
    const PairRatios speedUp(RatiosByRound(SecondsOf(runs[1]), SecondsOf(runs[0])));
    PrintPairedRow(goal, Seconds(Median(SecondsOf(runs[0]))), "1 core " + Seconds(Median(SecondsOf(runs[1]))), speedUp,
                   ">= 2.50", speedUp.median >= 2.5);
  }

  void estimate(const std::string& what, const std::string& input, const std::string& original,
                const std::string& output, double peak) {
    pelund::render::FrameShape shape;
    shape.input = pelund::render::CheckReadableImage(input, "--input");
    shape.original = pelund::render::CheckReadableImage(original, "--original");
    shape.renderDepth = pelund::render::DeeperOf(shape.input.depth, shape.original.depth);
    shape.single = true;
    shape.outputEncoding = pelund::render::OutputEncodingOf(output);
    shape.exrChannels = pelund::render::ExrChannelsFor(shape.input, shape.original);
    // Both layers at 0,0 and of one size: the plug-in negotiates the layer's extent.
    shape.output = {shape.original.width, shape.original.height};
    const double estimated = pelund::render::EstimateFrameMemory(shape).total();
    PrintRow(what + ": the tool's estimate vs its measured peak", Mebibytes(estimated), "peak " + Mebibytes(peak),
             estimated / peak, "1.00 to 1.50", estimated >= peak && estimated <= 1.5 * peak);
  }

  std::pair<std::string, std::string> layers(const std::string& stem, const std::string& extension, Depth depth,
                                             int width, int height) const {
    const std::string input = file(stem + "-in", extension), original = file(stem + "-orig", extension);
    pelund::render::WriteImage(input, PaintFrame(depth, width, height, 1, 0), pelund::render::ExrChannels::HALF);
    pelund::render::WriteImage(original, PaintFrame(depth, width, height, 1, 1), pelund::render::ExrChannels::HALF);
    return {input, original};
  }
  std::string file(const std::string& stem, const std::string& extension) const {
    return (folder_ / (stem + "." + extension)).string();
  }
  std::string pattern(const std::string& stem, const std::string& extension, const std::string& number) const {
    return (folder_ / (stem + "." + number + "." + extension)).string();
  }

  fs::path folder_;
  pelund::render::PluginSession session_;
  PeerCommands peers_;
};

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string name = (fs::temp_directory_path() / "pelund-preview-bench-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) throw std::runtime_error("cannot make a folder under /tmp");
    path_ = name;
  }
  ~ScratchFolder() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
  }
  ScratchFolder(const ScratchFolder&) = delete;
  ScratchFolder& operator=(const ScratchFolder&) = delete;
  const fs::path& path() const { return path_; }

 private:
  fs::path path_;
};

// Each part of the benchmark by name; the arguments choose some, none runs them all.
constexpr std::array<std::pair<std::string_view, void (*)(Bench&)>, 6> PARTS{{
    {"tiny-frame", [](Bench& b) { b.tinyFrame(); }},
    {"png-frame", [](Bench& b) { b.pngFrame(); }},
    {"exr-frame", [](Bench& b) { b.exrFrame(); }},
    {"large-frames", [](Bench& b) { b.largeFrames(); }},
    {"png-sequence", [](Bench& b) { b.sequence("png", Depth::U8); }},
    {"exr-sequence", [](Bench& b) { b.sequence("exr", Depth::U16); }},
}};

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> chosen(argv + 1, argv + argc);
  for (const std::string& name : chosen) {
    if (std::none_of(PARTS.begin(), PARTS.end(), [&](const auto& part) { return part.first == name; })) {
      std::cerr << "pelund_preview_bench: no part named '" << name << "'; the parts:";
      for (const auto& part : PARTS) std::cerr << " " << part.first;
      std::cerr << "\n";
      return 2;
    }
  }
  try {
    CheckPeaksAreTheCommands();
    const ScratchFolder folder;
    Bench bench(folder.path());
    for (const auto& [name, run] : PARTS)
      if (chosen.empty() || std::find(chosen.begin(), chosen.end(), name) != chosen.end()) run(bench);
  } catch (const std::exception& error) {
    std::cerr << "pelund_preview_bench: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
