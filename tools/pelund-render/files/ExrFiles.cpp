#include "ExrFiles.h"

#include <Iex.h>
#include <OpenEXR/ImfChannelList.h>
#include <OpenEXR/ImfFrameBuffer.h>
#include <OpenEXR/ImfHeader.h>
#include <OpenEXR/ImfIO.h>
#include <OpenEXR/ImfInputPart.h>
#include <OpenEXR/ImfMultiPartInputFile.h>
#include <OpenEXR/ImfOutputFile.h>
#include <OpenEXR/ImfPartType.h>
#include <OpenEXR/ImfStdIO.h>
#include <OpenEXR/ImfThreading.h>
#include <OpenEXR/ImfVersion.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cctype>
#include <climits>
#include <cmath>
#include <cstddef>
#include <fstream>
#include <memory>
#include <mutex>
#include <span>
#include <vector>

#include "Errors.h"
#include "ExrChannelChoice.h"
#include "FilePixels.h"
#include "ParallelRows.h"
#include "PixelTraits.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;

// In the order of the image library's channel buffers.
constexpr std::array<const char*, 4> RGBA_NAMES{"R", "G", "B", "A"};
constexpr std::array<unsigned char, 4> MAGIC{0x76, 0x2f, 0x31, 0x01};
constexpr std::size_t START_BYTES = 8;  // the magic number and the version field

// OpenEXR splits a file into independent chunks of rows, which its pool decodes and encodes
// side by side; files read and written at once share the pool.
std::atomic<int> exrThreadLimit{0};  // 0: none

