#include "AtomicWrite.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <limits>
#include <mutex>
#include <set>
#include <string>

#include "Bytes.h"

namespace pelund {
namespace {

namespace fs = std::filesystem;

constexpr std::uint64_t NO_LIMIT = std::numeric_limits<std::uint64_t>::max();
std::atomic<std::uint64_t> simulatedDiskBytes{NO_LIMIT};

// Putting files in place, the named temporaries and the files placed, under one lock, so that
// a signal's report sees each file either in place or gone.
struct Placing {
  std::mutex mutex;
  std::set<fs::path> namedTemporaries;
  std::vector<fs::path> placed;
};
Placing& PlacingState() {
  static Placing state;
  return state;
}

fs::path FolderOf(const fs::path& target) { return target.has_parent_path() ? target.parent_path() : "."; }

std::string Reason(int error) { return std::strerror(error); }

// Read, not set and restored: files are made on several threads, and an unnamed one made while
// the mask is cleared would be writable by all.
mode_t ProcessUmask() {
  static const mode_t mask = [] {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);)
      if (line.starts_with("Umask:")) return static_cast<mode_t>(std::stoul(line.substr(6), nullptr, 8));
    const mode_t current = umask(0);
    umask(current);
    return current;
  }();
  return mask;
}

// mkstemps makes the file private; an output should get the permissions any new file gets.
void UsualPermissions(int fd) { fchmod(fd, 0666 & ~ProcessUmask()); }

// A name of pattern's form that nothing holds yet, made and left as an empty file.
int CreateNamed(std::string& name, const fs::path& target) {
  const auto extensionSize = static_cast<int>(target.extension().string().size());
  const int fd = mkstemps(name.data(), extensionSize);
  if (fd >= 0) UsualPermissions(fd);
  return fd;
}

int OpenUnnamed(const fs::path& folder) {
#ifdef O_TMPFILE
  return open(folder.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0666);
#else
  (void)folder;
  errno = EOPNOTSUPP;
  return -1;
#endif
}

// Gives the unnamed file at fd the name; fails with EEXIST when the name is taken.
bool LinkUnnamed(int fd, const fs::path& name) {
  if (linkat(fd, "", AT_FDCWD, name.c_str(), AT_EMPTY_PATH) == 0) return true;
  if (errno == EEXIST) return false;
  const std::string self = "/proc/self/fd/" + std::to_string(fd);
  return linkat(AT_FDCWD, self.c_str(), AT_FDCWD, name.c_str(), AT_SYMLINK_FOLLOW) == 0;
}

}  // namespace

std::string TemporaryNamePattern(const fs::path& target) {
  return "." + target.stem().string() + ".tmp-XXXXXX" + target.extension().string();
}

AtomicFile::AtomicFile(fs::path target, std::string shown)
    : target_(std::move(target)), shown_(shown.empty() ? target_.string() : std::move(shown)) {
  fd_ = OpenUnnamed(FolderOf(target_));
  if (fd_ < 0 && (errno == EOPNOTSUPP || errno == EISDIR || errno == EINVAL)) {
    std::string name = (FolderOf(target_) / TemporaryNamePattern(target_)).string();
    const std::lock_guard lock(PlacingState().mutex);
    fd_ = CreateNamed(name, target_);
    if (fd_ >= 0) {
      named_ = name;
      PlacingState().namedTemporaries.insert(named_);
    }
  }
  if (fd_ < 0) throw FormatError(shown_ + ": cannot create a file in its folder: " + Reason(errno));
}

AtomicFile::~AtomicFile() {
  if (fd_ >= 0) close(fd_);
  removeTemporary();
}

void AtomicFile::removeTemporary() {
  if (named_.empty()) return;
  const std::lock_guard lock(PlacingState().mutex);
  unlink(named_.c_str());
  PlacingState().namedTemporaries.erase(named_);
  named_.clear();
}

void AtomicFile::fail(int error) {
  if (error_ == 0) error_ = error;
}

