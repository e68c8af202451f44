#include "ExrFiles.h"

#include <Iex.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfTestFile.h>
#include <OpenEXR/ImfThreading.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <climits>
#include <cstddef>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>

#include "Errors.h"
#include "FilePixels.h"
#include "ParallelRows.h"
#include "PixelTraits.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;

// In the order of the image library's channel buffers; OpenEXR itself sorts names.
constexpr std::array<const char*, 4> RGBA_NAMES{"R", "G", "B", "A"};
constexpr std::array<unsigned char, 4> MAGIC{0x76, 0x2f, 0x31, 0x01};

// OpenEXR splits a file into independent chunks of rows, which its pool decodes and encodes
// side by side; files read and written at once share the pool.
void UseEveryCore() {
  static std::once_flag set;
  std::call_once(set, [] { Imf::setGlobalThreadCount(simhost::UsableCores()); });
}

// Opening anything but an OpenEXR file with OpenEXR only to be refused costs an exception.
bool StartsAsExr(const fs::path& file) {
  std::array<char, MAGIC.size()> start{};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(start.data(), start.size())) return false;
  return std::equal(start.begin(), start.end(), MAGIC.begin(),
                    [](char c, unsigned char m) { return static_cast<unsigned char>(c) == m; });
}

struct PlainChannels {
  int count = 0;      // 3 or 4: RGB or RGBA
  bool half = false;  // every channel half; else some float
};

std::optional<PlainChannels> PlainChannelsOf(const Imf::ChannelList& channels) {
  PlainChannels plain{0, true};
  for (auto channel = channels.begin(); channel != channels.end(); ++channel) {
    const Imf::Channel& c = channel.channel();
    const bool known = std::any_of(RGBA_NAMES.begin(), RGBA_NAMES.end(),
                                   [&](const char* name) { return std::string_view(channel.name()) == name; });
    if (!known || (c.type != Imf::HALF && c.type != Imf::FLOAT) || c.xSampling != 1 || c.ySampling != 1)
      return std::nullopt;
    plain.half = plain.half && c.type == Imf::HALF;
    ++plain.count;
  }
  const bool rgb = channels.findChannel("R") != nullptr && channels.findChannel("G") != nullptr &&
                   channels.findChannel("B") != nullptr;
  if (!rgb) return std::nullopt;
  return plain;
}

struct Window {
  int x, y, width, height;
};

// None when its size does not fit an int.
std::optional<Window> WindowOf(const Imath::Box2i& box) {
  const long long width = static_cast<long long>(box.max.x) - box.min.x + 1;
  const long long height = static_cast<long long>(box.max.y) - box.min.y + 1;
  if (width < 1 || height < 1 || width > INT_MAX || height > INT_MAX) return std::nullopt;
  return Window{box.min.x, box.min.y, static_cast<int>(width), static_cast<int>(height)};
}

// Slices for the layout's channel buffer, whose first pixel is the window's.
Imf::FrameBuffer FileFrame(const std::byte* pixels, const FileLayout& layout, const Imath::Box2i& window) {
  const Imf::PixelType type = layout.type.isFloat() ? Imf::FLOAT : Imf::HALF;
  const std::size_t pixelBytes = layout.channels * layout.type.bytes;
  Imf::FrameBuffer frame;
  for (int c = 0; c < layout.channels; ++c)
    frame.insert(RGBA_NAMES.at(c),
                 Imf::Slice::Make(type, pixels + c * layout.type.bytes, window, pixelBytes, layout.bytesPerRow()));
  return frame;
}

// Slices straight into a float image's rows: OpenEXR converts half to float as the image
// library does, alpha reads 1 where the file has none, and the image's pages are first touched
// by OpenEXR's threads as they decode, not by a copy after them.
Imf::FrameBuffer HostFrame(simhost::Image& image, const Imath::Box2i& window) {
  std::byte* const first = image.rowBytes(0).data();
  const auto slice = [&](std::size_t offset, double fill) {
    return Imf::Slice::Make(Imf::FLOAT, first + offset, window, sizeof(PF_PixelFloat), image.bytesPerRow(), 1, 1, fill);
  };
  Imf::FrameBuffer frame;
  frame.insert("R", slice(offsetof(PF_PixelFloat, red), 0.0));
  frame.insert("G", slice(offsetof(PF_PixelFloat, green), 0.0));
  frame.insert("B", slice(offsetof(PF_PixelFloat, blue), 0.0));
  frame.insert("A", slice(offsetof(PF_PixelFloat, alpha), 1.0));
  return frame;
}

