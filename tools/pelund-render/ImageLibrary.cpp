#include "ImageLibrary.h"

#include <OpenImageIO/imageio.h>

#include <mutex>
#include <thread>

namespace pelund::render {

void ConfigureImageLibrary() {
  static std::once_flag configured;
  std::call_once(configured, [] {
    // The tool converts pixels itself and runs reads and writes side by side, so OpenImageIO's
    // own pool would only wake idle threads: at its default it started all cores for every
    // label of a contact sheet.
    OIIO::attribute("threads", 1);
    // OpenEXR splits a file into independent chunks; decoding and encoding them on every
    // core is what makes large EXR frames fast.
    OIIO::attribute("exr_threads", static_cast<int>(std::max(1U, std::thread::hardware_concurrency())));
  });
}

}  // namespace pelund::render
