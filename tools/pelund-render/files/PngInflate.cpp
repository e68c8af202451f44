/*
 * Undoes a PNG's chunking, compression and row filters in three steps, called in order.
 * FindPngImageData gives the byte range of the IDAT chunks, InflatePngRows closes the gaps between
 * their data and inflates the result, and UnfilterPngRows turns the rows back into pixels and
 * passes them to a callback. The first two return nothing for data they do not accept, so a caller
 * can still turn to another decoder before any pixel is handed out. The last trusts the sizes and
 * filter bytes that InflatePngRows has checked, so its inner loops test neither.
 */
#include "PngInflate.h"

#include <emmintrin.h>
#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <future>
#include <new>
#include <vector>

#include "HugePages.h"

namespace pelund::render {
namespace {

constexpr std::size_t SIGNATURE_BYTES = 8;
constexpr std::size_t CHUNK_FRAME_BYTES = 12;  // length, type and CRC
constexpr std::uint32_t LARGEST_CHUNK = 0x7fffffff;
constexpr unsigned char LAST_FILTER = 4;

enum FilterByte : unsigned char { NONE = 0, SUB = 1, UP = 2, AVERAGE = 3, PAETH = 4 };

std::uint32_t BigEndian(const unsigned char* bytes) {
  return std::uint32_t{bytes[0]} << 24 | std::uint32_t{bytes[1]} << 16 | std::uint32_t{bytes[2]} << 8 | bytes[3];
}

bool IsImageData(const unsigned char* type) { return std::memcmp(type, "IDAT", 4) == 0; }

struct DecompressorFreer {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One pixel of PIXEL bytes widened to 16-bit lanes, and back.
template <int PIXEL>
__m128i LoadPixel(const unsigned char* bytes) {
  // Only PIXEL bytes are copied into the zeroed value, so the last pixel of a row is loaded
  // without reading past the row's end.
  std::uint64_t value = 0;
  std::memcpy(&value, bytes, PIXEL);
  return _mm_unpacklo_epi8(_mm_cvtsi64_si128(static_cast<long long>(value)), _mm_setzero_si128());
}

template <int PIXEL>
void StorePixel(__m128i lanes, unsigned char* bytes) {
  // The pack saturates rather than wraps, so lanes must already be within 0 to 255;
  // UnfilterByPixel masks its sums for this.
  const auto value = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_packus_epi16(lanes, lanes)));
  std::memcpy(bytes, &value, PIXEL);
}

// SSE2 has no absolute value for 16-bit lanes; the larger of v and -v is the same for the small
// differences passed here.
__m128i Magnitude(__m128i v) { return _mm_max_epi16(v, _mm_sub_epi16(_mm_setzero_si128(), v)); }

// Each lane of mask must be all ones or all zeros, as the compares produce.
__m128i Select(__m128i mask, __m128i ifSet, __m128i otherwise) {
  return _mm_or_si128(_mm_and_si128(mask, ifSet), _mm_andnot_si128(mask, otherwise));
}

// The left, upper and upper-left neighbour that the Paeth filter predicts from; ties go to
// left, then up, as PNG defines them.
__m128i PaethPrediction(__m128i left, __m128i up, __m128i upLeft) {
  // The estimate is left + up - upLeft, so its distance to left is |up - upLeft| and to up |left -
  // upLeft|. With left 10, up 20 and upLeft 12 the distances are 8, 2 and 6 (to the corner), and
  // up is chosen.
  const __m128i upMinusCorner = _mm_sub_epi16(up, upLeft), leftMinusCorner = _mm_sub_epi16(left, upLeft);
  const __m128i toLeft = Magnitude(upMinusCorner), toUp = Magnitude(leftMinusCorner);
  const __m128i toCorner = Magnitude(_mm_add_epi16(upMinusCorner, leftMinusCorner));
  const __m128i notLeft = _mm_or_si128(_mm_cmpgt_epi16(toLeft, toUp), _mm_cmpgt_epi16(toLeft, toCorner));
  return Select(notLeft, Select(_mm_cmpgt_epi16(toUp, toCorner), upLeft, up), left);
}

// Average and Paeth depend on the pixel just unfiltered: one pixel at a time, its channels
// side by side in lanes.
template <int PIXEL, FilterByte FILTER>
void UnfilterByPixel(const unsigned char* in, const unsigned char* above, unsigned char* out, std::size_t bytes) {
  // The pixels left of the row's first count as zero, as PNG defines.
  __m128i left = _mm_setzero_si128(), upLeft = _mm_setzero_si128();
  for (std::size_t i = 0; i < bytes; i += PIXEL) {
    const __m128i up = LoadPixel<PIXEL>(above + i);
    __m128i predicted;
    if constexpr (FILTER == AVERAGE) {
      // The 16-bit lanes keep the ninth bit of the sum before it is halved: 255 and 255 give 255,
      // and 5 and 8 give 6, rounded down.
      predicted = _mm_srli_epi16(_mm_add_epi16(left, up), 1);
    } else {
      predicted = PaethPrediction(left, up, upLeft);
    }
    // Modulo 256 per byte, as PNG adds.
    const __m128i sum = _mm_and_si128(_mm_add_epi16(LoadPixel<PIXEL>(in + i), predicted), _mm_set1_epi16(0xff));
    StorePixel<PIXEL>(sum, out + i);
    left = sum;
    upLeft = up;
  }
}

// Sub is a running sum along the row: within 16 bytes by shifted adds, carried on by the last
// pixel, for pixels of 4 and 8 bytes; one pixel at a time for the others.
template <int PIXEL>
void UnfilterSub(const unsigned char* in, unsigned char* out, std::size_t bytes) {
  std::size_t i = 0;
  if constexpr (PIXEL == 4 || PIXEL == 8) {
    __m128i carried = _mm_setzero_si128();
    for (; i + 16 <= bytes; i += 16) {
      __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
      // For pixels a, b, c, d this gives a, a+b, b+c, c+d; the shift by 8 below then completes the
      // sums a, a+b, a+b+c, a+b+c+d.
      if constexpr (PIXEL == 4) v = _mm_add_epi8(v, _mm_slli_si128(v, 4));
      v = _mm_add_epi8(v, _mm_slli_si128(v, 8));
      v = _mm_add_epi8(v, carried);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), v);
      // Repeats the last finished pixel across the register, since every pixel of the next 16
      // bytes has it in its sum.
      carried = PIXEL == 4 ? _mm_shuffle_epi32(v, 0xff) : _mm_unpackhi_epi64(v, v);
    }
  }
  // The first pixel has no left neighbour and is copied. Once the 16-byte loop has run, i is past
  // it and this does nothing.
  for (; i < std::min<std::size_t>(bytes, PIXEL); ++i) out[i] = in[i];
  for (; i < bytes; ++i) out[i] = static_cast<unsigned char>(in[i] + out[i - PIXEL]);
}

