// The plug-in's own instructions in one frame, counted by callgrind: smart pre-render, smart
// render and the pre-render data's delete callback, without the host's callbacks. Runs itself
// under valgrind and prints one ROW line.
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>

#include "BenchRows.h"
#include "FrameDriver.h"
#include "Host.h"
#include "PelundPlugin.h"

namespace {

constexpr std::int64_t LIMIT = 1000;
constexpr std::int64_t COUNT_BEFORE = 895;

simhost::Image Picture(int width, int height, float shade) {
  simhost::Image image(simhost::Depth::U8, width, height);
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) image.set(x, y, {shade, 0.5f, 1.0f - shade, 0.75f});
  }
  return image;
}

// Callgrind collects only inside this function (--toggle-collect).
[[gnu::noinline]] simhost::FrameOutcome MeasuredFrame(simhost::Host& host, const simhost::Frame& frame) {
  return simhost::RenderFrame(host, frame);
}

int RunOneFrame() {
  simhost::Host host(PELUND_PLUGIN_PATH, PELUND_ENTRY_POINT_NAME);
  host.globalSetup();
  host.paramsSetup();
  const simhost::Frame frame{Picture(64, 48, 0.2f), Picture(64, 48, 0.8f), {}, 0, {1, 1}, {1, 1}, {}, {}, {}};
  const simhost::FrameOutcome outcome = MeasuredFrame(host, frame);
  host.finish();
  return outcome.renderErr == PF_Err_NONE ? 0 : 1;
}

// Self cost of every function in an object whose name contains `module`; the line after a
// calls= line is the callee's inclusive cost, which is not the caller's own.
std::int64_t SelfInstructions(std::istream& profile, std::string_view module) {
  std::int64_t total = 0;
  bool inModule = false, afterCall = false;
  std::map<int, std::string> objects;
  std::string line;
  while (std::getline(profile, line)) {
    const bool object = line.rfind("ob=", 0) == 0;
    if (object || line.rfind("cob=", 0) == 0) {
      // "ob=(3) /path" names an object once, in an ob= or a cob= line; "ob=(3)" refers to it.
      const std::size_t open = line.find('(');
      const std::size_t close = line.find(')');
      const int id = std::atoi(line.c_str() + open + 1);
      if (close + 2 < line.size()) objects[id] = line.substr(close + 2);
      if (object) inModule = objects[id].find(module) != std::string::npos;
    } else if (line.rfind("calls=", 0) == 0) {
      afterCall = true;
    } else if (!line.empty() && (std::isdigit(static_cast<unsigned char>(line[0])) || line[0] == '+' ||
                                 line[0] == '-' || line[0] == '*')) {
      if (inModule && !afterCall) {
        std::istringstream fields(line);
        std::string position;
        std::int64_t instructions = 0;
        fields >> position >> instructions;
        total += instructions;
      }
      afterCall = false;
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc > 1 && std::string_view(argv[1]) == "--one-frame") return RunOneFrame();
  const std::string profile = "pelund-plugin-cost.callgrind";
  const std::string command = "valgrind --tool=callgrind --callgrind-out-file=" + profile +
                              " '--toggle-collect=*MeasuredFrame*' " + argv[0] + " --one-frame >/dev/null 2>&1";
  if (std::system(command.c_str()) != 0) {
    std::fprintf(stderr, "callgrind run failed: %s\n", command.c_str());
    return 1;
  }
  std::ifstream in(profile);
  const std::int64_t count = SelfInstructions(in, "PelundComposite");
  std::remove(profile.c_str());
  pelund::bench::PrintRow("plug-in's own instructions per frame (callgrind), host callbacks excluded",
                          std::to_string(count), std::to_string(COUNT_BEFORE) + " before",
                          static_cast<double>(count) / LIMIT, "< 1000", count > 0 && count < LIMIT);
  return 0;
}
