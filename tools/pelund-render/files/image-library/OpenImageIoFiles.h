// Image files through OpenImageIO, inside the image library module. Files hold straight alpha
// except OpenEXR, which by convention holds premultiplied colour: it is divided out on read and
// multiplied in on write.
#pragma once

#include <filesystem>
#include <string_view>

#include "AtomicWrite.h"
#include "Image.h"
#include "ImageHeader.h"

namespace pelund::render {

// OpenImageIO's settings, made once; safe to call from any thread, as often as wanted.
void ConfigureOpenImageIo();

// As ImageLibrary's read, header, checkFormat and write.
simhost::Image ReadWithOpenImageIo(const std::filesystem::path& file, std::string_view option);
ImageHeader HeaderWithOpenImageIo(const std::filesystem::path& file, std::string_view option);
void CheckOpenImageIoFormat(const std::filesystem::path& file, std::string_view option);
std::vector<ImageFormat> OpenImageIoFormats();
// Into sink, in the format file's extension names.
void WriteWithOpenImageIo(const std::filesystem::path& file, pelund::ByteSink& sink, const simhost::Image& image,
                          const ExrOutput& exr);

}  // namespace pelund::render
