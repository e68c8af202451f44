// The host's handle memory with full accounting. A handle is the address of its record's
// first member, the memory pointer, so the plug-in may read it by one dereference.
#pragma once

#include <cstdint>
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
  static constexpr unsigned char kPoison = 0xCD;  // fresh memory, so unwritten bytes show

  PF_Handle create(A_u_long size);
  // Each returns an error text for a malformed call, empty when the call was good.
  std::string lock(PF_Handle handle, void** memory);
  std::string unlock(PF_Handle handle);
  std::string dispose(PF_Handle handle);
  std::string size(PF_Handle handle, A_u_long* size) const;

  std::optional<HandleInfo> info(PF_Handle handle) const;
  std::size_t liveCount() const { return liveCount_; }
  std::vector<std::string> leaks() const;

 private:
  struct Record {
    void* memory;  // must stay first: the handle points here
    std::unique_ptr<unsigned char[]> bytes;
    A_u_long size = 0;
    int lockDepth = 0;
    std::uint64_t serial = 0;
  };
  // Disposed records stay, empty, so a second dispose is recognised.
  const Record* find(PF_Handle handle) const;
  Record* find(PF_Handle handle);
  std::string describe(const Record& record) const;

  std::unordered_map<PF_Handle, std::unique_ptr<Record>> records_;
  std::uint64_t nextSerial_ = 1;
  std::size_t liveCount_ = 0;
};

}  // namespace simhost