void UnpremultiplyRows(simhost::Image& image) {
  simhost::ForEachRowBlockRethrowing(0, 0, image.height(), image.width(), [&](std::int64_t first, std::int64_t end) {
    for (auto y = static_cast<int>(first); y < end; ++y)
      for (PF_PixelFloat& pixel : image.row<PF_PixelFloat>(y))
        pixel = simhost::FromRgba<PF_PixelFloat>(Unpremultiplied(simhost::ToRgba(pixel)));
  });
}

struct PlainFile {
  std::unique_ptr<Imf::InputFile> input;
  PlainChannels channels;
  Window window;
};

// None for any other file, and for one whose header OpenEXR cannot read: the image library
// says what is wrong with it. A file opened to read its pixels decodes them on every core; one
// opened for its header alone needs no threads, nor their buffers.
std::optional<PlainFile> OpenPlain(const fs::path& file, bool forPixels) {
  if (!StartsAsExr(file)) return std::nullopt;
  if (forPixels) UseEveryCore();
  try {
    bool tiled = false, deep = false, multiPart = false;
    if (!Imf::isOpenExrFile(file.c_str(), tiled, deep, multiPart) || tiled || deep || multiPart) return std::nullopt;
    auto input = std::make_unique<Imf::InputFile>(file.c_str(), forPixels ? Imf::globalThreadCount() : 0);
    const std::optional<PlainChannels> channels = PlainChannelsOf(input->header().channels());
    const std::optional<Window> window = WindowOf(input->header().dataWindow());
    if (!channels || !window) return std::nullopt;
    return PlainFile{std::move(input), *channels, *window};
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception&) {
    return std::nullopt;
  }
}


// OpenEXR's output, into the tool's sink; OpenEXR expects a failed write to throw.
class SinkStream final : public Imf::OStream {
 public:
  SinkStream(const fs::path& file, pelund::ByteSink& sink) : Imf::OStream(file.c_str()), sink_(sink) {}
  void write(const char bytes[], int count) override {
    if (!sink_.write(std::as_bytes(std::span(bytes, static_cast<std::size_t>(count)))))
      throw Iex::IoExc("write failed");
  }
  uint64_t tellp() override { return sink_.position(); }
  void seekp(uint64_t position) override {
    if (!sink_.seek(position)) throw Iex::IoExc("seek failed");
  }

 private:
  pelund::ByteSink& sink_;
};

}  // namespace

std::optional<ImageHeader> PlainExrHeader(const fs::path& file) {
  const std::optional<PlainFile> plain = OpenPlain(file, false);
  if (!plain) return std::nullopt;
  return ImageHeader{plain->window.width,          plain->window.height, plain->channels.count,
                     plain->channels.half ? 2 : 4, simhost::Depth::F32,  {plain->window.x, plain->window.y}};
}

std::optional<simhost::Image> ReadPlainExr(const fs::path& file, std::string_view option) {
  const std::optional<PlainFile> plain = OpenPlain(file, true);
  if (!plain) return std::nullopt;
  simhost::Image image(simhost::Depth::F32, plain->window.width, plain->window.height, plain->window.x,
                       plain->window.y);
  try {
    const Imath::Box2i& window = plain->input->header().dataWindow();
    plain->input->setFrameBuffer(HostFrame(image, window));
    plain->input->readPixels(window.min.y, window.max.y);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw BadInput(Quoted(option, file) + ": damaged image (" + OneLine(error.what()) + ")");
  }
  if (plain->channels.count == 4) UnpremultiplyRows(image);
  return image;
}

bool NamesExr(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".exr";
}

void WriteExr(const fs::path& file, pelund::ByteSink& sink, const simhost::Image& image, ExrChannels exr) {
  UseEveryCore();
  const Window window{image.originX(), image.originY(), image.width(), image.height()};
  const FileLayout layout{window.width, window.height, 4, exr == ExrChannels::HALF ? HALF_CHANNELS : FLOAT_CHANNELS, 3,
                          true};
  const FileBytes stored = FilePixelsFromHost(image, layout);
  try {
    // The display window at 0,0 and the data window at the origin, as the image library
    // writes them.
    const Imath::Box2i display({0, 0}, {window.width - 1, window.height - 1});
    const Imath::Box2i data({window.x, window.y}, {window.x + window.width - 1, window.y + window.height - 1});
    Imf::Header header(display, data);
    // PIZ, lossless like zip, encoded a grainy 4K frame in 40 % of zip's time into a smaller file.
    header.compression() = Imf::PIZ_COMPRESSION;
    for (int c = 0; c < layout.channels; ++c)
      header.channels().insert(RGBA_NAMES.at(c), Imf::Channel(layout.type.isFloat() ? Imf::FLOAT : Imf::HALF));
    SinkStream stream(file, sink);
    Imf::OutputFile output(stream, header);
    output.setFrameBuffer(FileFrame(stored.data(), layout, data));
    output.writePixels(window.height);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw WriteFailure(OneLine(error.what()));
  }
}

}  // namespace pelund::render
