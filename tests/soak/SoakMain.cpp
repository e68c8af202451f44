// Runs frames through one host for a long time, checking leaks after every frame, and fails
// when the process grows by more than 1 MB between the first and the last checkpoint.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "FrameDriver.h"
#include "Host.h"
#include "PelundPlugin.h"

namespace {

constexpr long ALLOWED_GROWTH_BYTES = 1L << 20;

long ResidentBytes() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    if (line.rfind("VmRSS:", 0) == 0) return std::stol(line.substr(6)) * 1024;
  }
  return -1;
}

simhost::Image Solid(simhost::Depth depth, int width, int height, float value) {
  simhost::Image image(depth, width, height, 0, 0);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.set(x, y, {value, value, value, 1.0f});
  }
  return image;
}

// One frame of the mix: rendered, failing in its pre-render, or discarded; a UI update each
// time. Only the global data, globalLeaks entries of the leak list, may outlive it.
bool RunFrame(simhost::Host& host, long frame, const simhost::Frame& scene, std::size_t globalLeaks) {
  host.setParamValue(PARAM_MODE, static_cast<A_long>(1 + frame % 41));
  switch (frame % 4) {
    case 0:
      host.faults().failOnCall("checkout_param", 1 + static_cast<int>(frame % 3), 1001);
      simhost::RenderFrame(host, scene);
      host.faults().clear();
      break;
    case 1:
      host.smartPreRender();
      host.discardPreRender();
      break;
    default:
      if (simhost::RenderFrame(host, scene).renderErr != PF_Err_NONE) return false;
  }
  host.updateParamsUI();
  host.log().clear();
  return host.leaks().size() == globalLeaks && host.hostErrors().empty();
}

}  // namespace

int main(int argc, char** argv) {
  const long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
  simhost::Host host{PELUND_PLUGIN_PATH, PELUND_ENTRY_POINT_NAME};
  if (host.globalSetup().err != PF_Err_NONE || host.paramsSetup().err != PF_Err_NONE) {
    std::fprintf(stderr, "soak: effect setup failed\n%s", host.report().c_str());
    return 1;
  }
  const simhost::Frame scene{.input = Solid(simhost::Depth::U8, 4, 3, 0.25f),
                             .original = Solid(simhost::Depth::U8, 3, 3, 0.75f),
                             .params = {},
                             .time = 0,
                             .downsampleX = {1, 1},
                             .downsampleY = {1, 1},
                             .requestRect = std::nullopt,
                             .refWidth = std::nullopt,
                             .refHeight = std::nullopt};
  const std::size_t globalLeaks = host.leaks().size();
  std::vector<long> checkpoints;
  for (long n = 1000; n <= frames; n *= 10) checkpoints.push_back(n);
  if (checkpoints.empty() || checkpoints.back() != frames) checkpoints.push_back(frames);

  long firstRss = -1;
  long lastRss = -1;
  const auto start = std::chrono::steady_clock::now();
  std::size_t next = 0;
  for (long frame = 1; frame <= frames; ++frame) {
    if (!RunFrame(host, frame, scene, globalLeaks)) {
      std::fprintf(stderr, "soak: frame %ld left something behind\n%s", frame, host.report().c_str());
      return 1;
    }
    if (frame != checkpoints[next]) continue;
    ++next;
    lastRss = ResidentBytes();
    if (firstRss < 0) firstRss = lastRss;
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%9ld frames: RSS %8.2f MB, %+9.1f bytes/frame since the first checkpoint, %8.2f s\n", frame,
                static_cast<double>(lastRss) / 1048576.0,
                frame > checkpoints[0]
                    ? static_cast<double>(lastRss - firstRss) / static_cast<double>(frame - checkpoints[0])
                    : 0.0,
                seconds);
    std::fflush(stdout);
  }
  const long growth = lastRss - firstRss;
  std::printf("growth %ld bytes (limit %ld)\n", growth, ALLOWED_GROWTH_BYTES);
  return growth > ALLOWED_GROWTH_BYTES ? 1 : 0;
}