// Set once: resizing the pool while other frames' files use it is not safe.
void UseEveryCore() {
  static std::once_flag set;
  std::call_once(set, [] {
    const int limit = exrThreadLimit.load();
    Imf::setGlobalThreadCount(limit > 0 ? std::min(limit, simhost::UsableCores()) : simhost::UsableCores());
  });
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

int LittleEndian32(const char* bytes) {
  std::uint32_t value = 0;
  for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<unsigned char>(bytes[i]);
  return static_cast<int>(value);
}

// Every part's header and the file's version field. The library's own opening reads the
// chunk tables too, whose size a damaged header may make gigabytes.
struct ExrStart {
  std::vector<Imf::Header> parts;
  int version = 0;
};

// A multi-part file's headers end with an empty one, a single null byte.
bool AtEndOfHeaders(Imf::IStream& stream) {
  const std::uint64_t at = stream.tellg();
  char next = 0;
  stream.read(&next, 1);
  if (next != 0) stream.seekg(at);
  return next == 0;
}

// A tile wider or taller than the host's largest layer is damage, which OpenEXR's own check
// of a header then refuses. Image sizes are the tool's to check, with its own message.
void LimitTileSize() {
  static std::once_flag set;
  std::call_once(set, [] { Imf::Header::setMaxTileSize(MAX_IMAGE_SIDE, MAX_IMAGE_SIDE); });
}

ExrStart ReadStart(const fs::path& file) {
  LimitTileSize();
  Imf::StdIFStream stream(file.c_str());
  std::array<char, START_BYTES> start{};
  stream.read(start.data(), static_cast<int>(start.size()));
  ExrStart read{{}, LittleEndian32(start.data() + 4)};
  const bool multiPart = Imf::isMultiPart(read.version);
  do {
    Imf::Header& part = read.parts.emplace_back();
    part.readFrom(stream, read.version);
    part.sanityCheck(part.hasTileDescription(), multiPart);
  } while (multiPart && !AtEndOfHeaders(stream));
  return read;
}

bool IsDeep(const ExrStart& start, int part) {
  const Imf::Header& header = start.parts.at(part);
  return (start.parts.size() == 1 && Imf::isNonImage(start.version)) ||
         (header.hasType() && Imf::isDeepData(header.type()));
}

// Scanlines a chunk holds under each compression.
double LinesPerChunk(Imf::Compression compression) {
  switch (compression) {
    case Imf::ZIP_COMPRESSION:
    case Imf::PXR24_COMPRESSION:
      return 16;
    case Imf::PIZ_COMPRESSION:
    case Imf::B44_COMPRESSION:
    case Imf::B44A_COMPRESSION:
    case Imf::DWAA_COMPRESSION:
      return 32;
    case Imf::DWAB_COMPRESSION:
      return 256;
    default:
      return 1;
  }
}

// A part's chunks: tiles or blocks of scanlines, and the bytes of a chunk decoded.
struct Chunks {
  double count = 0, bytes = 0, rowBytes = 0;  // rowBytes: a row of tiles, which reading scanlines keeps
};

Chunks ChunksOf(const Imf::Header& header) {
  const Imath::Box2i& window = header.dataWindow();
  const double width = static_cast<double>(window.max.x) - window.min.x + 1;
  const double height = static_cast<double>(window.max.y) - window.min.y + 1;
  double pixelBytes = 0;
  for (auto channel = header.channels().begin(); channel != header.channels().end(); ++channel)
    pixelBytes += channel.channel().type == Imf::HALF ? 2 : 4;
  if (header.hasTileDescription()) {
    const Imf::TileDescription& tile = header.tileDescription();
    const double across = std::ceil(width / tile.xSize), down = std::ceil(height / tile.ySize);
    // Lower levels add a third (mipmaps) or thrice (ripmaps) the first level's tiles at most.
    const double levels = tile.mode == Imf::ONE_LEVEL ? 1 : tile.mode == Imf::MIPMAP_LEVELS ? 4.0 / 3 : 4;
    const double tileBytes = static_cast<double>(tile.xSize) * tile.ySize * pixelBytes;
    return {across * down * levels, tileBytes, across * tileBytes};
  }
  const double lines = LinesPerChunk(header.compression());
  return {std::ceil(height / lines), width * lines * pixelBytes, 0};
}

// What OpenEXR holds beside the image while reading a part: every part's chunk table, and two
// buffers of a chunk (stored and decoded) for each chunk it decodes at once, twice as many as
// threads; for tiles, a row of them too.
double DecoderBytes(const ExrStart& start, int part) {
  double tables = 0;
  for (const Imf::Header& header : start.parts) tables += ChunksOf(header).count * sizeof(std::uint64_t);
  const Chunks read = ChunksOf(start.parts.at(part));
  const double decodedAtOnce = 2.0 * simhost::UsableCores();
  return tables + std::min(decodedAtOnce, read.count) * 2 * read.bytes + read.rowBytes;
}

struct ExrLayout {
  ImageHeader header;
  ExrChannelChoice channels;
};

ExrLayout ReadLayout(const fs::path& file, std::string_view option, std::string_view layer) {
  ExrStart start;
  try {
    start = ReadStart(file);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw DamagedImage(option, file, error.what());
  }
  if (IsDeep(start, 0) && layer.empty()) throw BadInput(Quoted(option, file) + ": deep images are not supported");
  const ExrChannelChoice channels = ChooseExrChannels(start.parts, layer, option, file);
  if (IsDeep(start, channels.part)) throw BadInput(Quoted(option, file) + ": deep images are not supported");
  const Imf::Header& part = start.parts.at(channels.part);
  const std::optional<Window> data = WindowOf(part.dataWindow());
  if (!data) throw DamagedImage(option, file, "its data window is empty or too large");
  const std::optional<Window> display = WindowOf(part.displayWindow());
  ImageHeader header;
  header.width = data->width;
  header.height = data->height;
  header.channels = channels.count;
  header.bytesPerChannel = channels.bytesPerChannel;
  header.depth = simhost::Depth::F32;
  header.origin = {data->x, data->y};
  if (display) header.displayWindow = Rectangle{display->x, display->y, display->width, display->height};
  header.decoderBytes = DecoderBytes(start, channels.part);
  header.decodedInPlace = true;  // OpenEXR's slices point into the image
  if (part.hasTileDescription()) {
    header.tileWidth = static_cast<int>(std::min<unsigned>(part.tileDescription().xSize, INT_MAX));
    header.tileHeight = static_cast<int>(std::min<unsigned>(part.tileDescription().ySize, INT_MAX));
  }
  return {header, channels};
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

// Slices straight into a float image's rows, which are laid out as the host's world that takes
// them: OpenEXR converts half to float as the image library does, a channel the file lacks reads 0 (alpha 1), and the
// image's pages are first touched by OpenEXR's threads as they decode, not by a copy after them.
Imf::FrameBuffer HostFrame(simhost::Image& image, const Imath::Box2i& window, const ExrChannelChoice& channels) {
  std::byte* const first = image.rowBytes(0).data();
  Imf::FrameBuffer frame;
  const auto insert = [&](const std::string& name, std::size_t offset, double fill) {
    frame.insert(name, Imf::Slice::Make(Imf::FLOAT, first + offset, window, sizeof(PF_PixelFloat), image.rowStride(), 1,
                                        1, fill));
  };
  insert(channels.red, offsetof(PF_PixelFloat, red), 0.0);
  insert(channels.green, offsetof(PF_PixelFloat, green), 0.0);
  insert(channels.blue, offsetof(PF_PixelFloat, blue), 0.0);
  insert(channels.alpha, offsetof(PF_PixelFloat, alpha), 1.0);
  return frame;
}

// Grey into green and blue; colour divided by alpha.
void FinishRows(simhost::Image& image, const ExrChannelChoice& channels) {
  const bool alpha = channels.hasAlpha;
  if (!alpha && !channels.grey) return;
  simhost::ForEachRowBlockRethrowing(0, 0, image.height(), image.width(), [&](std::int64_t first, std::int64_t end) {
    for (auto y = static_cast<int>(first); y < end; ++y)
      for (PF_PixelFloat& pixel : image.row<PF_PixelFloat>(y)) {
        if (channels.grey) pixel.green = pixel.blue = pixel.red;
        if (alpha) pixel = simhost::FromRgba<PF_PixelFloat>(Unpremultiplied(simhost::ToRgba(pixel)));
      }
  });
}

// PIZ, lossless like zip, encoded a grainy 4K frame in 40 % of zip's time into a smaller file.
constexpr Imf::Compression OUTPUT_COMPRESSION = Imf::PIZ_COMPRESSION;

// Rows of a band that EncodeInBands converts at once: a chunk for each of OpenEXR's threads.
int BandRows(int height) {
  UseEveryCore();
  return std::min(height, static_cast<int>(LinesPerChunk(OUTPUT_COMPRESSION)) * std::max(1, Imf::globalThreadCount()));
}

// The file's pixels converted a band of whole chunks at a time, enough for each of OpenEXR's
// threads to encode one, so that no copy of the whole frame is made, zeroed or faulted in.
void EncodeInBands(Imf::OutputFile& output, const simhost::Image& image, const FileLayout& layout,
                   const Imath::Box2i& data) {
  const int bandRows = BandRows(layout.height);
  const auto band =
      std::make_unique_for_overwrite<std::byte[]>(layout.bytesPerRow() * static_cast<std::size_t>(bandRows));
  const auto values = static_cast<std::size_t>(layout.width) * layout.channels;
  for (int first = 0; first < layout.height; first += bandRows) {
    const int rows = std::min(bandRows, layout.height - first);
    simhost::ForEachRowBlockRethrowing(0, 0, rows, layout.width, [&](std::int64_t blockFirst, std::int64_t blockEnd) {
      std::vector<float> scratch(layout.type.isFloat() ? 0 : values);
      for (auto i = static_cast<int>(blockFirst); i < blockEnd; ++i)
        FileRowFromHost(image, layout, first + i, band.get() + layout.bytesPerRow() * static_cast<std::size_t>(i),
                        scratch.data());
    });
    const Imath::Box2i bandWindow({data.min.x, data.min.y + first}, {data.max.x, data.min.y + first + rows - 1});
    output.setFrameBuffer(FileFrame(band.get(), layout, bandWindow));
    output.writePixels(rows);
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

void LimitExrThreads(int most) { exrThreadLimit.store(std::max(1, most)); }

bool IsExrFile(const fs::path& file) {
  std::array<char, MAGIC.size()> start{};
  std::ifstream in(file, std::ios::binary);
  if (!in.read(start.data(), start.size())) return false;
  return std::equal(start.begin(), start.end(), MAGIC.begin(),
                    [](char c, unsigned char m) { return static_cast<unsigned char>(c) == m; });
}

ImageHeader ReadExrHeader(const fs::path& file, std::string_view option, std::string_view layer) {
  return ReadLayout(file, option, layer).header;
}

simhost::Image ReadExr(const fs::path& file, std::string_view option, std::string_view layer) {
  const ExrLayout layout = ReadLayout(file, option, layer);
  UseEveryCore();
  simhost::Image image(simhost::Depth::F32, layout.header.width, layout.header.height, layout.header.origin.x,
                       layout.header.origin.y);
  try {
    Imf::MultiPartInputFile parts(file.c_str(), Imf::globalThreadCount());
    Imf::InputPart input(parts, layout.channels.part);
    const Imath::Box2i& window = input.header().dataWindow();
    input.setFrameBuffer(HostFrame(image, window, layout.channels));
    input.readPixels(window.min.y, window.max.y);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw DamagedImage(option, file, error.what());
  }
  FinishRows(image, layout.channels);
  return image;
}

double ExrWriterBytes(long long width, long long height, ExrChannels channels) {
  const double pixelBytes = 4.0 * (channels == ExrChannels::HALF ? 2 : 4);
  const int rows = BandRows(static_cast<int>(std::min<long long>(height, INT_MAX)));
  const double chunkBytes = LinesPerChunk(OUTPUT_COMPRESSION) * static_cast<double>(width) * pixelBytes;
  // The band; OpenEXR's two buffers a thread, each with a chunk as converted, its compressor's
  // copy and its output; and each thread's Huffman tables as it compresses.
  constexpr double HUFFMAN_BYTES = 2 << 20;
  const int threads = std::max(1, Imf::globalThreadCount());
  return rows * static_cast<double>(width) * pixelBytes + 2.0 * threads * 3 * chunkBytes + threads * HUFFMAN_BYTES;
}

bool NamesExr(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".exr";
}

void WriteExr(const fs::path& file, pelund::ByteSink& sink, const simhost::Image& image, const ExrOutput& exr) {
  UseEveryCore();
  const Window window{image.originX(), image.originY(), image.width(), image.height()};
  const FileLayout layout{
      window.width, window.height, 4, exr.channels == ExrChannels::HALF ? HALF_CHANNELS : FLOAT_CHANNELS, 3, true};
  try {
    // The data window at the origin; the display window at 0,0 unless one is kept, as the
    // image library writes them.
    const Rectangle shown = exr.displayWindow.value_or(Rectangle{0, 0, window.width, window.height});
    const Imath::Box2i display({shown.x, shown.y}, {shown.x + shown.width - 1, shown.y + shown.height - 1});
    const Imath::Box2i data({window.x, window.y}, {window.x + window.width - 1, window.y + window.height - 1});
    Imf::Header header(display, data);
    header.compression() = OUTPUT_COMPRESSION;
    for (int c = 0; c < layout.channels; ++c)
      header.channels().insert(RGBA_NAMES.at(c), Imf::Channel(layout.type.isFloat() ? Imf::FLOAT : Imf::HALF));
    SinkStream stream(file, sink);
    Imf::OutputFile output(stream, header);
    EncodeInBands(output, image, layout, data);
  } catch (const std::bad_alloc&) {
    throw;
  } catch (const std::exception& error) {
    throw WriteFailure(OneLine(error.what()));
  }
}

}  // namespace pelund::render
