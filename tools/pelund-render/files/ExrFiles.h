// OpenEXR files, read and written by OpenEXR itself with every core. Channels are taken by
// name, from the part holding the layer asked for (ExrChannelChoice); tiled and multi-level
// parts read as scanlines do. The tool writes one part of scanlines holding R, G, B and A.
#pragma once

#include <filesystem>
#include <optional>
#include <string_view>

#include "AtomicWrite.h"
#include "Image.h"
#include "ImageHeader.h"

namespace pelund::render {

// At most this many threads in OpenEXR's pool (--threads), which is otherwise given every
// usable core. Takes effect only when called before the first OpenEXR file is read or written.
void LimitExrThreads(int most);

// Whether the file starts as an OpenEXR file does, whatever its name.
bool IsExrFile(const std::filesystem::path& file);

// The header of an OpenEXR file, read without its chunk table or pixels, so that what the
// decoder would allocate is known before it does. layer as ChooseExrChannels takes it.
// Throws BadInput naming option and file when the header is damaged, the image deep, or its
// channels hold no colour.
ImageHeader ReadExrHeader(const std::filesystem::path& file, std::string_view option, std::string_view layer);

// The file read as ReadImage reads it. Throws BadInput as ReadExrHeader does, and when its
// pixels are damaged.
simhost::Image ReadExr(const std::filesystem::path& file, std::string_view option, std::string_view layer);

// Whether an output of this name is an OpenEXR file, by its extension.
bool NamesExr(const std::filesystem::path& file);

// What WriteExr holds beside the image while it writes one of this size, at most.
double ExrWriterBytes(long long width, long long height, ExrChannels channels);

// RGBA of the channel type given, PIZ-compressed, the image's origin as the data window and
// the display window given (else 0,0 and the image's size), into sink for the file. Throws
// WriteFailure when OpenEXR cannot write it.
void WriteExr(const std::filesystem::path& file, pelund::ByteSink& sink, const simhost::Image& image,
              const ExrOutput& exr);

}  // namespace pelund::render
