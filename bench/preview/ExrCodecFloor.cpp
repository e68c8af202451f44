// The codec's floor of an OpenEXR frame: OpenEXR alone decoding the two layers and encoding one
// of them as the output, with the output's compression, on as many threads as the tool has.
// Usage: pelund_exr_codec_floor INPUT ORIGINAL OUTPUT COMPRESSION_ID THREADS
#include <ImfRgbaFile.h>
#include <ImfThreading.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

namespace {

std::vector<Imf::Rgba> Decode(const char* file, Imath::Box2i& window) {
  Imf::RgbaInputFile input(file);
  window = input.dataWindow();
  const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
  std::vector<Imf::Rgba> pixels(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
  input.setFrameBuffer(pixels.data() - window.min.x - std::ptrdiff_t{window.min.y} * width, 1, width);
  input.readPixels(window.min.y, window.max.y);
  return pixels;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fprintf(stderr, "usage: %s INPUT ORIGINAL OUTPUT COMPRESSION_ID THREADS\n", argv[0]);
    return 2;
  }
  try {
    Imf::setGlobalThreadCount(std::stoi(argv[5]));
    Imath::Box2i window, ignored;
    const std::vector<Imf::Rgba> input = Decode(argv[1], window);
    const std::vector<Imf::Rgba> original = Decode(argv[2], ignored);
    const int width = window.max.x - window.min.x + 1, height = window.max.y - window.min.y + 1;
    Imf::RgbaOutputFile output(argv[3], Imath::Box2i({0, 0}, {width - 1, height - 1}), window, Imf::WRITE_RGBA, 1,
                               Imath::V2f(0, 0), 1, Imf::INCREASING_Y,
                               static_cast<Imf::Compression>(std::stoi(argv[4])));
    output.setFrameBuffer(input.data() - window.min.x - std::ptrdiff_t{window.min.y} * width, 1, width);
    output.writePixels(height);
  } catch (const std::exception& error) {
    std::fprintf(stderr, "%s: %s\n", argv[0], error.what());
    return 1;
  }
  return 0;
}
