#include "HandleStore.h"

#include <algorithm>
#include <cstring>

#include "Host.h"

namespace simhost {

PF_Handle HandleStore::create(A_u_long size) {
  auto record = std::make_unique<Record>();
  record->bytes = std::make_unique<unsigned char[]>(size == 0 ? 1 : size);
  std::memset(record->bytes.get(), POISON, size == 0 ? 1 : size);
  record->memory = record->bytes.get();
  record->size = size;
  record->serial = nextSerial_++;
  const PF_Handle handle = &record->memory;
  live_.emplace(handle, std::move(record));
  return handle;
}

HandleStore::Record* HandleStore::find(PF_Handle handle) const {
  for (const Records* records : {&live_, &disposed_}) {
    if (const auto it = records->find(handle); it != records->end()) return it->second.get();
  }
  return nullptr;
}

std::string HandleStore::describe(const Record& record) {
  return "handle #" + std::to_string(record.serial) + " (" + std::to_string(record.size) + " bytes)";
}

std::string HandleStore::lock(PF_Handle handle, void** memory) {
  *memory = nullptr;
  if (handle == nullptr) return "lock of a null handle";
  Record* record = find(handle);
  if (record == nullptr) return "lock of an unknown handle";
  if (record->memory == nullptr) return "lock of disposed " + describe(*record);
  ++record->lockDepth;
  *memory = record->memory;
  return {};
}

std::string HandleStore::unlock(PF_Handle handle) {
  Record* record = find(handle);
  if (record == nullptr) return "unlock of an unknown handle";
  if (record->memory == nullptr) return "unlock of disposed " + describe(*record);
  if (record->lockDepth == 0) return "unlock of unlocked " + describe(*record);
  --record->lockDepth;
  return {};
}

std::string HandleStore::dispose(PF_Handle handle) {
  Record* record = find(handle);
  if (record == nullptr) return "dispose of an unknown handle";
  if (record->memory == nullptr) return "second dispose of " + describe(*record);
  if (record->lockDepth > 0) return "dispose of locked " + describe(*record);
  record->bytes.reset();
  record->memory = nullptr;
  disposed_.insert(live_.extract(handle));
  disposedOrder_.push_back(handle);
  if (disposedOrder_.size() > RECENTLY_DISPOSED) {
    disposed_.erase(disposedOrder_.front());
    disposedOrder_.pop_front();
  }
  return {};
}

std::string HandleStore::size(PF_Handle handle, A_u_long* size) const {
  *size = 0;
  const Record* record = find(handle);
  if (record == nullptr || record->memory == nullptr) return "size of an unknown or disposed handle";
  *size = record->size;
  return {};
}

std::optional<HandleInfo> HandleStore::info(PF_Handle handle) const {
  const Record* record = find(handle);
  if (record == nullptr) return std::nullopt;
  HandleInfo info;
  info.size = record->size;
  info.lockDepth = record->lockDepth;
  info.live = record->memory != nullptr;
  if (info.live) info.bytes.assign(record->bytes.get(), record->bytes.get() + record->size);
  return info;
}

std::vector<std::string> HandleStore::leaks() const {
  std::vector<std::pair<std::uint64_t, std::string>> live;
  live.reserve(live_.size());
  for (const auto& [handle, record] : live_) {
    live.emplace_back(record->serial, describe(*record) + ", lock depth " + std::to_string(record->lockDepth));
  }
  std::sort(live.begin(), live.end());
  std::vector<std::string> texts;
  texts.reserve(live.size());
  for (auto& entry : live) texts.push_back("leaked " + entry.second);
  return texts;
}

}  // namespace simhost
