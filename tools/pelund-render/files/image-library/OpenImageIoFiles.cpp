#include "OpenImageIoFiles.h"

#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <string>

#include "Errors.h"
#include "FilePixels.h"
#include "ParallelRows.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;
using OIIO::ImageInput;
using OIIO::ImageOutput;
using OIIO::ImageSpec;
using OIIO::TypeDesc;

constexpr int PNG_COMPRESSION_LEVEL = 1;
constexpr int PNG_FILTER = 16;  // PNG_FILTER_SUB

// libpng prints its own complaints to standard error; the tool's one-line message says the
// same, so they are held back while files are read. Reads run side by side: the first to
// start silences, the last to end restores.
class SilencedStandardError {
 public:
  SilencedStandardError() {
    const std::lock_guard lock(shared().mutex);
    if (shared().readers++ > 0) return;
    shared().saved = dup(STDERR_FILENO);
    const int null = open("/dev/null", O_WRONLY);
    if (null >= 0) {
      dup2(null, STDERR_FILENO);
      close(null);
    }
  }
  ~SilencedStandardError() {
    const std::lock_guard lock(shared().mutex);
    if (--shared().readers > 0 || shared().saved < 0) return;
    dup2(shared().saved, STDERR_FILENO);
    close(shared().saved);
  }
  SilencedStandardError(const SilencedStandardError&) = delete;
  SilencedStandardError& operator=(const SilencedStandardError&) = delete;

 private:
  struct Shared {
    std::mutex mutex;
    int readers = 0;
    int saved = -1;
  };
  static Shared& shared() {
    static Shared state;
    return state;
  }
};

bool PremultipliedByConvention(std::string_view formatName) { return formatName == "openexr"; }

// OpenEXR's data window and TIFF's position; other formats' offsets are not read or written.
bool HoldsOrigin(std::string_view formatName) { return formatName == "openexr" || formatName == "tiff"; }

// What the file declares (size, channels, type, origin, attributes) before any pixel is read.
const ImageSpec& HeaderOf(const ImageInput& file) { return file.spec(); }

std::unique_ptr<ImageInput> OpenForReading(const fs::path& file, std::string_view option) {
  // Ask for alpha as stored; without this PNG and TIFF readers premultiply.
  ImageSpec config;
  config.attribute("oiio:UnassociatedAlpha", 1);
  auto input = ImageInput::open(file.string(), &config);
  if (!input)
    throw BadInput(Quoted(option, file) + ": not an image this tool can read (" + OneLine(OIIO::geterror()) + ")");
  const ImageSpec& header = HeaderOf(*input);
  if (header.nchannels < 1 || header.width < 1 || header.height < 1)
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

// The common channel types are read as stored and converted by the tool; the rest (signed,
// channels of mixed types) come as float from OpenImageIO.
TypeDesc ReadTypeFor(const ImageSpec& layout) {
  const bool common = layout.format == TypeDesc::UINT8 || layout.format == TypeDesc::UINT16 ||
                      layout.format == TypeDesc::HALF || layout.format == TypeDesc::FLOAT;
  return common && layout.channelformats.empty() ? layout.format : TypeDesc::FLOAT;
}

// Integers convert as OpenImageIO converts them; halves and floats as everywhere.
template <TypeDesc::BASETYPE STORED>
ChannelType IntegerChannels() {
  return {TypeDesc(STORED).size(),
          [](const std::byte* stored, float* values, std::size_t count) {
            OIIO::convert_pixel_values(STORED, stored, TypeDesc::FLOAT, values, static_cast<int>(count));
          },
          [](const float* values, std::byte* stored, std::size_t count) {
            OIIO::convert_pixel_values(TypeDesc::FLOAT, values, STORED, stored, static_cast<int>(count));
          }};
}

ChannelType ChannelTypeOf(const TypeDesc& type) {
  if (type == TypeDesc::UINT8) return IntegerChannels<TypeDesc::UINT8>();
  if (type == TypeDesc::UINT16) return IntegerChannels<TypeDesc::UINT16>();
  return type == TypeDesc::HALF ? HALF_CHANNELS : FLOAT_CHANNELS;
}

TypeDesc FileTypeFor(std::string_view formatName, simhost::Depth depth, ExrChannels exr) {
  if (formatName == "jpeg") return TypeDesc::UINT8;
  if (formatName == "openexr") return exr == ExrChannels::FLOAT ? TypeDesc::FLOAT : TypeDesc::HALF;
  if (formatName == "png") return depth == simhost::Depth::U8 ? TypeDesc::UINT8 : TypeDesc::UINT16;
  if (depth == simhost::Depth::U8) return TypeDesc::UINT8;
  return depth == simhost::Depth::U16 ? TypeDesc::UINT16 : TypeDesc::FLOAT;
}

// Deflate at zlib's fastest level with one fixed row filter: the default level with adaptive
// filtering took seconds for a 4K frame, for files only a few percent smaller.
void ChooseEncoding(std::string_view formatName, ImageSpec& layout) {
  if (formatName == "png") {
    layout.attribute("png:compressionLevel", PNG_COMPRESSION_LEVEL);
    layout.attribute("png:filter", PNG_FILTER);
  }
  // PIZ, lossless like zip, encoded a grainy 4K frame in 40 % of zip's time into a smaller file.
  if (formatName == "openexr") layout.attribute("compression", "piz");
}

std::unique_ptr<ImageOutput> CreateWriter(const fs::path& file, std::string_view option) {
  auto output = ImageOutput::create(file.string());
  if (!output)
    throw BadInput(Quoted(option, file) + ": no image format goes by the extension '" + file.extension().string() +
                   "'");
  return output;
}

}  // namespace

