// Plain OpenEXR files, read and written by OpenEXR itself with every core: one part of
// scanlines holding R, G, B and perhaps A, each channel half or float at full resolution. The
// tool writes such files, and reading them needs no image library. Other OpenEXR files go to
// the image library, which reads them as it reads every format.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "AtomicWrite.h"
#include "Image.h"
#include "ImageHeader.h"

namespace pelund::render {

// The header of a plain OpenEXR file; none for any other file, and for one whose header
// OpenEXR cannot read.
std::optional<ImageHeader> PlainExrHeader(const std::filesystem::path& file);

// The file read as ReadImage reads, if PlainExrHeader accepts it; none otherwise. Throws
// BadInput naming option and file when its pixels are damaged.
std::optional<simhost::Image> ReadPlainExr(const std::filesystem::path& file, std::string_view option);

// Whether an output of this name is an OpenEXR file, by its extension.
bool NamesExr(const std::filesystem::path& file);

// RGBA of the channel type given, PIZ-compressed, the image's origin as the data window, into
// sink for the file. Throws WriteFailure when OpenEXR cannot write it.
void WriteExr(const std::filesystem::path& file, pelund::ByteSink& sink, const simhost::Image& image,
              ExrChannels exr);

}  // namespace pelund::render
