#include "ImageIo.h"

#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <memory>
#include <string>

#include "AtomicWrite.h"
#include "Errors.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;
using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

std::string Quoted(std::string_view option, const fs::path& file) {
  return std::string(option) + " '" + file.string() + "'";
}

// OpenImageIO's messages may span lines; the tool reports on one.
std::string OneLine(std::string text) {
  std::replace(text.begin(), text.end(), '\n', ' ');
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// libpng prints its own complaints to standard error; the tool's one-line message says the
// same, so they are held back while a file is read.
class SilencedStandardError {
 public:
  SilencedStandardError() : saved_(dup(STDERR_FILENO)) {
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~SilencedStandardError() {
    if (saved_ < 0) return;
    dup2(saved_, STDERR_FILENO);
    close(saved_);
  }
  SilencedStandardError(const SilencedStandardError&) = delete;
  SilencedStandardError& operator=(const SilencedStandardError&) = delete;

 private:
  int saved_;
};

bool PremultipliedByConvention(std::string_view formatName) { return formatName == "openexr"; }

std::unique_ptr<ImageInput> OpenForReading(const fs::path& file, std::string_view option) {
  std::error_code error;
  if (!fs::exists(file, error)) throw BadInput(Quoted(option, file) + ": no such file");
  if (fs::is_directory(file, error)) throw BadInput(Quoted(option, file) + ": is a folder, not an image");
  if (!std::ifstream(file).good()) throw BadInput(Quoted(option, file) + ": cannot be read (permission?)");
  // Ask for alpha as stored; without this PNG and TIFF readers premultiply.
  ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto input = ImageInput::open(file.string(), &config);
  if (!input)
    throw BadInput(Quoted(option, file) + ": not an image this tool can read (" + OneLine(OIIO::geterror()) + ")");
  if (input->spec().nchannels < 1 || input->spec().width < 1 || input->spec().height < 1)
    throw BadInput(Quoted(option, file) + ": image has no pixels");
  return input;
}

simhost::Depth DepthOf(const TypeDesc& format) {
  if (format.basetype == TypeDesc::UINT8 || format.basetype == TypeDesc::INT8) return simhost::Depth::U8;
  if (format.basetype == TypeDesc::UINT16 || format.basetype == TypeDesc::INT16) return simhost::Depth::U16;
  return simhost::Depth::F32;
}

// Which channel holds alpha, or -1: grey-alpha files often do not name theirs.
int AlphaChannel(const ImageSpec& layout) {
  if (layout.alpha_channel >= 0) return layout.alpha_channel;
  if (layout.nchannels == 2) return 1;
  return layout.nchannels >= 4 ? 3 : -1;
}

simhost::Rgba Promote(const float* channels, int count, int alpha, bool associated) {
  const bool grey = count <= 2;
  simhost::Rgba p{channels[0], channels[grey ? 0 : 1], channels[grey ? 0 : 2], alpha >= 0 ? channels[alpha] : 1.0f};
  if (associated && p.a > 0.0f) p = {p.r / p.a, p.g / p.a, p.b / p.a, p.a};
  return p;
}

TypeDesc FileTypeFor(std::string_view formatName, simhost::Depth depth) {
  if (formatName == "jpeg") return TypeDesc::UINT8;
  if (formatName == "openexr") return depth == simhost::Depth::F32 ? TypeDesc::FLOAT : TypeDesc::HALF;
  if (formatName == "png") return depth == simhost::Depth::U8 ? TypeDesc::UINT8 : TypeDesc::UINT16;
  if (depth == simhost::Depth::U8) return TypeDesc::UINT8;
  return depth == simhost::Depth::U16 ? TypeDesc::UINT16 : TypeDesc::FLOAT;
}

std::unique_ptr<ImageOutput> CreateWriter(const fs::path& file, std::string_view option) {
  auto output = ImageOutput::create(file.string());
  if (!output)
    throw BadInput(Quoted(option, file) + ": no image format goes by the extension '" + file.extension().string() +
                   "'");
  return output;
}

// Channel values as the file will hold them, interleaved; without alpha, over black.
std::vector<float> FileChannels(const simhost::Image& image, int channelCount, bool premultiply) {
  std::vector<float> values;
  values.reserve(static_cast<size_t>(image.width()) * image.height() * channelCount);
  const bool keepAlpha = channelCount == 4;
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x) {
      const simhost::Rgba p = image.get(x, y);
      const float scale = premultiply || !keepAlpha ? p.a : 1.0f;
      values.insert(values.end(), {p.r * scale, p.g * scale, p.b * scale});
      if (keepAlpha) values.push_back(p.a);
    }
  return values;
}

}  // namespace

simhost::Image ReadImage(const fs::path& file, std::string_view option) {
  const SilencedStandardError quiet;
  auto input = OpenForReading(file, option);
  const ImageSpec& layout = input->spec();
  std::vector<float> channels(static_cast<size_t>(layout.width) * layout.height * layout.nchannels);
  if (!input->read_image(0, 0, 0, layout.nchannels, TypeDesc::FLOAT, channels.data()))
    throw BadInput(Quoted(option, file) + ": damaged image (" + OneLine(input->geterror()) + ")");

  const int alpha = AlphaChannel(layout);
  const bool associated = alpha >= 0 && (layout.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0 ||
                                         PremultipliedByConvention(input->format_name()));
  simhost::Image image(DepthOf(layout.format), layout.width, layout.height);
  for (int y = 0; y < layout.height; ++y)
    for (int x = 0; x < layout.width; ++x)
      image.set(x, y,
                Promote(&channels[(static_cast<size_t>(y) * layout.width + x) * layout.nchannels], layout.nchannels,
                        alpha, associated));
  return image;
}

ImageHeader CheckReadableImage(const fs::path& file, std::string_view option) {
  const SilencedStandardError quiet;
  const ImageSpec spec = OpenForReading(file, option)->spec();
  return {spec.width,           spec.height,     spec.nchannels, static_cast<int>(spec.format.size()),
          DepthOf(spec.format), {spec.x, spec.y}};
}

void CheckWritableImage(const fs::path& file, std::string_view option) {
  CreateWriter(file, option);
  std::error_code error;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (!fs::is_directory(folder, error))
    throw BadInput(Quoted(option, file) + ": folder '" + folder.string() + "' does not exist");
  if (fs::is_directory(file, error)) throw BadInput(Quoted(option, file) + ": is a folder");
}

void WriteImage(const fs::path& file, const simhost::Image& image) {
  WriteAtomically(file, [&](const fs::path& temporary) {
    auto output = CreateWriter(temporary, "output");
    const std::string formatName = output->format_name();
    const int channelCount = output->supports("alpha") ? 4 : 3;
    ImageSpec layout(image.width(), image.height(), channelCount, FileTypeFor(formatName, image.depth()));
    const bool premultiply = PremultipliedByConvention(formatName);
    if (!premultiply) layout.attribute("oiio:UnassociatedAlpha", 1);
    const std::vector<float> values = FileChannels(image, channelCount, premultiply);
    if (!output->open(temporary.string(), layout) || !output->write_image(TypeDesc::FLOAT, values.data()) ||
        !output->close())
      throw RenderFailure(file.string() + ": cannot be written (" + OneLine(output->geterror()) + ")");
  });
}

}  // namespace pelund::render
