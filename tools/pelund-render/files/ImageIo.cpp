#include "ImageIo.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>

#include "AtomicWrite.h"
#include "Bytes.h"
#include "Errors.h"
#include "ExrFiles.h"
#include "ImageLibrary.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;

void CheckReadable(const fs::path& file, std::string_view option) {
  std::error_code error;
  if (!fs::exists(file, error)) throw BadInput(Quoted(option, file) + ": no such file");
  if (fs::is_directory(file, error)) throw BadInput(Quoted(option, file) + ": is a folder, not an image");
  if (!std::ifstream(file).good()) throw BadInput(Quoted(option, file) + ": cannot be read (permission?)");
}

// An output that cannot be made or put in place is a failed render, as a failed encode is.
void WriteReplacing(const fs::path& file, const std::function<void(const fs::path& temporary)>& write) {
  try {
    pelund::WriteAtomically(file, write);
  } catch (const pelund::FormatError& error) {
    throw RenderFailure(error.what());
  }
}

// Layers are OpenEXR's; a file of another format is refused before the image library reads it.
void CheckNoLayer(const fs::path& file, std::string_view option, std::string_view layer) {
  if (!layer.empty())
    throw BadInput(Quoted(option, file) + ": " + std::string(option) + "-layer '" + std::string(layer) +
                   "' asks for a layer, which only OpenEXR files hold");
}

}  // namespace

simhost::Image ReadImage(const fs::path& file, std::string_view option, std::string_view layer) {
  CheckReadable(file, option);
  if (IsExrFile(file)) return ReadExr(file, option, layer);
  CheckNoLayer(file, option, layer);
  return OpenImageIo().read(file, option);
}

ImageHeader CheckReadableImage(const fs::path& file, std::string_view option, std::string_view layer) {
  CheckReadable(file, option);
  if (IsExrFile(file)) return ReadExrHeader(file, option, layer);
  CheckNoLayer(file, option, layer);
  return OpenImageIo().header(file, option);
}

void CheckWritableImage(const fs::path& file, std::string_view option) {
  if (!NamesExr(file)) OpenImageIo().checkFormat(file, option);
  std::error_code error;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (!fs::is_directory(folder, error))
    throw BadInput(Quoted(option, file) + ": folder '" + folder.string() + "' does not exist");
  if (fs::is_directory(file, error)) throw BadInput(Quoted(option, file) + ": is a folder");
}

ExrChannels ExrChannelsFor(const ImageHeader& input, const ImageHeader& original) {
  constexpr int FLOAT_BYTES = 4;
  return std::max(input.bytesPerChannel, original.bytesPerChannel) >= FLOAT_BYTES ? ExrChannels::FLOAT
                                                                                  : ExrChannels::HALF;
}

ExrChannels ExrChannelsFor(simhost::Depth depth) {
  return depth == simhost::Depth::F32 ? ExrChannels::FLOAT : ExrChannels::HALF;
}

std::vector<ImageFormat> ImageFormats() { return OpenImageIo().formats(); }

void WriteImage(const fs::path& file, const simhost::Image& image, ExrChannels exr) {
  WriteReplacing(file, [&](const fs::path& temporary) {
    try {
      if (NamesExr(file)) {
        WriteExr(temporary, image, exr);
      } else {
        OpenImageIo().write(temporary, image, exr);
      }
    } catch (const WriteFailure& why) {
      throw RenderFailure(file.string() + ": cannot be written (" + why.what() + ")");
    }
  });
}

}  // namespace pelund::render
