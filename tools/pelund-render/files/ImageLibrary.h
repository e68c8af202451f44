// The image formats beyond plain OpenEXR, and the contact sheets' text, come from OpenImageIO,
// in a module of their own that the tool loads the first time it needs one: OpenImageIO and
// the libraries it links take a fifth of a second to load, as long as a whole 4K OpenEXR frame
// takes the tool without them.
#pragma once

#include <filesystem>
#include <string_view>
#include <vector>

#include "AtomicWrite.h"
#include "Image.h"
#include "ImageHeader.h"

namespace pelund::render {

class ImageLibrary {
 public:
  ImageLibrary() = default;
  ImageLibrary(const ImageLibrary&) = delete;
  ImageLibrary& operator=(const ImageLibrary&) = delete;

  // As ReadImage and CheckReadableImage, for a file known to exist and be readable.
  virtual simhost::Image read(const std::filesystem::path& file, std::string_view option) = 0;
  virtual ImageHeader header(const std::filesystem::path& file, std::string_view option) = 0;
  // Throws BadInput when no image format goes by the file's extension, or the format writes no file.
  virtual void checkFormat(const std::filesystem::path& file, std::string_view option) = 0;
  // As WriteImage, into sink, in the format file's extension names; throws WriteFailure
  // when the encoder fails (the sink keeps its own failures).
  virtual void write(const std::filesystem::path& file, pelund::ByteSink& sink, const simhost::Image& image,
                     const ExrOutput& exr) = 0;
  // A width x height label of background with text centred in it, at fontSize or smaller
  // where it would not fit; straight alpha, row by row. Throws RenderFailure when the font
  // cannot be loaded.
  // Every file format the library reads or writes.
  virtual std::vector<ImageFormat> formats() = 0;
  virtual std::vector<simhost::Rgba> drawText(int width, int height, std::string_view text, int fontSize,
                                              simhost::Rgba ink, simhost::Rgba background) = 0;

 protected:
  ~ImageLibrary() = default;
};

// The module's library, loaded on the first call from any thread. The module is the one
// installed beside the tool (lib/ next to bin/) or else the one built with it. Throws
// RenderFailure naming the module when it will not load.
ImageLibrary& OpenImageIo();

}  // namespace pelund::render

// The module's one export.
extern "C" pelund::render::ImageLibrary* PelundImageLibrary();
