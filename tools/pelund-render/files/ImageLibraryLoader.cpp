#include <dlfcn.h>

#include <string>

#include "Errors.h"
#include "ImageLibrary.h"
#include "InstalledFiles.h"

namespace pelund::render {
namespace {

using Entry = ImageLibrary* (*)();

// Stays loaded for the rest of the process: the images it made may still be in use.
ImageLibrary& Load() {
  const std::filesystem::path module = InstalledOrBuilt(PELUND_IMAGE_LIBRARY_FILE_NAME, PELUND_BUILT_IMAGE_LIBRARY);
  void* handle = dlopen(module.c_str(), RTLD_NOW | RTLD_LOCAL);
  if (handle == nullptr) throw RenderFailure("cannot load the image library '" + module.string() + "': " + dlerror());
  const auto entry = reinterpret_cast<Entry>(dlsym(handle, "PelundImageLibrary"));
  if (entry == nullptr) throw RenderFailure("'" + module.string() + "' is not the tool's image library");
  return *entry();
}

}  // namespace

ImageLibrary& OpenImageIo() {
  static ImageLibrary& library = Load();
  return library;
}

}  // namespace pelund::render