template <int PIXEL>
void UnfilterRowAs(unsigned char filter, const unsigned char* in, const unsigned char* above, unsigned char* out,
                   std::size_t bytes) {
  switch (filter) {
    case SUB:
      UnfilterSub<PIXEL>(in, out, bytes);
      break;
    case UP:
      for (std::size_t i = 0; i < bytes; ++i) out[i] = static_cast<unsigned char>(in[i] + above[i]);
      break;
    case AVERAGE:
      UnfilterByPixel<PIXEL, AVERAGE>(in, above, out, bytes);
      break;
    case PAETH:
      UnfilterByPixel<PIXEL, PAETH>(in, above, out, bytes);
      break;
    // Only filter 0 arrives here, as InflatePngRows refuses values above 4.
    default:
      std::memcpy(out, in, bytes);
      break;
  }
}

using RowUnfilter = void (*)(unsigned char, const unsigned char*, const unsigned char*, unsigned char*, std::size_t);

// Chosen once per image, so the pixel size is a compile-time constant inside the row loops. One to
// four channels of one or two bytes make 1, 2, 3, 4, 6 or 8 bytes.
RowUnfilter UnfilterFor(int pixelBytes) {
  switch (pixelBytes) {
    case 1:
      return UnfilterRowAs<1>;
    case 2:
      return UnfilterRowAs<2>;
    case 3:
      return UnfilterRowAs<3>;
    case 4:
      return UnfilterRowAs<4>;
    case 6:
      return UnfilterRowAs<6>;
    default:
      return UnfilterRowAs<8>;
  }
}

void SwapBytePairs(unsigned char* bytes, std::size_t count) {
  for (std::size_t i = 0; i + 1 < count; i += 2) {
    std::uint16_t v = 0;
    std::memcpy(&v, bytes + i, 2);
    v = static_cast<std::uint16_t>(v >> 8 | v << 8);
    std::memcpy(bytes + i, &v, 2);
  }
}

}  // namespace

std::optional<PngImageData> FindPngImageData(std::span<const unsigned char> file) {
  PngImageData data;
  std::size_t at = SIGNATURE_BYTES;
  bool inImageData = false;
  while (at + CHUNK_FRAME_BYTES <= file.size()) {
    const std::uint32_t length = BigEndian(&file[at]);
    // The loop condition keeps the subtraction from wrapping. The limit is PNG's own, and it also
    // keeps length + 4 below from overflowing.
    if (length > LARGEST_CHUNK || file.size() - at - CHUNK_FRAME_BYTES < length) return std::nullopt;
    const unsigned char* type = &file[at + 4];
    if (!IsImageData(type)) {
      // Leaves at on the first chunk after the run of IDATs, which becomes data.end.
      if (inImageData) break;
    } else {
      if (!inImageData) data.start = at;
      inImageData = true;
      // A chunk's CRC covers its four type bytes as well as its data, but not its length.
      if (libdeflate_crc32(0, type, length + 4) != BigEndian(type + 4 + length)) return std::nullopt;
    }
    at += CHUNK_FRAME_BYTES + length;
  }
  if (!inImageData) return std::nullopt;
  data.end = at;
  return data;
}

