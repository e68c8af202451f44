// Renders the same frames on two threads through two hosts at once and compares every output,
// byte for byte, with a single-threaded render. Built under ThreadSanitizer, it also finds any
// data race between the hosts, the plug-in and the threads of the pixel operations.
#include <array>
#include <cstdio>
#include <latch>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "FrameDriver.h"
#include "Host.h"
#include "PelundPlugin.h"
#include "PluginLibrary.h"

namespace {

using simhost::Depth;
using simhost::Image;

// Large enough for the pixel operations to hand rows to the pool's threads, which take no
// fewer than 128K pixels each: two threads per call.
constexpr int WIDTH = 640;
constexpr int HEIGHT = 512;
constexpr A_long MODES[] = {1, 17, 33, 41};

struct FrameCase {
  Depth depth;
  A_long mode;
  A_long placement;
};

Image Gradient(Depth depth, int width, int height, int originX, int seed) {
  Image image(depth, width, height, originX, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) {
      const int k = seed * 31 + x * 7 + y * 13;
      image.set(x, y,
                {static_cast<float>(k % 256) / 255.0f, static_cast<float>((k * 3) % 256) / 255.0f,
                 static_cast<float>((k * 5) % 256) / 255.0f, static_cast<float>(64 + k % 192) / 255.0f});
    }
  }
  return image;
}

std::vector<FrameCase> AllCases() {
  std::vector<FrameCase> cases;
  for (const Depth depth : {Depth::U8, Depth::U16, Depth::F32}) {
    for (const A_long mode : MODES) {
      for (const A_long placement : {PLACEMENT_ON_TOP, PLACEMENT_BEHIND}) cases.push_back({depth, mode, placement});
    }
  }
  return cases;
}

std::string Describe(const FrameCase& c) {
  return std::to_string(static_cast<int>(c.depth)) + "-bit, mode " + std::to_string(c.mode) + ", placement " +
         std::to_string(c.placement);
}

// Renders each case in the given order on one host; a frame that fails or leaves a host
// error or leak behind gives no image and a message in `problems`.
std::vector<std::optional<Image>> RenderAll(PF_EntryPointFunc plugin, const std::vector<FrameCase>& cases,
                                            bool reversed, std::vector<std::string>& problems) {
  std::vector<std::optional<Image>> outputs(cases.size());
  simhost::Host host{plugin};
  if (host.globalSetup().err != PF_Err_NONE || host.paramsSetup().err != PF_Err_NONE) {
    problems.push_back("effect setup failed\n" + host.report());
    return outputs;
  }
  const std::size_t globalLeaks = host.leaks().size();
  for (std::size_t n = 0; n < cases.size(); ++n) {
    const std::size_t i = reversed ? cases.size() - 1 - n : n;
    const FrameCase& c = cases[i];
    simhost::Frame frame{.input = Gradient(c.depth, WIDTH, HEIGHT, 0, static_cast<int>(i)),
                         .original = Gradient(c.depth, WIDTH - 32, HEIGHT, 16, static_cast<int>(i) + 7),
                         .params = {{PARAM_MODE, c.mode}, {PARAM_PLACEMENT, c.placement}, {PARAM_RGB_ONLY, 0}},
                         .time = static_cast<A_long>(i),
                         .downsampleX = {1, 1},
                         .downsampleY = {1, 1},
                         .requestRect = std::nullopt,
                         .refWidth = std::nullopt,
                         .refHeight = std::nullopt};
    simhost::FrameOutcome outcome = simhost::RenderFrame(host, frame);
    host.log().clear();
    if (outcome.preRenderErr != PF_Err_NONE || outcome.renderErr != PF_Err_NONE || !outcome.output ||
        !host.hostErrors().empty() || host.leaks().size() != globalLeaks) {
      problems.push_back(Describe(c) + ": frame failed\n" + host.report());
      continue;
    }
    outputs[i] = std::move(outcome.output);
  }
  return outputs;
}

}  // namespace

int main() {
  // Loaded once, as a host process does: the loader's own lock is one ThreadSanitizer cannot see,
  // so hosts loading and unloading the file on their threads would be reported falsely.
  const simhost::PluginLibrary plugin{PELUND_PLUGIN_PATH, PELUND_ENTRY_POINT_NAME};
  const std::vector<FrameCase> cases = AllCases();
  std::vector<std::string> problems;
  const std::vector<std::optional<Image>> reference = RenderAll(plugin.entryPoint(), cases, false, problems);

  // Opposite orders, so that the two hosts work on different depths and modes at once.
  struct ThreadRun {
    std::vector<std::string> problems;
    std::vector<std::optional<Image>> outputs;
  };
  std::array<ThreadRun, 2> runs;
  std::latch start(runs.size());
  {
    std::vector<std::jthread> threads;
    threads.reserve(runs.size());
    for (std::size_t t = 0; t < runs.size(); ++t) {
      threads.emplace_back([&, t] {
        start.arrive_and_wait();
        runs.at(t).outputs = RenderAll(plugin.entryPoint(), cases, t == 1, runs.at(t).problems);
      });
    }
  }

  for (std::size_t t = 0; t < runs.size(); ++t) {
    const ThreadRun& run = runs.at(t);
    problems.insert(problems.end(), run.problems.begin(), run.problems.end());
    for (std::size_t i = 0; i < cases.size(); ++i) {
      if (reference[i] && run.outputs[i] && !(*run.outputs[i] == *reference[i])) {
        problems.push_back("thread " + std::to_string(t) + ", " + Describe(cases[i]) +
                           ": output differs from the single-threaded render");
      }
    }
  }
  for (const std::string& problem : problems) std::fprintf(stderr, "race check: %s\n", problem.c_str());
  std::printf("race check: %zu frames on each of two threads, %zu problems\n", cases.size(), problems.size());
  return problems.empty() ? 0 : 1;
}
