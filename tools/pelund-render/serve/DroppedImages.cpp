#include "DroppedImages.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "AccessRules.h"
#include "Errors.h"
#include "ImageIo.h"

namespace pelund::render::serve {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t LONGEST_NAME = 200;

BadInput Refused(const std::string& name, const std::string& why) {
  return BadInput("dropped file '" + name + "': " + why);
}

void WriteNew(const fs::path& file, const std::string& bytes) {
  const int fd = ::open(file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
  if (fd < 0) throw RenderFailure("cannot create '" + file.string() + "': " + std::strerror(errno));
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t wrote = ::write(fd, bytes.data() + done, bytes.size() - done);
    if (wrote < 0 && errno == EINTR) continue;
    if (wrote <= 0) {
      const int error = errno;
      ::close(fd);
      fs::remove(file);
      throw RenderFailure("cannot write '" + file.string() + "': " + std::strerror(error));
    }
    done += static_cast<std::size_t>(wrote);
  }
  if (::close(fd) != 0) {
    fs::remove(file);
    throw RenderFailure("cannot write '" + file.string() + "': " + std::strerror(errno));
  }
}

}  // namespace

std::string KeepDroppedImage(const ServedFolder& folder, const std::string& name, const std::string& bytes) {
  if (name.empty() || name.size() > LONGEST_NAME) throw Refused(name, "a name of 1 to 200 characters is needed");
  if (name.find_first_of("/\\") != std::string::npos || name.front() == '.')
    throw Refused(name, "a plain file name is needed, without folders, not hidden");
  std::string relative = std::string(DROPPED_FOLDER) + "/" + name;
  const fs::path target = folder.pathOf(relative, "dropped file");  // refuses non-image and control characters
  const fs::path dropped = target.parent_path();
  std::error_code error;
  if (fs::is_symlink(dropped, error)) throw Refused(name, "the dropped folder is a link");
  fs::create_directory(dropped, error);
  if (error || !fs::is_directory(dropped, error)) throw RenderFailure("cannot make '" + dropped.string() + "'");
  if (fs::exists(fs::symlink_status(target, error))) throw Refused(name, "a file of that name was dropped already");
  const fs::path temporary = dropped / (".dropping-" + MakeToken() + "-" + name);
  WriteNew(temporary, bytes);
  try {
    CheckImageBounds(CheckReadableImage(temporary, "dropped file"), name, "dropped file");
  } catch (const BadInput& refusal) {
    fs::remove(temporary, error);
    throw Refused(name, "not an image the tool reads (" + std::string(refusal.what()) + ")");
  }
  // A link fails where the name is taken, so a file dropped meanwhile is never replaced.
  const int linked = ::link(temporary.c_str(), target.c_str());
  const int linkError = errno;
  fs::remove(temporary, error);
  if (linked != 0 && linkError == EEXIST) throw Refused(name, "a file of that name was dropped already");
  if (linked != 0) throw RenderFailure("cannot keep '" + target.string() + "': " + std::strerror(linkError));
  return relative;
}

}  // namespace pelund::render::serve
