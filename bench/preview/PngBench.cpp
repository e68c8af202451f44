// pelund-render's PNG frames against the peers that do the same work, timed in pairs in the same
// run: ImageMagick's -composite at its default settings, vips composite2 at zlib level 1 with
// the SUB filter, and the tool itself on one core. Each row gives the median of the pairs'
// ratios and, in brackets, the smallest and the largest.
#include <sched.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <iostream>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "BenchFrames.h"
#include "CommandTiming.h"
#include "ImageIo.h"
#include "ParallelRows.h"

namespace {

namespace fs = std::filesystem;
using Command = std::vector<std::string>;

constexpr int PAIRS = 5;
constexpr int ONE_PIXEL_RUNS = 7;
constexpr double ONE_PIXEL_GOAL_SECONDS = 0.030;
constexpr int SCALING_CORES = 4;

double Median(std::vector<double> values) {
  std::sort(values.begin(), values.end());
  return values[values.size() / 2];
}

std::string Text(const char* format, double value) {
  char text[64];
  std::snprintf(text, sizeof text, format, value);
  return text;
}

struct Pairs {
  std::vector<double> ours, peer, ratios;
};

// Ours and the peer in turn, PAIRS times.
Pairs TimeInPairs(const Command& ours, const Command& peer) {
  Pairs pairs;
  for (int pair = 0; pair < PAIRS; ++pair) {
    pairs.ours.push_back(pelund::bench::SecondsToRun(ours));
    pairs.peer.push_back(pelund::bench::SecondsToRun(peer));
    pairs.ratios.push_back(pairs.ours.back() / pairs.peer.back());
  }
  return pairs;
}

// ROW goal, ours, peer, median ratio (spread), target, met.
void PrintRow(const std::string& goal, const std::string& ours, const std::string& peer,
              const std::vector<double>& ratios, double target, bool higherIsBetter) {
  const double median = Median(ratios);
  const auto [low, high] = std::minmax_element(ratios.begin(), ratios.end());
  const bool met = higherIsBetter ? median >= target : median <= target;
  std::cout << "ROW\t" << goal << "\t" << ours << "\t" << peer << "\t" << Text("%.2f", median) << " ("
            << Text("%.2f", *low) << "-" << Text("%.2f", *high) << ")\t" << (higherIsBetter ? ">= " : "<= ")
            << Text("%.2f", target) << "\t" << (met ? "yes" : "no") << std::endl;
}

void PrintMissing(const std::string& goal, const std::string& peer) {
  std::cout << "ROW\t" << goal << "\t-\t" << peer << " not installed\t-\t-\tno" << std::endl;
}

Command Ours(const fs::path& input, const fs::path& original, const fs::path& output, const std::string& png = "") {
  Command command{PELUND_RENDER_PATH, "--input", input.string(), "--original",
                  original.string(),  "-o",      output.string()};
  if (!png.empty()) command.insert(command.end(), {"--png-compression", png});
  return command;
}

// On the first `cores` cores this process may use, through taskset.
Command OnCores(int cores, Command command) {
  cpu_set_t allowed;
  if (sched_getaffinity(0, sizeof allowed, &allowed) != 0) throw std::runtime_error("no affinity mask");
  std::string list;
  for (int cpu = 0, taken = 0; cpu < CPU_SETSIZE && taken < cores; ++cpu)
    if (CPU_ISSET(cpu, &allowed)) {
      list += (taken++ > 0 ? "," : "") + std::to_string(cpu);
    }
  command.insert(command.begin(), {"taskset", "-c", list});
  return command;
}

class ScratchFolder {
 public:
  ScratchFolder() {
    std::string name = (fs::temp_directory_path() / "pelund-png-bench-XXXXXX").string();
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

}  // namespace

int main() {
  try {
    const ScratchFolder scratch;
    const fs::path& folder = scratch.path();
    const auto file = [&](const std::string& name) { return folder / name; };
    std::cout << "PNG bench on " << simhost::UsableCores() << " usable cores, " << pelund::bench::MachineLoad()
              << std::endl;

    const simhost::Image pixel(simhost::Depth::U8, 1, 1);
    pelund::render::WriteImage(file("pixel.png"), pixel, pelund::render::ExrChannels::HALF);
    std::vector<double> onePixel;
    for (int run = 0; run < ONE_PIXEL_RUNS; ++run)
      onePixel.push_back(
          pelund::bench::SecondsToRun(Ours(file("pixel.png"), file("pixel.png"), file("pixel-out.png"))) /
          ONE_PIXEL_GOAL_SECONDS);
    PrintRow("1 x 1 PNG frame end to end", Text("%.3f s", Median(onePixel) * ONE_PIXEL_GOAL_SECONDS),
             Text("goal %.3f s", ONE_PIXEL_GOAL_SECONDS), onePixel, 1.0, false);

    pelund::bench::WriteFrames(folder, "in", "png", simhost::Depth::U8, 3840, 2160, 1, 0);
    pelund::bench::WriteFrames(folder, "orig", "png", simhost::Depth::U8, 3840, 2160, 1, 1);
    const fs::path input = pelund::bench::FrameFile(folder, "in", "png", 1);
    const fs::path original = pelund::bench::FrameFile(folder, "orig", "png", 1);

    if (const auto convert = pelund::bench::FindProgram({"convert"})) {
      // The original over the input, as the tool's default placement and mode composite them.
      const Pairs pairs = TimeInPairs(Ours(input, original, file("ours.png")),
                                      {*convert, input.string(), original.string(), "-composite", file("im.png")});
      PrintRow("4K PNG frame, default settings: time", Text("%.2f s", Median(pairs.ours)),
               "convert -composite " + Text("%.2f s", Median(pairs.peer)), pairs.ratios, 0.25, false);
      const double ours = static_cast<double>(fs::file_size(file("ours.png")));
      const double peer = static_cast<double>(fs::file_size(file("im.png")));
      PrintRow("4K PNG frame, default settings: file size", Text("%.1f MB", ours / 1e6),
               "convert -composite " + Text("%.1f MB", peer / 1e6), {ours / peer}, 1.1, false);
    } else {
      PrintMissing("4K PNG frame, default settings", "convert");
    }

    if (const auto vips = pelund::bench::FindProgram({"vips"})) {
      const Pairs pairs = TimeInPairs(Ours(input, original, file("ours-fast.png"), "1:sub"),
                                      {*vips, "composite2", input.string(), original.string(),
                                       file("vips.png").string() + "[compression=1,filter=sub]", "over"});
      PrintRow("4K PNG frame, level 1 with the SUB filter", Text("%.2f s", Median(pairs.ours)),
               "vips composite2 " + Text("%.2f s", Median(pairs.peer)), pairs.ratios, 0.6, false);
    } else {
      PrintMissing("4K PNG frame, level 1 with the SUB filter", "vips");
    }

    if (simhost::UsableCores() >= SCALING_CORES) {
      const Pairs pairs = TimeInPairs(OnCores(1, Ours(input, original, file("one-core.png"))),
                                      OnCores(SCALING_CORES, Ours(input, original, file("four-cores.png"))));
      PrintRow("4K PNG frame: speed on 4 cores over 1", Text("%.2f s on 4", Median(pairs.peer)),
               "itself on 1 core " + Text("%.2f s", Median(pairs.ours)), pairs.ratios, 2.5, true);
    } else {
      std::cout << "ROW\t4K PNG frame: speed on 4 cores over 1\t-\tfewer than 4 usable cores\t-\t-\tno" << std::endl;
    }
  } catch (const std::exception& error) {
    std::cerr << "pelund_png_bench: " << error.what() << "\n";
    return 1;
  }
  return 0;
}