bool AtomicFile::writeAt(std::uint64_t offset, std::span<const std::byte> bytes) {
  if (error_ != 0) return false;
  const std::uint64_t limit = simulatedDiskBytes.load();
  while (!bytes.empty()) {
    std::size_t count = bytes.size();
    if (limit != NO_LIMIT && offset + count > limit) count = offset < limit ? limit - offset : 0;
    const ssize_t written = count == 0 ? -1 : pwrite(fd_, bytes.data(), count, static_cast<off_t>(offset));
    if (count == 0) errno = ENOSPC;
    if (written < 0 && errno == EINTR) continue;
    if (written <= 0) {
      fail(written == 0 ? EIO : errno);
      return false;
    }
    offset += static_cast<std::uint64_t>(written);
    size_ = std::max(size_, offset);
    bytes = bytes.subspan(static_cast<std::size_t>(written));
  }
  return true;
}

bool AtomicFile::write(std::span<const std::byte> bytes) {
  if (!writeAt(position_, bytes)) return false;
  position_ += bytes.size();
  return true;
}

std::size_t AtomicFile::readAt(std::uint64_t offset, std::span<std::byte> bytes) {
  std::size_t done = 0;
  while (done < bytes.size()) {
    const ssize_t got = pread(fd_, bytes.data() + done, bytes.size() - done, static_cast<off_t>(offset + done));
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) break;
    done += static_cast<std::size_t>(got);
  }
  return done;
}

bool AtomicFile::seek(std::uint64_t offset) {
  if (error_ != 0) return false;
  position_ = offset;
  return true;
}

std::optional<std::string> AtomicFile::failure() const {
  if (error_ == 0) return std::nullopt;
  return Reason(error_);
}

void AtomicFile::commit() {
  // A short write that went unnoticed shows in the size; a close reports what the system kept
  // back (network file systems write on close), so a copy of the descriptor is closed first.
  struct stat status {};
  if (error_ == 0 && (fstat(fd_, &status) != 0 || static_cast<std::uint64_t>(status.st_size) != size_))
    fail(errno != 0 ? errno : EIO);
  if (error_ == 0 && close(dup(fd_)) != 0) fail(errno);
  if (error_ != 0) throw FormatError(shown_ + ": cannot be written: " + Reason(error_));
  const std::lock_guard lock(PlacingState().mutex);
  const int placedError = named_.empty() ? placeUnnamed() : placeNamed();
  if (placedError != 0) throw FormatError(shown_ + ": cannot be put in place: " + Reason(placedError));
  PlacingState().placed.push_back(target_);
}

// With the lock held; 0 or the system's error.
int AtomicFile::placeNamed() {
  close(fd_);
  fd_ = -1;
  if (rename(named_.c_str(), target_.c_str()) != 0) return errno;
  PlacingState().namedTemporaries.erase(named_);
  named_.clear();
  return 0;
}

// With the lock held. A new target gets the file's name at once; one that exists is replaced
// by a rename from a hidden name, the only moment the file has one.
int AtomicFile::placeUnnamed() {
  int result = 0;
  if (!LinkUnnamed(fd_, target_)) {
    if (errno != EEXIST) {
      result = errno;
    } else {
      std::string name = (FolderOf(target_) / TemporaryNamePattern(target_)).string();
      const int placeholder = CreateNamed(name, target_);
      if (placeholder < 0) {
        result = errno;
      } else {
        close(placeholder);
        // The placeholder only reserved the name; a rename over it is not possible, a link is
        // once it is gone.
        unlink(name.c_str());
        if (!LinkUnnamed(fd_, name)) {
          result = errno;
        } else if (rename(name.c_str(), target_.c_str()) != 0) {
          result = errno;
          unlink(name.c_str());
        }
      }
    }
  }
  close(fd_);
  fd_ = -1;
  return result;
}

std::vector<fs::path> AbandonWritesForGood() {
  Placing& state = PlacingState();
  state.mutex.lock();  // held until the process ends
  for (const fs::path& name : state.namedTemporaries) unlink(name.c_str());
  state.namedTemporaries.clear();
  return state.placed;
}

std::vector<fs::path> PlacedFiles() {
  const std::lock_guard lock(PlacingState().mutex);
  return PlacingState().placed;
}

void SimulateFullDiskAfter(std::optional<std::uint64_t> bytes) { simulatedDiskBytes = bytes.value_or(NO_LIMIT); }

}  // namespace pelund
