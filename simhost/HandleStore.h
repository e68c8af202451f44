// The host's handle memory with full accounting. A handle is the address of its record's
// first member, the memory pointer, so the plug-in may read it by one dereference. Only live
// handles and the most recently disposed ones are kept, so its size does not grow with use.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "HostInterface.h"

namespace simhost {

struct HandleInfo;

class HandleStore {
 public:
  static constexpr unsigned char POISON = 0xCD;  // fresh memory, so unwritten bytes show
  // Disposed handles remembered, so that their use is named as such; older ones are unknown.
  static constexpr std::size_t RECENTLY_DISPOSED = 1024;

  PF_Handle create(A_u_long size);
  // Each returns an error text for a malformed call, empty when the call was good.
  std::string lock(PF_Handle handle, void** memory);
  std::string unlock(PF_Handle handle);
  std::string dispose(PF_Handle handle);
  std::string size(PF_Handle handle, A_u_long* size) const;

  std::optional<HandleInfo> info(PF_Handle handle) const;
  std::size_t liveCount() const { return live_.size(); }
  std::vector<std::string> leaks() const;

 private:
  struct Record {
    void* memory = nullptr;  // must stay first: the handle points here
    std::unique_ptr<unsigned char[]> bytes;
    A_u_long size = 0;
    int lockDepth = 0;
    std::uint64_t serial = 0;
  };
  using Records = std::unordered_map<PF_Handle, std::unique_ptr<Record>>;
  // A live record, else a recently disposed one (memory null), else null.
  Record* find(PF_Handle handle) const;
  static std::string describe(const Record& record);

  Records live_;
  // Disposed records keep their address until they leave the window, so that no new handle
  // takes the address of one whose use is still recognised.
  Records disposed_;
  std::deque<PF_Handle> disposedOrder_;
  std::uint64_t nextSerial_ = 1;
};

}  // namespace simhost
