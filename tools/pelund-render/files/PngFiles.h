// PNG files, read with libspng (the image data of most inflated by libdeflate) and written by
// the tool itself with every core, so that the image library is loaded only for other formats.
// Reading gives what the image library gave: palettes as RGB, grey of fewer than 8 bits scaled
// to 8, a tRNS chunk as an alpha channel.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "AtomicWrite.h"
#include "Image.h"
#include "ImageHeader.h"
#include "Options.h"

namespace pelund::render {

// The header of a file that starts as PNG does; none for any other file. Throws BadInput
// naming option and file when the header is damaged.
std::optional<ImageHeader> PngHeader(const std::filesystem::path& file, std::string_view option);

// The file read as ReadImage reads, if it starts as PNG does; none otherwise. Throws BadInput
// naming option and file when it is damaged.
std::optional<simhost::Image> ReadPng(const std::filesystem::path& file, std::string_view option);

// As ReadPng, with libspng inflating every file: what ReadPng is held to.
std::optional<simhost::Image> ReadPngThroughLibspng(const std::filesystem::path& file, std::string_view option);

// Whether an output of this name is a PNG file, by its extension.
bool NamesPng(const std::filesystem::path& file);

// RGBA, 8 bits for an 8-bit image and 16 for deeper ones, straight alpha, into sink. Throws
// WriteFailure when the sink refuses a write.
void WritePng(pelund::ByteSink& sink, const simhost::Image& image, const PngCompression& compression);

}  // namespace pelund::render
