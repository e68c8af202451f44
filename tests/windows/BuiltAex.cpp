#include "BuiltAex.h"

namespace pelund {

pe::Resource OnlyResource(const pe::PeFile& file, const pe::ResourceKey& type, uint16_t id) {
  std::vector<pe::Resource> found;
  for (pe::Resource& resource : pe::ReadResources(file)) {
    if (pe::SameType(resource.type, type) && resource.id == pe::ResourceKey{id}) found.push_back(std::move(resource));
  }
  EXPECT_EQ(found.size(), 1U) << "resources of id " << id << " and the wanted type in " << file.name();
  return found.empty() ? pe::Resource{} : found.front();
}

}  // namespace pelund
