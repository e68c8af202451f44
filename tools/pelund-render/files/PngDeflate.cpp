#include "PngDeflate.h"

#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <new>
#include <stdexcept>

#include "ParallelRows.h"

namespace pelund::render {
namespace {

// Bands of about this many bytes keep every core busy on a 4K frame while losing only a few
// bytes at each band's start to the empty window.
constexpr std::size_t BAND_BYTES = std::size_t{256} * 1024;
constexpr int RAW_DEFLATE_WINDOW_BITS = -15;
constexpr int MEMORY_LEVEL = 8;

enum FilterByte : unsigned char { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };

unsigned char Paeth(int left, int up, int upLeft) {
  const int estimate = left + up - upLeft;
  const int toLeft = std::abs(estimate - left), toUp = std::abs(estimate - up), toUpLeft = std::abs(estimate - upLeft);
  if (toLeft <= toUp && toLeft <= toUpLeft) return static_cast<unsigned char>(left);
  return static_cast<unsigned char>(toUp <= toUpLeft ? up : upLeft);
}

template <FilterByte FILTER>
int Predicted(int left, int up, int upLeft) {
  if constexpr (FILTER == SUB) return left;
  if constexpr (FILTER == UP) return up;
  if constexpr (FILTER == AVERAGE) return (left + up) / 2;
  if constexpr (FILTER == PAETH) return Paeth(left, up, upLeft);
  return 0;
}

// out[0] is the filter byte, out[1..] the filtered row; above is zero for the first row. The
// first pixel has no left neighbour, so the loop is split there and each filter compiled apart.
template <FilterByte FILTER>
void FilterRowAs(const unsigned char* row, const unsigned char* above, std::size_t bytes, std::size_t bpp,
                 unsigned char* out) {
  out[0] = FILTER;
  unsigned char* filtered = out + 1;
  const std::size_t first = std::min(bpp, bytes);
  for (std::size_t i = 0; i < first; ++i)
    filtered[i] = static_cast<unsigned char>(row[i] - Predicted<FILTER>(0, above[i], 0));
  for (std::size_t i = first; i < bytes; ++i)
    filtered[i] = static_cast<unsigned char>(row[i] - Predicted<FILTER>(row[i - bpp], above[i], above[i - bpp]));
}

void FilterRow(FilterByte filter, const unsigned char* row, const unsigned char* above, std::size_t bytes, int bpp,
               unsigned char* out) {
  const auto distance = static_cast<std::size_t>(bpp);
  switch (filter) {
    case NONE:
      FilterRowAs<NONE>(row, above, bytes, distance, out);
      break;
    case SUB:
      FilterRowAs<SUB>(row, above, bytes, distance, out);
      break;
    case UP:
      FilterRowAs<UP>(row, above, bytes, distance, out);
      break;
    case AVERAGE:
      FilterRowAs<AVERAGE>(row, above, bytes, distance, out);
      break;
    case PAETH:
      FilterRowAs<PAETH>(row, above, bytes, distance, out);
      break;
  }
}

// libpng's heuristic: the filter whose bytes, read as signed, sum least in magnitude.
std::size_t SignedSum(const unsigned char* filtered, std::size_t bytes) {
  std::size_t sum = 0;
  for (std::size_t i = 0; i < bytes; ++i)
    sum += static_cast<std::size_t>(std::abs(static_cast<signed char>(filtered[i])));
  return sum;
}

class BandFilter {
 public:
  BandFilter(PngFilter filter, std::size_t bytes, int bpp)
      : filter_(filter), bytes_(bytes), bpp_(bpp), trial_(bytes + 1), best_(bytes + 1) {}

  // The filtered row with its filter byte, valid until the next call.
  const unsigned char* filter(const unsigned char* row, const unsigned char* above) {
    if (filter_ != PngFilter::ADAPTIVE) {
      FilterRow(fixed(filter_), row, above, bytes_, bpp_, best_.data());
      return best_.data();
    }
    std::size_t bestSum = SIZE_MAX;
    for (const FilterByte candidate : {NONE, SUB, UP, AVERAGE, PAETH}) {
      FilterRow(candidate, row, above, bytes_, bpp_, trial_.data());
      const std::size_t sum = SignedSum(trial_.data() + 1, bytes_);
      if (sum < bestSum) {
        bestSum = sum;
        trial_.swap(best_);
      }
    }
    return best_.data();
  }

