// Writes that either replace the target whole or leave it as it was. Every file a tool writes
// goes through AtomicFile: the bytes go to a temporary in the target's folder, unnamed where the
// system allows it (so that even a killed process leaves nothing), else a hidden file beside
// the target, and become the target only once every write and the close have succeeded.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <optional>
#include <span>
#include <string>
#include <vector>

namespace pelund {

// Where an encoder puts a file's bytes. Calls never throw, since encoders in C libraries call
// them: a failure is kept, the call returns false, later calls do nothing, and whoever
// finishes the file reports the first failure.
class ByteSink {
 public:
  ByteSink() = default;
  ByteSink(const ByteSink&) = delete;
  ByteSink& operator=(const ByteSink&) = delete;

  // At the position, which moves past them.
  virtual bool write(std::span<const std::byte> bytes) = 0;
  virtual bool writeAt(std::uint64_t offset, std::span<const std::byte> bytes) = 0;
  // Bytes written before, for formats that read back what they wrote; how many were there.
  virtual std::size_t readAt(std::uint64_t offset, std::span<std::byte> bytes) = 0;
  virtual bool seek(std::uint64_t offset) = 0;
  virtual std::uint64_t position() const = 0;
  virtual std::uint64_t size() const = 0;

 protected:
  ~ByteSink() = default;
};

// Its bytes become the target on commit(); destroyed without it, it leaves the target as it was
// and no temporary behind. Throws FormatError naming the target (as `shown`, when given) and
// the system's reason.
class AtomicFile final : public ByteSink {
 public:
  explicit AtomicFile(std::filesystem::path target, std::string shown = "");
  ~AtomicFile();

  bool write(std::span<const std::byte> bytes) override;
  bool writeAt(std::uint64_t offset, std::span<const std::byte> bytes) override;
  std::size_t readAt(std::uint64_t offset, std::span<std::byte> bytes) override;
  bool seek(std::uint64_t offset) override;
  std::uint64_t position() const override { return position_; }
  std::uint64_t size() const override { return size_; }

  // The first failure of a write, or none.
  std::optional<std::string> failure() const;
  // Closes the file and puts it in place of the target; throws the first failure instead.
  void commit();

 private:
  void fail(int error);
  void removeTemporary();
  int placeNamed();
  int placeUnnamed();

  std::filesystem::path target_;
  std::string shown_;
  std::filesystem::path named_;  // the temporary's name, when the system gives no unnamed one
  int fd_ = -1;
  std::uint64_t position_ = 0, size_ = 0;
  int error_ = 0;
};

// The name a temporary beside target would have, with the random letters as X: a name
// too long for its folder once this is added cannot be written.
std::string TemporaryNamePattern(const std::filesystem::path& target);

// After a signal: removes the named temporaries of files not yet in place, keeps any file from
// being put in place from then on, and gives the targets put in place so far, so that the
// caller can report and leave. Not for a signal handler: it takes a lock.
std::vector<std::filesystem::path> AbandonWritesForGood();

// The targets put in place so far by this process, in the order they were.
std::vector<std::filesystem::path> PlacedFiles();

// For tests: writes from now on fail as on a full disk (ENOSPC) where a file would grow past
// `bytes` bytes; none lifts it.
void SimulateFullDiskAfter(std::optional<std::uint64_t> bytes);

}  // namespace pelund
