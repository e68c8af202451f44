#include "PngFiles.h"

#include <spng.h>
#include <sys/stat.h>
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdio>
#include <cstring>
#include <memory>
#include <span>
#include <string>

#include "Errors.h"
#include "FilePixels.h"
#include "PngDeflate.h"
#include "PngInflate.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;

constexpr std::array<unsigned char, 8> SIGNATURE{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Rows decoded before they are converted into the image: enough to share out among cores,
// few enough that the file's copy of them stays small.
constexpr int ROWS_PER_BLOCK = 64;
// Text and colour-profile chunks may inflate to gigabytes from a few kilobytes; the tool reads
// none of them, so any one larger than this, or more than this in all, is refused as libpng
// refuses them.
constexpr std::size_t ANCILLARY_LIMIT = std::size_t{8} << 20;
// Besides the image data, a file the tool inflates itself may hold as much as this.
constexpr std::size_t OTHER_CHUNKS_BYTES = 2 * ANCILLARY_LIMIT;

struct FileCloser {
  void operator()(std::FILE* file) const { std::fclose(file); }
};
using OpenFile = std::unique_ptr<std::FILE, FileCloser>;
struct ContextFreer {
  void operator()(spng_ctx* context) const { spng_ctx_free(context); }
};

void BigEndian(std::uint32_t value, unsigned char* out) {
  for (int i = 0; i < 4; ++i) out[i] = static_cast<unsigned char>(value >> (24 - 8 * i));
}

// A chunk's length and type, and its CRC over the type and data.
std::array<unsigned char, 8> ChunkStart(const char* type, std::size_t size) {
  std::array<unsigned char, 8> start{};
  BigEndian(static_cast<std::uint32_t>(size), start.data());
  std::memcpy(start.data() + 4, type, 4);
  return start;
}

std::array<unsigned char, 4> ChunkEnd(const std::array<unsigned char, 8>& start, const unsigned char* data,
                                      std::size_t size) {
  uLong crc = crc32(0, start.data() + 4, 4);
  // zlib takes no data at all for a request of its starting value.
  if (size > 0) crc = crc32(crc, data, static_cast<uInt>(size));
  std::array<unsigned char, 4> end{};
  BigEndian(static_cast<std::uint32_t>(crc), end.data());
  return end;
}

void AppendChunk(std::vector<unsigned char>& out, const char* type, const unsigned char* data, std::size_t size) {
  const std::array<unsigned char, 8> start = ChunkStart(type, size);
  const std::array<unsigned char, 4> end = ChunkEnd(start, data, size);
  out.insert(out.end(), start.begin(), start.end());
  out.insert(out.end(), data, data + size);
  out.insert(out.end(), end.begin(), end.end());
}

bool StartsAsPng(std::FILE* file) {
  std::array<unsigned char, SIGNATURE.size()> start{};
  const bool png = std::fread(start.data(), 1, start.size(), file) == start.size() && start == SIGNATURE;
  std::rewind(file);
  return png;
}

// What libspng is asked to give, so that the channels are those the image library gave.
struct Decoding {
  int format = SPNG_FMT_PNG;
  int flags = 0;
  int channels = 0;
  bool sixteen = false;
};

Decoding DecodingFor(const spng_ihdr& header, bool transparency) {
  const bool sixteen = header.bit_depth == 16;
  switch (header.color_type) {
    case SPNG_COLOR_TYPE_GRAYSCALE:
      if (transparency) return {sixteen ? SPNG_FMT_GA16 : SPNG_FMT_GA8, SPNG_DECODE_TRNS, 2, sixteen};
      return {sixteen ? SPNG_FMT_PNG : SPNG_FMT_G8, 0, 1, sixteen};
    case SPNG_COLOR_TYPE_GRAYSCALE_ALPHA:
      return {SPNG_FMT_PNG, 0, 2, sixteen};
    case SPNG_COLOR_TYPE_INDEXED:
      return {transparency ? SPNG_FMT_RGBA8 : SPNG_FMT_RGB8, transparency ? SPNG_DECODE_TRNS : 0, transparency ? 4 : 3,
              false};
    case SPNG_COLOR_TYPE_TRUECOLOR:
      if (transparency) return {sixteen ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8, SPNG_DECODE_TRNS, 4, sixteen};
      return {sixteen ? SPNG_FMT_PNG : SPNG_FMT_RGB8, 0, 3, sixteen};
    default:
      return {SPNG_FMT_PNG, 0, 4, sixteen};
  }
}

// Settings every libspng context here reads with.
std::unique_ptr<spng_ctx, ContextFreer> NewContext() {
  std::unique_ptr<spng_ctx, ContextFreer> context(spng_ctx_new(0));
  if (!context) throw std::bad_alloc();
  // A damaged ancillary chunk is dropped, as libpng drops it; a damaged critical one is an error.
  spng_set_crc_action(context.get(), SPNG_CRC_ERROR, SPNG_CRC_DISCARD);
  spng_set_chunk_limits(context.get(), ANCILLARY_LIMIT, ANCILLARY_LIMIT);
  return context;
}

// A whole file's bytes, not zeroed first.
struct FileContents {
  std::unique_ptr<unsigned char[]> bytes;  // NOLINT(cppcoreguidelines-avoid-c-arrays): uninitialised on purpose
  std::size_t size = 0;
  std::span<unsigned char> span() const { return {bytes.get(), size}; }
};

// Read beside the stdio stream libspng reads from, which keeps its place; none when the file
// is shorter than its size said.
std::optional<FileContents> WholeFile(std::FILE* file, std::size_t size) {
  FileContents contents{std::make_unique_for_overwrite<unsigned char[]>(size), size};  // NOLINT
  for (std::size_t done = 0; done < size;) {
    const ssize_t got = pread(fileno(file), contents.bytes.get() + done, size - done, static_cast<off_t>(done));
    if (got <= 0) return std::nullopt;
    done += static_cast<std::size_t>(got);
  }
  return contents;
}

class PngInput {
 public:
  PngInput(OpenFile file, const fs::path& name, std::string_view option)
      : file_(std::move(file)), name_(name), option_(option), context_(NewContext()) {
    check(spng_set_png_file(context_.get(), file_.get()));
    check(spng_get_ihdr(context_.get(), &header_));
    spng_trns transparency{};
    const int found = spng_get_trns(context_.get(), &transparency);
    if (found != SPNG_OK && found != SPNG_ECHUNKAVAIL) check(found);
    decoding_ = DecodingFor(header_, found == SPNG_OK);
    // Rows of whole bytes, as the file holds them, are inflated and unfiltered by the tool.
    const bool fileLayout = decoding_.format == SPNG_FMT_PNG || decoding_.format == SPNG_FMT_G8 ||
                            (decoding_.format == SPNG_FMT_RGB8 && header_.color_type == SPNG_COLOR_TYPE_TRUECOLOR);
    struct stat status {};
    fast_ = fileLayout && decoding_.flags == 0 && header_.bit_depth >= 8 &&
            header_.interlace_method == SPNG_INTERLACE_NONE && fstat(fileno(file_.get()), &status) == 0;
    // A file far larger than its rows holds other data, which libspng skips without holding it.
    const std::size_t rows = rowShape().inflatedBytes();
    fast_ = fast_ && static_cast<std::size_t>(status.st_size) <= 2 * rows + OTHER_CHUNKS_BYTES;
    fileBytes_ = fast_ ? static_cast<std::size_t>(status.st_size) : 0;
  }

  ImageHeader header() const {
    ImageHeader header;
    header.width = static_cast<int>(header_.width);
    header.height = static_cast<int>(header_.height);
    header.channels = decoding_.channels;
    header.bytesPerChannel = decoding_.sixteen ? 2 : 1;
    header.depth = decoding_.sixteen ? simhost::Depth::U16 : simhost::Depth::U8;
    header.decodedInPlace = header_.interlace_method == SPNG_INTERLACE_NONE;
    if (header.decodedInPlace)
      header.decoderBytes = static_cast<double>(header.width) * header.channels * header.bytesPerChannel *
                            std::min<double>(ROWS_PER_BLOCK, header.height);
    // The whole file and its inflated rows.
    if (fast_) header.decoderBytes += static_cast<double>(fileBytes_) + static_cast<double>(rowShape().inflatedBytes());
    return header;
  }

  // libspng alone when asked, or when the tool's own inflate does not take the file.
  simhost::Image read(bool libspngOnly) {
    const ImageHeader shape = header();
    const FileLayout layout{shape.width,
                            shape.height,
                            shape.channels,
                            decoding_.sixteen ? U16_CHANNELS : U8_CHANNELS,
                            decoding_.channels % 2 == 0 ? decoding_.channels - 1 : -1,
                            false};
    simhost::Image image(shape.depth, shape.width, shape.height);
    if (fast_ && !libspngOnly && readInflated(layout, image)) return image;
    if (header_.interlace_method != SPNG_INTERLACE_NONE) {
      // Passes arrive out of row order: the whole image is decoded first.
      FileBytes stored(layout.bytesPerRow() * static_cast<std::size_t>(layout.height));
      check(spng_decode_image(context_.get(), stored.data(), stored.size(), decoding_.format, decoding_.flags));
      HostPixelsFromFile(stored.data(), layout, image);
      return finished(std::move(image));
    }
    check(spng_decode_image(context_.get(), nullptr, 0, decoding_.format, decoding_.flags | SPNG_DECODE_PROGRESSIVE));
    FileBytes block(layout.bytesPerRow() * static_cast<std::size_t>(std::min(ROWS_PER_BLOCK, layout.height)));
    for (int first = 0; first < layout.height; first += ROWS_PER_BLOCK) {
      const int count = std::min(ROWS_PER_BLOCK, layout.height - first);
      for (int i = 0; i < count; ++i) {
        const int status =
            spng_decode_row(context_.get(), block.data() + layout.bytesPerRow() * i, layout.bytesPerRow());
        if (status != SPNG_OK && !(status == SPNG_EOI && first + i + 1 == layout.height)) check(status);
      }
      HostRowsFromFile(block.data(), layout, image, first, count);
    }
    return finished(std::move(image));
  }

 private:
  PngRowShape rowShape() const {
    return {static_cast<int>(header_.width), static_cast<int>(header_.height), decoding_.channels, header_.bit_depth};
  }

  // False, before any pixel is written, when the file is left to libspng.
  bool readInflated(const FileLayout& layout, simhost::Image& image) const {
    std::optional<FileContents> file = WholeFile(file_.get(), fileBytes_);
    if (!file) return false;
    const std::optional<PngImageData> data = FindPngImageData(file->span());
    if (!data) return false;
    std::optional<InflatedRows> rows = InflatePngRows(file->span(), *data, rowShape());
    if (!rows) return false;
    checkChunksBesideImage(file->span(), *data);
    file.reset();
    UnfilterPngRows(*rows, rowShape(), ROWS_PER_BLOCK, [&](const std::byte* block, int first, int count) {
      HostRowsFromFile(block, layout, image, first, count);
    });
    return true;
  }

  // libspng reads every chunk but the image data's, as in a whole read, from a copy of the
  // file whose image is one pixel of the same kind.
  void checkChunksBesideImage(std::span<const unsigned char> file, const PngImageData& data) const {
    constexpr std::size_t HEADER_END = SIGNATURE.size() + 12 + 13;
    std::vector<unsigned char> copy(SIGNATURE.begin(), SIGNATURE.end());
    std::array<unsigned char, 13> header{};
    BigEndian(1, header.data());
    BigEndian(1, header.data() + 4);
    header[8] = header_.bit_depth;
    header[9] = header_.color_type;
    AppendChunk(copy, "IHDR", header.data(), header.size());
    copy.insert(copy.end(), file.begin() + HEADER_END, file.begin() + static_cast<std::ptrdiff_t>(data.start));
    const PngRowShape pixel{1, 1, decoding_.channels, header_.bit_depth};
    const std::vector<unsigned char> row(pixel.inflatedBytes(), 0);
    std::vector<unsigned char> stream(compressBound(row.size()));
    uLongf streamBytes = stream.size();
    if (compress(stream.data(), &streamBytes, row.data(), row.size()) != Z_OK) throw std::bad_alloc();
    AppendChunk(copy, "IDAT", stream.data(), streamBytes);
    copy.insert(copy.end(), file.begin() + static_cast<std::ptrdiff_t>(data.end), file.end());
    const std::unique_ptr<spng_ctx, ContextFreer> context = NewContext();
    check(spng_set_png_buffer(context.get(), copy.data(), copy.size()));
    std::array<unsigned char, 8> decoded{};
    check(spng_decode_image(context.get(), decoded.data(), decoded.size(), SPNG_FMT_PNG, 0));
    check(spng_decode_chunks(context.get()));
  }

  // The image data's last CRC, and the chunks after it, are read only when asked for.
  simhost::Image finished(simhost::Image image) const {
    check(spng_decode_chunks(context_.get()));
    return image;
  }

  void check(int status) const {
    if (status == SPNG_OK) return;
    if (status == SPNG_EMEM) throw std::bad_alloc();
    if (status == SPNG_ECHUNK_LIMITS)
      throw BadInput(Quoted(option_, name_) + ": holds a text or colour-profile chunk of more than " +
                     std::to_string(ANCILLARY_LIMIT >> 20) + " MiB");
    throw BadInput(Quoted(option_, name_) + ": damaged image (" + spng_strerror(status) + ")");
  }

  OpenFile file_;
  fs::path name_;
  std::string_view option_;
  std::unique_ptr<spng_ctx, ContextFreer> context_;
  spng_ihdr header_{};
  Decoding decoding_;
  bool fast_ = false;
  std::size_t fileBytes_ = 0;
};

std::optional<PngInput> OpenPng(const fs::path& file, std::string_view option) {
  OpenFile opened(std::fopen(file.c_str(), "rb"));
  if (!opened || !StartsAsPng(opened.get())) return std::nullopt;
  return std::optional<PngInput>(std::in_place, std::move(opened), file, option);
}

// Chunks into the sink; the sink keeps the system's reason for a failed write.
class PngOutput {
 public:
  explicit PngOutput(pelund::ByteSink& sink) : sink_(sink) { put(SIGNATURE.data(), SIGNATURE.size()); }

  void chunk(const char (&type)[5], const unsigned char* data, std::size_t size) {
    const std::array<unsigned char, 8> start = ChunkStart(type, size);
    const std::array<unsigned char, 4> end = ChunkEnd(start, data, size);
    put(start.data(), start.size());
    put(data, size);
    put(end.data(), end.size());
  }

 private:
  void put(const unsigned char* data, std::size_t size) {
    if (!sink_.write(std::as_bytes(std::span(data, size)))) throw WriteFailure("the write failed");
  }

  pelund::ByteSink& sink_;
};

}  // namespace