void ConfigureOpenImageIo() {
  static std::once_flag configured;
  std::call_once(configured, [] {
    // The tool converts pixels itself and runs reads and writes side by side, so OpenImageIO's
    // own pool would only wake idle threads: at its default it started all cores for every
    // label of a contact sheet.
    OIIO::attribute("threads", 1);
    // OpenEXR splits a file into independent chunks; decoding and encoding them on every
    // core is what makes large EXR frames fast.
    OIIO::attribute("exr_threads", simhost::UsableCores());
  });
}

simhost::Image ReadWithOpenImageIo(const fs::path& file, std::string_view option) {
  const SilencedStandardError quiet;
  auto input = OpenForReading(file, option);
  const ImageSpec& header = HeaderOf(*input);
  const int alpha = AlphaChannel(header);
  const TypeDesc readType = ReadTypeFor(header);
  const FileLayout layout{header.width,
                          header.height,
                          header.nchannels,
                          ChannelTypeOf(readType),
                          alpha,
                          alpha >= 0 && (header.get_int_attribute("oiio:UnassociatedAlpha", 0) == 0 ||
                                         PremultipliedByConvention(input->format_name()))};
  FileBytes stored(layout.bytesPerRow() * static_cast<size_t>(layout.height));
  // A cut JPEG or TIFF reads as a success with the missing rows filled in; only the error
  // the reader records tells. What the header's reading left there is no damage to pixels.
  input->geterror();
  if (!input->read_image(0, 0, 0, layout.channels, readType, stored.data()) || input->has_error())
    throw BadInput(Quoted(option, file) + ": damaged image (" + FirstLine(input->geterror()) + ")");
  const bool withOrigin = HoldsOrigin(input->format_name());
  simhost::Image image(DepthOf(header.format), layout.width, layout.height, withOrigin ? header.x : 0,
                       withOrigin ? header.y : 0);
  HostPixelsFromFile(stored.data(), layout, image);
  return image;
}

ImageHeader HeaderWithOpenImageIo(const fs::path& file, std::string_view option) {
  const SilencedStandardError quiet;
  const ImageSpec header = HeaderOf(*OpenForReading(file, option));
  ImageHeader read;
  read.width = header.width;
  read.height = header.height;
  read.channels = header.nchannels;
  read.bytesPerChannel = static_cast<int>(header.format.size());
  read.depth = DepthOf(header.format);
  read.origin = {header.x, header.y};
  return read;
}

std::vector<ImageFormat> OpenImageIoFormats() {
  const auto listed = [](const char* attribute) {
    std::vector<std::string> names;
    std::stringstream list(OIIO::get_string_attribute(attribute));
    for (std::string name; std::getline(list, name, ',');) names.push_back(name);
    return names;
  };
  const std::vector<std::string> inputs = listed("input_format_list"), outputs = listed("output_format_list");
  const auto holds = [](const std::vector<std::string>& names, const std::string& name) {
    return std::find(names.begin(), names.end(), name) != names.end();
  };
  // "png:png;tiff:tif,tiff;..."; null and term are no files.
  std::vector<ImageFormat> formats;
  std::stringstream list(OIIO::get_string_attribute("extension_list"));
  for (std::string entry; std::getline(list, entry, ';');) {
    const size_t colon = entry.find(':');
    ImageFormat format{entry.substr(0, colon), {}, false, false};
    if (format.name == "null" || format.name == "term" || colon == std::string::npos) continue;
    std::stringstream endings(entry.substr(colon + 1));
    for (std::string ending; std::getline(endings, ending, ',');) format.endings.push_back(ending);
    format.reads = holds(inputs, format.name);
    format.writes = holds(outputs, format.name);
    formats.push_back(std::move(format));
  }
  return formats;
}

void CheckOpenImageIoFormat(const fs::path& file, std::string_view option) { CreateWriter(file, option); }

void WriteWithOpenImageIo(const fs::path& file, const simhost::Image& image, ExrChannels exr) {
  auto output = CreateWriter(file, "output");
  const std::string formatName = output->format_name();
  const bool keepAlpha = output->supports("alpha");
  const TypeDesc fileType = FileTypeFor(formatName, image.depth(), exr);
  const FileLayout layout{image.width(),           image.height(),     keepAlpha ? 4 : 3,
                          ChannelTypeOf(fileType), keepAlpha ? 3 : -1, PremultipliedByConvention(formatName)};
  ImageSpec header(layout.width, layout.height, layout.channels, fileType);
  if (!layout.premultiplied) header.attribute("oiio:UnassociatedAlpha", 1);
  if (HoldsOrigin(formatName)) {
    // TIFF's position is unsigned.
    const int lowest = formatName == "tiff" ? 0 : std::numeric_limits<int>::min();
    header.x = std::max(image.originX(), lowest);
    header.y = std::max(image.originY(), lowest);
  }
  ChooseEncoding(formatName, header);
  const FileBytes stored = FilePixelsFromHost(image, layout);
  if (!output->open(file.string(), header) || !output->write_image(fileType, stored.data()) || !output->close())
    throw WriteFailure(OneLine(output->geterror()));
}

}  // namespace pelund::render
