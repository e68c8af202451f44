// Decoded image files kept between requests, so that a change of mode or opacity does not
// decode the layers again. A file changed on disk (time or size) is decoded afresh.
#pragma once

#include <filesystem>
#include <list>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "Image.h"

namespace pelund::render::serve {

class LayerCache {
 public:
  explicit LayerCache(std::size_t files) : files_(files) {}

  // As ReadImage gives it; the caller shares it with the cache and must not change it.
  std::shared_ptr<simhost::Image> get(const std::filesystem::path& file, std::string_view option,
                                      const std::string& layer = {});

 private:
  struct Entry {
    std::filesystem::path file;
    std::string layer;  // of an OpenEXR file
    std::filesystem::file_time_type time;
    std::uintmax_t size;
    std::shared_ptr<simhost::Image> image;
  };
  std::mutex mutex_;
  std::list<Entry> entries_;  // the most recently used first
  std::size_t files_;
};

}  // namespace pelund::render::serve
