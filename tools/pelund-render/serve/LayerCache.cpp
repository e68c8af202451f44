#include "LayerCache.h"

#include "ImageIo.h"

namespace pelund::render::serve {

std::shared_ptr<simhost::Image> LayerCache::get(const std::filesystem::path& file, std::string_view option,
                                                const std::string& layer) {
  std::error_code error;
  const auto time = std::filesystem::last_write_time(file, error);
  const auto size = std::filesystem::file_size(file, error);
  const std::lock_guard lock(mutex_);
  for (auto entry = entries_.begin(); entry != entries_.end(); ++entry)
    if (entry->file == file && entry->layer == layer) {
      if (!error && entry->time == time && entry->size == size) {
        entries_.splice(entries_.begin(), entries_, entry);
        return entries_.front().image;
      }
      entries_.erase(entry);
      break;
    }
  auto image = std::make_shared<simhost::Image>(ReadImage(file, option, layer));
  entries_.push_front({file, layer, time, size, image});
  if (entries_.size() > files_) entries_.pop_back();
  return image;
}

}  // namespace pelund::render::serve
