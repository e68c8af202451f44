// Image files: PNG and plain OpenEXR by the tool with libspng and OpenEXR, the rest through
// the image library (OpenImageIO). Files hold straight alpha except OpenEXR, which by convention holds
// premultiplied colour: it is divided out on read and multiplied in on write.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "Image.h"
#include "ImageHeader.h"
#include "PngDeflate.h"

namespace pelund::render {

// Grey, grey-alpha and RGB files come back as RGBA with the missing channels filled in, at
// the host depth nearest the file's: 8-bit files at 8 bits, 16-bit at 16, the rest as float.
// The image's origin is the file's where the format holds one: OpenEXR's data window, TIFF's
// position; (0, 0) otherwise.
// OpenEXR channels are taken by name, those of layer when one is given (ExrChannelChoice);
// other formats hold no layers.
// Throws BadInput naming option and file when the file is missing, unreadable, damaged or no
// image, or holds no colour channel where the layer asked for is.
simhost::Image ReadImage(const std::filesystem::path& file, std::string_view option, std::string_view layer = {});

// The same checks as ReadImage without reading pixels, so that a whole sequence can be
// vetted before anything is written; gives the header.
ImageHeader CheckReadableImage(const std::filesystem::path& file, std::string_view option, std::string_view layer = {});

// Throws BadInput when no image format goes by the file's extension, or its folder is missing.
void CheckWritableImage(const std::filesystem::path& file, std::string_view option);

// A render's sources decide: float when either file holds 32-bit channels, half otherwise
// (half floats, 8 or 16-bit integers).
ExrChannels ExrChannelsFor(const ImageHeader& input, const ImageHeader& original);
// An image made in memory rather than read: float at 32 bits, half below.
ExrChannels ExrChannelsFor(simhost::Depth depth);

// The formats an output's ending may name and an input may be in; plain OpenEXR among them,
// which the tool reads and writes itself.
std::vector<ImageFormat> ImageFormats();

// Writes at the image's depth, or the nearest one the format holds: PNG 8 or 16 bits
// deflated as png and pngDeflation say (one stream for frames written side by side), TIFF 8,
// 16 or 32-bit float, OpenEXR in the channel type given, JPEG 8 bits without alpha (over
// black). OpenEXR and TIFF files hold the image's origin (TIFF a negative coordinate as 0).
// The file is replaced whole or not at all.
void WriteImage(const std::filesystem::path& file, const simhost::Image& image, const ExrOutput& exr,
                const PngCompression& png = {}, PngDeflation pngDeflation = PngDeflation::BANDS);

}  // namespace pelund::render
