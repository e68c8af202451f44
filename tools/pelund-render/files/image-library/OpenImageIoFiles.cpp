#include "OpenImageIoFiles.h"

#include <OpenImageIO/filesystem.h>
#include <OpenImageIO/imageio.h>
#include <fcntl.h>
#include <unistd.h>

#include <algorithm>
#include <limits>
#include <map>
#include <memory>
#include <mutex>
#include <span>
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

// The encoders' output, into the tool's sink: one path for the bytes of every format.
class SinkProxy final : public OIIO::Filesystem::IOProxy {
 public:
  explicit SinkProxy(pelund::ByteSink& sink) : IOProxy("", Write), sink_(sink) {}
  const char* proxytype() const override { return "pelund-sink"; }
  int64_t tell() override { return static_cast<int64_t>(sink_.position()); }
  bool seek(int64_t offset) override { return offset >= 0 && sink_.seek(static_cast<std::uint64_t>(offset)); }
  size_t write(const void* bytes, size_t size) override {
    return sink_.write({static_cast<const std::byte*>(bytes), size}) ? size : 0;
  }
  size_t pwrite(const void* bytes, size_t size, int64_t offset) override {
    return offset >= 0 &&
                   sink_.writeAt(static_cast<std::uint64_t>(offset), {static_cast<const std::byte*>(bytes), size})
               ? size
               : 0;
  }
  size_t read(void* bytes, size_t size) override {
    const size_t got = pread(bytes, size, tell());
    sink_.seek(sink_.position() + got);
    return got;
  }
  size_t pread(void* bytes, size_t size, int64_t offset) override {
    return offset < 0 ? 0 : sink_.readAt(static_cast<std::uint64_t>(offset), {static_cast<std::byte*>(bytes), size});
  }
  size_t size() const override { return static_cast<size_t>(sink_.size()); }

 private:
  pelund::ByteSink& sink_;
};

// Bytes in memory, for the trial encode that shows whether a format writes a file at all.
class MemorySink final : public pelund::ByteSink {
 public:
  bool write(std::span<const std::byte> bytes) override {
    if (!writeAt(position_, bytes)) return false;
    position_ += bytes.size();
    return true;
  }
  bool writeAt(std::uint64_t offset, std::span<const std::byte> bytes) override {
    if (bytes_.size() < offset + bytes.size()) bytes_.resize(offset + bytes.size());
    std::copy(bytes.begin(), bytes.end(), bytes_.begin() + static_cast<std::ptrdiff_t>(offset));
    return true;
  }
  std::size_t readAt(std::uint64_t offset, std::span<std::byte> bytes) override {
    if (offset >= bytes_.size()) return 0;
    const std::size_t count = std::min<std::size_t>(bytes.size(), bytes_.size() - offset);
    std::copy_n(bytes_.begin() + static_cast<std::ptrdiff_t>(offset), count, bytes.begin());
    return count;
  }
  bool seek(std::uint64_t offset) override {
    position_ = offset;
    return true;
  }
  std::uint64_t position() const override { return position_; }
  std::uint64_t size() const override { return bytes_.size(); }

 private:
  std::vector<std::byte> bytes_;
  std::uint64_t position_ = 0;
};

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
    throw DamagedImage(option, file, input->geterror());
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

namespace {

// Why the format cannot write into a file here, or nothing: that it writes shows only by
// writing, here a pixel into memory, once per format.
std::string WriteProblem(const fs::path& file, const std::string& formatName) {
  static std::mutex mutex;
  static std::map<std::string, std::string> problems;  // by format, empty when it writes
  const std::lock_guard lock(mutex);
  auto known = problems.find(formatName);
  if (known == problems.end()) {
    MemorySink trial;
    std::string problem;
    try {
      WriteWithOpenImageIo(file, trial, simhost::Image(simhost::Depth::U8, 1, 1), ExrChannels::HALF);
    } catch (const WriteFailure& failure) {
      problem = "the " + formatName + " format cannot write here (" + std::string(failure.what()) + ")";
    }
    if (trial.size() == 0) problem = "the " + formatName + " format writes nothing into a file";
    known = problems.emplace(formatName, problem).first;
  }
  return known->second;
}

}  // namespace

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
    if (format.endings.empty()) continue;
    format.reads = holds(inputs, format.name);
    format.writes =
        holds(outputs, format.name) && WriteProblem("listed." + format.endings.front(), format.name).empty();
    formats.push_back(std::move(format));
  }
  return formats;
}

// A format is known by its extension.
void CheckOpenImageIoFormat(const fs::path& file, std::string_view option) {
  const std::string problem = WriteProblem(file, CreateWriter(file, option)->format_name());
  if (!problem.empty()) throw BadInput(Quoted(option, file) + ": " + problem);
}

void WriteWithOpenImageIo(const fs::path& file, pelund::ByteSink& sink, const simhost::Image& image,
                          const ExrOutput& exr) {
  // Before the writer, which may still write through it when it is destroyed after a failure.
  SinkProxy proxy(sink);
  auto output = CreateWriter(file, "output");
  const std::string formatName = output->format_name();
  const bool keepAlpha = output->supports("alpha");
  const TypeDesc fileType = FileTypeFor(formatName, image.depth(), exr.channels);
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
  if (formatName == "openexr" && exr.displayWindow) {
    header.full_x = exr.displayWindow->x;
    header.full_y = exr.displayWindow->y;
    header.full_width = exr.displayWindow->width;
    header.full_height = exr.displayWindow->height;
  }
  ChooseEncoding(formatName, header);
  const FileBytes stored = FilePixelsFromHost(image, layout);
  if (!output->supports("ioproxy") || !output->set_ioproxy(&proxy))
    throw WriteFailure("the " + formatName + " format cannot write through the tool's file writer");
  const bool written =
      output->open(file.string(), header) && output->write_image(fileType, stored.data()) && output->close();
  if (!written) {
    std::string why = OneLine(output->geterror());
    throw WriteFailure(why.empty() ? "the " + formatName + " encoder gave no reason" : why);
  }
}

}  // namespace pelund::render
