#include "BuiltAex.h"

namespace pelund {

PeResource OnlyResource(const PeFile& file, const PeResourceKey& type, uint16_t id) {
  std::vector<PeResource> found;
  for (PeResource& resource : ReadResources(file)) {
    if (SameResourceType(resource.type, type) && resource.id == PeResourceKey{id}) found.push_back(std::move(resource));
  }
  EXPECT_EQ(found.size(), 1U) << "resources of id " << id << " and the wanted type in " << file.name();
  return found.empty() ? PeResource{} : found.front();
}

}  // namespace pelund