std::optional<InflatedRows> InflatePngRows(std::span<unsigned char> file, const PngImageData& data,
                                           const PngRowShape& shape) {
  // The chunks' data are moved together where the first chunk's starts, making the stream
  // whole: the chunks' frames between them were read and are not needed again.
  unsigned char* stream = &file[data.start + 8];
  std::size_t streamBytes = 0;
  // Writing never catches up with reading, because each chunk's frame is 12 bytes and the stream
  // starts only 8 in. After a first chunk of 100 bytes the stream ends at start + 108, while the
  // next length is at start + 112, still intact. Source and target can overlap, hence memmove.
  for (std::size_t at = data.start; at < data.end;) {
    const std::uint32_t length = BigEndian(&file[at]);
    std::memmove(stream + streamBytes, &file[at + 8], length);
    streamBytes += length;
    at += CHUNK_FRAME_BYTES + length;
  }
  const std::unique_ptr<libdeflate_decompressor, DecompressorFreer> decompressor(libdeflate_alloc_decompressor());
  if (!decompressor) throw std::bad_alloc();
  InflatedRows rows{std::make_unique_for_overwrite<unsigned char[]>(shape.inflatedBytes()),  // NOLINT
                    shape.inflatedBytes()};
  simhost::AdviseHugePages(rows.bytes.get(), rows.size);
  std::size_t read = 0, written = 0;
  // Given somewhere to store the written size, libdeflate reports success even for too little
  // output, so both counts are compared.
  if (libdeflate_zlib_decompress_ex(decompressor.get(), stream, streamBytes, rows.bytes.get(), rows.size, &read,
                                    &written) != LIBDEFLATE_SUCCESS ||
      read != streamBytes || written != rows.size)
    return std::nullopt;
  const std::size_t stride = shape.rowBytes() + 1;
  // Checked for the whole image now, while the file can still be refused; unfiltering has no way
  // to fail on a bad value.
  for (std::size_t at = 0; at < rows.size; at += stride)
    if (rows.bytes[at] > LAST_FILTER) return std::nullopt;
  return rows;
}

void UnfilterPngRows(const InflatedRows& inflated, const PngRowShape& shape, int rowsPerBlock,
                     const PngRowBlock& block) {
  const std::size_t bytes = shape.rowBytes(), stride = bytes + 1;
  const RowUnfilter unfilter = UnfilterFor(shape.channels * shape.bitDepth / 8);
  const auto blockBytes = bytes * static_cast<std::size_t>(std::min(rowsPerBlock, shape.height));
  // Two blocks, so that one is handed on while the next is unfiltered; the row above a block's
  // first as the file holds it, zero above the image's.
  std::array<std::vector<unsigned char>, 2> blocks{std::vector<unsigned char>(blockBytes),
                                                   std::vector<unsigned char>(blockBytes)};
  std::vector<unsigned char> above(bytes, 0);
  // Declared after the blocks and so destroyed before them; a future from std::async waits for its
  // thread when destroyed.
  std::future<void> handing;
  // With 150 rows in blocks of 64, first is 0, 64 and 128, the last count is 22, and the buffers
  // used are 0, 1 and 0.
  for (int first = 0, index = 0; first < shape.height; first += rowsPerBlock, index ^= 1) {
    const int count = std::min(rowsPerBlock, shape.height - first);
    std::vector<unsigned char>& rows = blocks.at(index);
    for (int i = 0; i < count; ++i) {
      const unsigned char* in = &inflated.bytes[stride * static_cast<std::size_t>(first + i)];
      unfilter(in[0], in + 1, i == 0 ? above.data() : &rows[bytes * (i - 1)], &rows[bytes * i], bytes);
    }
    // Saved before the byte swap below, as the next block's filters work on bytes in the file's
    // order.
    std::memcpy(above.data(), &rows[bytes * (count - 1)], bytes);
    // PNG holds 16-bit samples most significant byte first.
    if (shape.bitDepth == 16) SwapBytePairs(rows.data(), bytes * count);
    // Waiting here keeps the blocks in order and frees the other buffer, which the next turn
    // overwrites. It also rethrows whatever block threw.
    if (handing.valid()) handing.get();
    handing = std::async(std::launch::async, [&block, &rows, first, count] {
      block(reinterpret_cast<const std::byte*>(rows.data()), first, count);
    });
  }
  // The last block may still be in use by its thread, and its exception would otherwise be lost.
  if (handing.valid()) handing.get();
}

}  // namespace pelund::render