 private:
  static FilterByte fixed(PngFilter filter) {
    switch (filter) {
      case PngFilter::SUB:
        return SUB;
      case PngFilter::UP:
        return UP;
      case PngFilter::AVERAGE:
        return AVERAGE;
      case PngFilter::PAETH:
        return PAETH;
      default:
        return NONE;
    }
  }

  PngFilter filter_;
  std::size_t bytes_;
  int bpp_;
  std::vector<unsigned char> trial_, best_;
};

struct Band {
  std::vector<unsigned char> deflated;
  uLong adler = 1;
  uLong length = 0;
};

class RawDeflater {
 public:
  RawDeflater(int level, std::vector<unsigned char>& out) : out_(out) {
    if (deflateInit2(&stream_, level, Z_DEFLATED, RAW_DEFLATE_WINDOW_BITS, MEMORY_LEVEL, Z_DEFAULT_STRATEGY) != Z_OK)
      throw std::bad_alloc();
  }
  ~RawDeflater() { deflateEnd(&stream_); }
  RawDeflater(const RawDeflater&) = delete;
  RawDeflater& operator=(const RawDeflater&) = delete;

  void add(const unsigned char* bytes, std::size_t count, int flush) {
    stream_.next_in = const_cast<unsigned char*>(bytes);  // NOLINT(cppcoreguidelines-pro-type-const-cast): zlib's API
    stream_.avail_in = static_cast<uInt>(count);
    do {
      if (out_.size() - used_ < count / 2 + 64) out_.resize(std::max(out_.size() * 2, used_ + count + 1024));
      stream_.next_out = out_.data() + used_;
      stream_.avail_out = static_cast<uInt>(out_.size() - used_);
      const int status = deflate(&stream_, flush);
      if (status == Z_STREAM_ERROR) throw std::runtime_error("deflate failed");
      used_ = out_.size() - stream_.avail_out;
    } while (stream_.avail_in > 0 || stream_.avail_out == 0);
  }
  void done() { out_.resize(used_); }

