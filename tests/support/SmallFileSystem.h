// A small tmpfs mounted on a fresh folder, to fill up: the full disk a user meets. Mounting
// needs privileges a test may lack; mounted() says whether it worked, and why not.
#pragma once

#include <fcntl.h>
#include <sys/mount.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

namespace pelund::test {

class SmallFileSystem {
 public:
  explicit SmallFileSystem(std::size_t bytes) {
    std::string name = (std::filesystem::temp_directory_path() / "pelund-small-fs-XXXXXX").string();
    if (mkdtemp(name.data()) == nullptr) {
      why_ = std::strerror(errno);
      return;
    }
    folder_ = name;
    const std::string options = "size=" + std::to_string(bytes) + ",mode=0777";
    if (mount("tmpfs", folder_.c_str(), "tmpfs", 0, options.c_str()) == 0) {
      mounted_ = true;
    } else {
      why_ = std::string("mounting a tmpfs: ") + std::strerror(errno);
    }
  }
  ~SmallFileSystem() {
    if (mounted_) umount2(folder_.c_str(), MNT_DETACH);
    std::error_code ignored;
    if (!folder_.empty()) std::filesystem::remove_all(folder_, ignored);
  }
  SmallFileSystem(const SmallFileSystem&) = delete;
  SmallFileSystem& operator=(const SmallFileSystem&) = delete;

  bool mounted() const { return mounted_; }
  const std::string& whyNot() const { return why_; }
  const std::filesystem::path& path() const { return folder_; }

  // Fills what room is left with a file of that name, so that the next write fails.
  void fill(const std::string& name = "filler") const {
    const int fd = open((folder_ / name).c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    const std::string block(4096, 'x');
    for (std::size_t size = block.size(); fd >= 0 && size > 0; size /= 2)
      while (write(fd, block.data(), size) == static_cast<ssize_t>(size)) {
      }
    if (fd >= 0) close(fd);
  }

 private:
  std::filesystem::path folder_;
  bool mounted_ = false;
  std::string why_;
};

}  // namespace pelund::test
