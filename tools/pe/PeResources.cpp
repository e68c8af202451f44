#include "PeResources.h"

#include <array>
#include <cctype>
#include <set>

namespace pelund {
namespace {

constexpr std::array<const char*, pe::RESOURCE_LEVEL_COUNT> LEVEL_NAMES = {"type", "id", "language"};

void AppendUtf8(std::string& text, uint16_t unit) {
  if (unit < 0x80) {
    text += static_cast<char>(unit);
  } else if (unit < 0x800) {
    text += static_cast<char>(0xC0 | unit >> 6);
    text += static_cast<char>(0x80 | (unit & 0x3F));
  } else {
    text += static_cast<char>(0xE0 | unit >> 12);
    text += static_cast<char>(0x80 | (unit >> 6 & 0x3F));
    text += static_cast<char>(0x80 | (unit & 0x3F));
  }
}

class ResourceWalker {
 public:
  explicit ResourceWalker(const PeFile& file) : file_(file), root_(file.directory(pe::RESOURCE_DIRECTORY).rva) {}

  std::vector<PeResource> walk() {
    if (root_ != 0) directory(0, 0);
    return resources_;
  }

 private:
  // Keys of the directories above the one being read: type, then id.
  void directory(uint32_t offset, int level) {
    const std::string where =
        std::string(LEVEL_NAMES.at(level)) + " directory at resource offset " + std::to_string(offset);
    visit(offset, where);
    const uint32_t rva = root_ + offset;
    const uint32_t entries = uint32_t{file_.u16At(rva + 12, where)} + file_.u16At(rva + 14, where);
    file_.fileOffset(rva, pe::RESOURCE_DIRECTORY_HEADER_SIZE + pe::RESOURCE_DIRECTORY_ENTRY_SIZE * entries, where);
    for (uint32_t i = 0; i < entries; ++i) {
      const uint32_t entry = rva + pe::RESOURCE_DIRECTORY_HEADER_SIZE + pe::RESOURCE_DIRECTORY_ENTRY_SIZE * i;
      const uint32_t nameField = file_.u32At(entry, where);
      const uint32_t target = file_.u32At(entry + 4, where);
      const bool isDirectory = (target & pe::RESOURCE_ENTRY_IS_DIRECTORY) != 0;
      if (isDirectory != (level + 1 < int{pe::RESOURCE_LEVEL_COUNT})) {
        file_.fail(where + ": entry " + std::to_string(i) +
                   (isDirectory ? " nests deeper than type, id and language" : " is data above the language level"));
      }
      keys_.at(level) = key(nameField, where);
      if (isDirectory) {
        directory(target & ~pe::RESOURCE_ENTRY_IS_DIRECTORY, level + 1);
      } else {
        data(target, where);
      }
    }
  }

  // The directory is a tree: an entry reached twice would repeat, or multiply, all below it.
  void visit(uint32_t offset, const std::string& what) {
    if (!visited_.insert(offset).second) file_.fail(what + " is reached twice");
  }

  PeResourceKey key(uint32_t field, const std::string& where) const {
    if ((field & pe::RESOURCE_NAME_IS_STRING) == 0) return static_cast<uint16_t>(field);
    const uint32_t rva = root_ + (field & ~pe::RESOURCE_NAME_IS_STRING);
    const uint16_t length = file_.u16At(rva, "name in " + where);
    std::string name;
    for (uint16_t i = 0; i < length; ++i) AppendUtf8(name, file_.u16At(rva + 2 + 2 * i, "name in " + where));
    return name;
  }

  void data(uint32_t offset, const std::string& where) {
    const std::string what = "data entry at resource offset " + std::to_string(offset);
    visit(offset, what);
    const uint32_t entry = root_ + offset;
    file_.fileOffset(entry, pe::RESOURCE_DATA_ENTRY_SIZE, what);
    const auto* language = std::get_if<uint16_t>(&keys_[2]);
    if (language == nullptr) file_.fail(where + " names a language instead of numbering it");
    PeResource resource{keys_[0], keys_[1], *language, file_.u32At(entry, what), file_.u32At(entry + 8, what), {}};
    resource.data = file_.bytesAt(resource.dataRva, file_.u32At(entry + 4, what), "resource data of " + what);
    resources_.push_back(std::move(resource));
  }

  const PeFile& file_;
  const uint32_t root_;
  std::array<PeResourceKey, pe::RESOURCE_LEVEL_COUNT> keys_;
  std::vector<PeResource> resources_;
  std::set<uint32_t> visited_;
};

}  // namespace

std::vector<PeResource> ReadResources(const PeFile& file) { return ResourceWalker(file).walk(); }

bool SameResourceType(const PeResourceKey& type, const PeResourceKey& wanted) {
  const auto* name = std::get_if<std::string>(&type);
  const auto* wantedName = std::get_if<std::string>(&wanted);
  if (name == nullptr || wantedName == nullptr) return type == wanted;
  if (name->size() != wantedName->size()) return false;
  for (size_t i = 0; i < name->size(); ++i) {
    if (std::toupper(static_cast<unsigned char>((*name)[i])) !=
        std::toupper(static_cast<unsigned char>((*wantedName)[i]))) {
      return false;
    }
  }
  return true;
}

}  // namespace pelund
