#include "ImageIo.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <iostream>
#include <mutex>
#include <string>

#include "AtomicWrite.h"
#include "Bytes.h"
#include "Errors.h"
#include "ExrFiles.h"
#include "ImageLibrary.h"
#include "PngFiles.h"

namespace pelund::render {
namespace {

namespace fs = std::filesystem;

// A FIFO or a device would block the open or never end, so the name is looked at first; the
// open does not block, and what it opened is looked at again, in case the name changed hands.
void CheckReadable(const fs::path& file, std::string_view option) {
  struct stat status {};
  if (stat(file.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) throw BadInput(Quoted(option, file) + ": no such file");
    throw BadInput(Quoted(option, file) + ": cannot be read: " + std::strerror(errno));
  }
  if (S_ISDIR(status.st_mode)) throw BadInput(Quoted(option, file) + ": is a folder, not an image");
  const auto notRegular = [&] {
    return BadInput(Quoted(option, file) + ": not a regular file (a pipe, a device or a socket), so not an image");
  };
  if (!S_ISREG(status.st_mode)) throw notRegular();
  const int fd = open(file.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) throw BadInput(Quoted(option, file) + ": cannot be read: " + std::strerror(errno));
  const bool regular = fstat(fd, &status) == 0 && S_ISREG(status.st_mode);
  close(fd);
  if (!regular) throw notRegular();
}

bool NamesTiff(const fs::path& file) {
  std::string extension = file.extension().string();
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension == ".tif" || extension == ".tiff";
}

// TIFF's position is unsigned; the first output that loses a negative origin says so, once a run.
void SayWhenTiffLosesTheOrigin(const fs::path& file, const simhost::Image& image) {
  if (!NamesTiff(file) || (image.originX() >= 0 && image.originY() >= 0)) return;
  static std::once_flag said;
  std::call_once(said, [&] {
    std::cerr << "pelund-render: TIFF holds no negative position: the origin " << image.originX() << ","
              << image.originY() << " of " << QuotedName(file) << " is written as " << std::max(image.originX(), 0)
              << "," << std::max(image.originY(), 0) << "\n";
  });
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
  if (std::optional<simhost::Image> png = ReadPng(file, option)) return std::move(*png);
  return OpenImageIo().read(file, option);
}

ImageHeader CheckReadableImage(const fs::path& file, std::string_view option, std::string_view layer) {
  CheckReadable(file, option);
  if (IsExrFile(file)) return ReadExrHeader(file, option, layer);
  CheckNoLayer(file, option, layer);
  if (const std::optional<ImageHeader> png = PngHeader(file, option)) return *png;
  return OpenImageIo().header(file, option);
}

void CheckWritableImage(const fs::path& file, std::string_view option) {
  if (!NamesExr(file) && !NamesPng(file)) OpenImageIo().checkFormat(file, option);
  std::error_code error;
  const fs::path folder = file.has_parent_path() ? file.parent_path() : ".";
  if (!fs::is_directory(folder, error))
    throw BadInput(Quoted(option, file) + ": folder " + QuotedName(folder) + " does not exist");
  if (fs::is_directory(file, error)) throw BadInput(Quoted(option, file) + ": is a folder");
  // The file is written under a longer name first.
  const long longest = pathconf(folder.c_str(), _PC_NAME_MAX);
  const std::size_t temporary = pelund::TemporaryNamePattern(file).size();
  if (longest > 0 && temporary > static_cast<std::size_t>(longest))
    throw BadInput(Quoted(option, file) + ": name too long: " + std::to_string(file.filename().native().size()) +
                   " characters, and the tool needs " + std::to_string(temporary - file.filename().native().size()) +
                   " more of the folder's " + std::to_string(longest) + " for its temporary file");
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

void WriteImage(const fs::path& file, const simhost::Image& image, const ExrOutput& exr, const PngCompression& png,
                PngDeflation pngDeflation) {
  SayWhenTiffLosesTheOrigin(file, image);
  try {
    pelund::AtomicFile sink(file, QuotedName(file));
    try {
      if (NamesPng(file)) {
        WritePng(sink, image, png, pngDeflation);
      } else if (NamesExr(file)) {
        WriteExr(file, sink, image, exr);
      } else {
        OpenImageIo().write(file, sink, image, exr);
      }
    } catch (const WriteFailure& why) {
      // The system's reason, when there is one, is what the user can act on.
      if (!sink.failure()) throw RenderFailure(QuotedName(file) + ": cannot be written (" + why.what() + ")");
    }
    sink.commit();
  } catch (const pelund::FormatError& error) {
    throw RenderFailure(error.what());
  }
}

}  // namespace pelund::render
