// The one folder the page may read images from and write results into. Every name a request
// gives is relative to it and is refused unless it stays inside, links followed.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace pelund::render::serve {

// An image file, or a sequence of them as a frame-number pattern with the frames on disk.
struct ListedImage {
  std::string name;         // relative, '/'-separated: "shots/a.png", "shots/b.%04d.exr"
  std::vector<int> frames;  // empty for a single file
};

class ServedFolder {
 public:
  // Throws BadInput when root is not an existing folder.
  explicit ServedFolder(const std::filesystem::path& root);

  const std::filesystem::path& root() const { return root_; }

  // The full path of an image or frame pattern named relative to the root. Throws BadInput
  // for an empty, absolute or non-image name, a '..' part, a backslash or control character,
  // or a name whose existing parts lead out of the root through a link.
  std::filesystem::path pathOf(std::string_view name, std::string_view field) const;

  // Throws BadInput unless file (a path of this folder) exists and, links followed, lies inside.
  void checkInside(const std::filesystem::path& file, std::string_view field) const;

  // The images under the root, at most a few folders deep and a few thousand names, in name
  // order; files named as frames of one sequence are listed once, as its pattern.
  std::vector<ListedImage> list() const;

 private:
  bool inside(const std::filesystem::path& resolved) const;

  std::filesystem::path root_;  // canonical
};

// Whether the name ends in an extension of an image format the tool reads and writes.
bool HasImageExtension(std::string_view name);

}  // namespace pelund::render::serve
