// The image library module: OpenImageIO behind the interface the tool loads it by.
#include "ImageLibrary.h"
#include "OpenImageIoFiles.h"
#include "OpenImageIoText.h"

namespace pelund::render {
namespace {

class OpenImageIoLibrary final : public ImageLibrary {
 public:
  simhost::Image read(const std::filesystem::path& file, std::string_view option) override {
    ConfigureOpenImageIo();
    return ReadWithOpenImageIo(file, option);
  }
  ImageHeader header(const std::filesystem::path& file, std::string_view option) override {
    ConfigureOpenImageIo();
    return HeaderWithOpenImageIo(file, option);
  }
  void checkFormat(const std::filesystem::path& file, std::string_view option) override {
    ConfigureOpenImageIo();
    CheckOpenImageIoFormat(file, option);
  }
  void write(const std::filesystem::path& file, pelund::ByteSink& sink, const simhost::Image& image,
             const ExrOutput& exr) override {
    ConfigureOpenImageIo();
    WriteWithOpenImageIo(file, sink, image, exr);
  }
  std::vector<ImageFormat> formats() override {
    ConfigureOpenImageIo();
    return OpenImageIoFormats();
  }
  std::vector<simhost::Rgba> drawText(int width, int height, std::string_view text, int fontSize, simhost::Rgba ink,
                                      simhost::Rgba background) override {
    ConfigureOpenImageIo();
    return DrawTextWithOpenImageIo(width, height, text, fontSize, ink, background);
  }
};

}  // namespace
}  // namespace pelund::render

extern "C" __attribute__((visibility("default"))) pelund::render::ImageLibrary* PelundImageLibrary() {
  static pelund::render::OpenImageIoLibrary library;
  return &library;
}
