// A PNG image's zlib stream, made in bands of rows on every core as parallel gzip tools make
// theirs: each band is filtered and deflated on its own and ends on a byte boundary with a
// sync flush, the last with the final block, and the bands' Adler-32 sums are combined. The
// decoder sees one ordinary stream; each band's window starts empty, which costs a few bytes.
// Or, for frames encoded side by side, where the other frames keep the cores busy, one whole
// stream from libdeflate, which takes about half the CPU time and makes a smaller file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>
#include <vector>

#include "Options.h"

namespace pelund::render {

struct PngRows {
  int height = 0;
  std::size_t rowBytes = 0;  // without the filter byte
  int pixelBytes = 0;        // the filters' distance to the left neighbour
  // Writes row y's bytes; called from several threads at once, each row perhaps twice (as a
  // row and as the one above the next band's first).
  std::function<void(int y, std::byte* row, float* scratch)> fill;
  std::size_t scratchFloats = 0;
};

// BANDS is the quickest for a frame alone; ONE_STREAM (rows still filtered on every core,
// deflated on the calling thread) the least CPU time when other frames keep the cores busy.
// Level 0 (stored) is made in bands either way.
enum class PngDeflation { BANDS, ONE_STREAM };

// The stream in pieces, in order: the first starts with the zlib header, the last ends with
// the Adler-32 sum; each piece suits one IDAT chunk.
struct PngStream {
  std::vector<std::span<const unsigned char>> pieces;
  // The pieces' bytes: one buffer per band, or the one stream's.
  std::vector<std::vector<unsigned char>> bands;
  std::unique_ptr<unsigned char[]> whole;  // NOLINT(cppcoreguidelines-avoid-c-arrays): uninitialised on purpose
};

PngStream DeflatePngRows(const PngRows& rows, const PngCompression& compression,
                         PngDeflation deflation = PngDeflation::BANDS);

}  // namespace pelund::render
