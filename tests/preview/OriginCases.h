// Where a layer's origin comes from, one row per way: the file's own (an OpenEXR data window, a
// TIFF position, none in PNG), or an option over it in either form the tool reads. The file
// tests hold the rows without an option; the tool's tests hold every row.
#pragma once

#include <vector>

#include "NamedCases.h"

namespace preview_test {

enum class Layer { INPUT, ORIGINAL };

struct OriginCase {
  const char* name;
  const char* extension;  // of the layer's file
  int fileX, fileY;       // the origin written into it
  int heldX, heldY;       // what the file holds: TIFF positions are never negative, PNG has none
  const char* option;     // the layer's --input-origin or --original-origin, or none
  int usedX, usedY;       // where the render places the layer
  Layer layer;            // the other layer is a PNG at (0, 0)
  const char* output;     // the output's extension: OpenEXR and TIFF carry its origin
};

using pelund::test::PrintTo;

inline const std::vector<OriginCase> ORIGIN_CASES = {
    {"ExrPositive", ".exr", 37, 12, 37, 12, nullptr, 37, 12, Layer::INPUT, ".exr"},
    {"ExrNegative", ".exr", -20, -7, -20, -7, nullptr, -20, -7, Layer::ORIGINAL, ".exr"},
    {"ExrMixed", ".exr", -3, 250, -3, 250, nullptr, -3, 250, Layer::INPUT, ".exr"},
    {"TiffPositive", ".tif", 37, 12, 37, 12, nullptr, 37, 12, Layer::INPUT, ".tif"},
    {"TiffNegativeAtZero", ".tif", 8, -5, 8, 0, nullptr, 8, 0, Layer::ORIGINAL, ".tif"},
    {"PngHoldsNone", ".png", 37, 12, 0, 0, nullptr, 0, 0, Layer::INPUT, ".exr"},
    {"OptionOverExr", ".exr", 3, -2, 3, -2, "-1+2", -1, 2, Layer::INPUT, ".exr"},
    {"OptionZeroOverTiff", ".tif", 6, 1, 6, 1, "0,0", 0, 0, Layer::ORIGINAL, ".tif"},
    {"OptionCommaForm", ".png", 0, 0, 0, 0, "2,1", 2, 1, Layer::INPUT, ".exr"},
    {"OptionOiiotoolForm", ".png", 0, 0, 0, 0, "+7-3", 7, -3, Layer::ORIGINAL, ".exr"},
};

// The rows whose origin the file alone gives.
inline std::vector<OriginCase> FileOriginCases() {
  std::vector<OriginCase> rows;
  for (const OriginCase& c : ORIGIN_CASES)
    if (c.option == nullptr) rows.push_back(c);
  return rows;
}

}  // namespace preview_test