 private:
  z_stream stream_{};
  std::vector<unsigned char>& out_;
  std::size_t used_ = 0;
};

// Hands take each of rows first to end filtered, its filter byte first.
template <typename Take>
void FilterBand(const PngRows& rows, PngFilter filter, int first, int end, Take take) {
  std::vector<unsigned char> above(rows.rowBytes, 0), row(rows.rowBytes);
  std::vector<float> scratch(rows.scratchFloats);
  if (first > 0) rows.fill(first - 1, reinterpret_cast<std::byte*>(above.data()), scratch.data());
  BandFilter filtering(filter, rows.rowBytes, rows.pixelBytes);
  for (int y = first; y < end; ++y) {
    rows.fill(y, reinterpret_cast<std::byte*>(row.data()), scratch.data());
    take(y, filtering.filter(row.data(), above.data()));
    above.swap(row);
  }
}

void DeflateBand(const PngRows& rows, const PngCompression& compression, int first, int end, bool last, Band& band) {
  RawDeflater deflater(compression.level, band.deflated);
  FilterBand(rows, compression.filter, first, end, [&](int y, const unsigned char* filtered) {
    band.adler = adler32(band.adler, filtered, static_cast<uInt>(rows.rowBytes + 1));
    band.length += rows.rowBytes + 1;
    const bool lastRow = y + 1 == end;
    deflater.add(filtered, rows.rowBytes + 1, lastRow ? (last ? Z_FINISH : Z_SYNC_FLUSH) : Z_NO_FLUSH);
  });
  deflater.done();
}

int RowsPerBand(const PngRows& rows) {
  return static_cast<int>(std::clamp<std::size_t>(BAND_BYTES / (rows.rowBytes + 1), 1, rows.height));
}

// Calls each(first, end, last) for every band of rows, on every core.
void ForEachBand(const PngRows& rows, const std::function<void(int first, int end, bool last)>& each) {
  const int rowsPerBand = RowsPerBand(rows);
  const int bandCount = (rows.height + rowsPerBand - 1) / rowsPerBand;
  simhost::ForEachRowBlockRethrowing(
      0, 0, bandCount, static_cast<std::int64_t>(BAND_BYTES), [&](std::int64_t firstBand, std::int64_t endBand) {
        for (auto b = static_cast<int>(firstBand); b < endBand; ++b)
          each(b * rowsPerBand, std::min(rows.height, (b + 1) * rowsPerBand), b + 1 == bandCount);
      });
}

std::array<unsigned char, 2> ZlibHeader(int level) {
  constexpr unsigned DEFLATE_32K_WINDOW = 0x78;
  constexpr int FAST_BELOW = 2, DEFAULT_LEVEL = 6;
  const unsigned speed = level < FAST_BELOW ? 0 : level < DEFAULT_LEVEL ? 1 : level == DEFAULT_LEVEL ? 2 : 3;
  unsigned flags = speed << 6;
  flags += 31 - ((DEFLATE_32K_WINDOW * 256 + flags) % 31);
  return {static_cast<unsigned char>(DEFLATE_32K_WINDOW), static_cast<unsigned char>(flags)};
}

PngStream Bands(const PngRows& rows, const PngCompression& compression) {
  const int rowsPerBand = RowsPerBand(rows);
  std::vector<Band> bands((rows.height + rowsPerBand - 1) / rowsPerBand);
  ForEachBand(rows, [&](int first, int end, bool last) {
    DeflateBand(rows, compression, first, end, last, bands[first / rowsPerBand]);
  });
  uLong adler = 1;
  for (const Band& band : bands) adler = adler32_combine(adler, band.adler, static_cast<z_off_t>(band.length));
  PngStream stream;
  stream.bands.reserve(bands.size());
  for (Band& band : bands) stream.bands.push_back(std::move(band.deflated));
  const std::array<unsigned char, 2> header = ZlibHeader(compression.level);
  stream.bands.front().insert(stream.bands.front().begin(), header.begin(), header.end());
  for (int shift = 24; shift >= 0; shift -= 8)
    stream.bands.back().push_back(static_cast<unsigned char>(adler >> shift));
  for (const std::vector<unsigned char>& band : stream.bands) stream.pieces.emplace_back(band);
  return stream;
}

struct CompressorFreer {
  void operator()(libdeflate_compressor* compressor) const { libdeflate_free_compressor(compressor); }
};

// The rows filtered on every core into one buffer, then deflated whole on this thread.
PngStream OneStream(const PngRows& rows, const PngCompression& compression) {
  const std::size_t rowBytes = rows.rowBytes + 1, filteredBytes = rowBytes * static_cast<std::size_t>(rows.height);
  auto filtered = std::make_unique_for_overwrite<unsigned char[]>(filteredBytes);  // NOLINT
  ForEachBand(rows, [&](int first, int end, bool /*last*/) {
    FilterBand(rows, compression.filter, first, end, [&](int y, const unsigned char* row) {
      std::memcpy(filtered.get() + rowBytes * static_cast<std::size_t>(y), row, rowBytes);
    });
  });
  const std::unique_ptr<libdeflate_compressor, CompressorFreer> compressor(
      libdeflate_alloc_compressor(compression.level));
  if (!compressor) throw std::bad_alloc();
  const std::size_t bound = libdeflate_zlib_compress_bound(compressor.get(), filteredBytes);
  PngStream stream;
  stream.whole = std::make_unique_for_overwrite<unsigned char[]>(bound);  // NOLINT
  const std::size_t size =
      libdeflate_zlib_compress(compressor.get(), filtered.get(), filteredBytes, stream.whole.get(), bound);
  if (size == 0) throw std::runtime_error("deflate failed");
  for (std::size_t at = 0; at < size; at += BAND_BYTES)
    stream.pieces.emplace_back(stream.whole.get() + at, std::min(BAND_BYTES, size - at));
  return stream;
}

}  // namespace

PngStream DeflatePngRows(const PngRows& rows, const PngCompression& compression, PngDeflation deflation) {
  return deflation == PngDeflation::ONE_STREAM && compression.level > 0 ? OneStream(rows, compression)
                                                                        : Bands(rows, compression);
}

}  // namespace pelund::render