std::optional<ImageHeader> PngHeader(const fs::path& file, std::string_view option) {
  std::optional<PngInput> png = OpenPng(file, option);
  if (!png) return std::nullopt;
  return png->header();
}

std::optional<simhost::Image> ReadPng(const fs::path& file, std::string_view option) {
  std::optional<PngInput> png = OpenPng(file, option);
  if (!png) return std::nullopt;
  return png->read(false);
}

std::optional<simhost::Image> ReadPngThroughLibspng(const fs::path& file, std::string_view option) {
  std::optional<PngInput> png = OpenPng(file, option);
  if (!png) return std::nullopt;
  return png->read(true);
}

bool NamesPng(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".png";
}

void WritePng(pelund::ByteSink& sink, const simhost::Image& image, const PngCompression& compression) {
  const bool sixteen = image.depth() != simhost::Depth::U8;
  const FileLayout layout{image.width(), image.height(), 4, sixteen ? U16_CHANNELS : U8_CHANNELS, 3, false};
  const PngRows rows{image.height(), layout.bytesPerRow(), sixteen ? 8 : 4,
                     [&](int y, std::byte* row, float* scratch) {
                       FileRowFromHost(image, layout, y, row, scratch);
                       if (!sixteen) return;
                       // PNG holds 16-bit samples most significant byte first.
                       for (std::size_t i = 0; i + 1 < layout.bytesPerRow(); i += 2) std::swap(row[i], row[i + 1]);
                     },
                     static_cast<std::size_t>(layout.width) * layout.channels};
  const std::vector<std::vector<unsigned char>> stream = DeflatePngRows(rows, compression);
  constexpr unsigned char RGBA = 6;
  std::array<unsigned char, 13> header{};
  BigEndian(static_cast<std::uint32_t>(image.width()), header.data());
  BigEndian(static_cast<std::uint32_t>(image.height()), header.data() + 4);
  header[8] = sixteen ? 16 : 8;
  header[9] = RGBA;
  PngOutput output(sink);
  output.chunk("IHDR", header.data(), header.size());
  for (const std::vector<unsigned char>& piece : stream) output.chunk("IDAT", piece.data(), piece.size());
  output.chunk("IEND", nullptr, 0);
}

}  // namespace pelund::render
