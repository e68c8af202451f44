// Every file a tool writes goes through an AtomicFile: the target is replaced whole or left
// as it was, and no temporary stays behind either way.
#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "AtomicWrite.h"
#include "Bytes.h"
#include "Files.h"
#include "NamedCases.h"
#include "SmallFileSystem.h"
#include "ThrowsMentioning.h"

namespace {

namespace fs = std::filesystem;

class AtomicWriteTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string name = (fs::temp_directory_path() / "pelund-atomic-XXXXXX").string();
    ASSERT_NE(mkdtemp(name.data()), nullptr);
    folder_ = name;
  }
  void TearDown() override { fs::remove_all(folder_); }

  std::vector<std::string> filesInFolder() const {
    std::vector<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder_)) names.push_back(entry.path().filename().string());
    return names;
  }

  fs::path folder_;
};

TEST_F(AtomicWriteTest, ReplacesTheTargetWholeAndLeavesNothingElse) {
  const fs::path target = folder_ / "out.pipl";
  pelund::WriteFile(target, std::vector<uint8_t>{1, 2, 3});
  pelund::WriteFile(target, std::vector<uint8_t>{4, 5});
  EXPECT_EQ(pelund::ReadFile(target), (std::vector<uint8_t>{4, 5}));
  EXPECT_THAT(filesInFolder(), ::testing::ElementsAre("out.pipl"));
}

TEST_F(AtomicWriteTest, AnAbandonedWriteKeepsTheOldTargetAndLeavesNoTemporary) {
  const fs::path target = folder_ / "frame.png";
  pelund::WriteFile(target, std::vector<uint8_t>{7});
  {
    pelund::AtomicFile file(target);
    ASSERT_TRUE(file.write(std::as_bytes(std::span(std::string_view("half an encoder's output")))));
    EXPECT_THAT(filesInFolder(), ::testing::ElementsAre("frame.png"))
        << "a temporary beside the target while it is written, where the system gives unnamed ones";
  }
  EXPECT_EQ(pelund::ReadFile(target), (std::vector<uint8_t>{7}));
  EXPECT_THAT(filesInFolder(), ::testing::ElementsAre("frame.png"));
}

TEST_F(AtomicWriteTest, TheLastPlacedReplacesAndIsListed) {
  const fs::path target = folder_ / "frame.png";
  pelund::WriteFile(target, std::vector<uint8_t>{1});
  pelund::AtomicFile file(target);
  ASSERT_TRUE(file.write(std::as_bytes(std::span(std::string_view("ab")))));
  ASSERT_TRUE(file.writeAt(0, std::as_bytes(std::span(std::string_view("x")))));
  file.commit();
  EXPECT_EQ(pelund::ReadFile(target), (std::vector<uint8_t>{'x', 'b'}));
  EXPECT_EQ(pelund::PlacedFiles().back(), target);
}

// A write that fails part way, at each point a writer meets: the first byte, inside a
// block, at the very end.
struct FullDiskCase {
  std::string name;
  std::uint64_t room;
};
using pelund::test::PrintTo;

class AtomicWriteOnAFullDisk : public AtomicWriteTest, public ::testing::WithParamInterface<FullDiskCase> {
 protected:
  void TearDown() override {
    pelund::SimulateFullDiskAfter(std::nullopt);
    AtomicWriteTest::TearDown();
  }
};

TEST_P(AtomicWriteOnAFullDisk, FailsNamingTargetAndReasonAndLeavesTheOldFile) {
  const fs::path target = folder_ / "out.bin";
  pelund::WriteFile(target, std::vector<uint8_t>{9, 9});
  pelund::SimulateFullDiskAfter(GetParam().room);
  const std::vector<uint8_t> bytes(10000, 1);
  EXPECT_THAT([&] { pelund::WriteFile(target, bytes); },
              ThrowsMentioning<pelund::FormatError>(target.string(), "No space left on device"));
  EXPECT_EQ(pelund::ReadFile(target), (std::vector<uint8_t>{9, 9}));
  EXPECT_THAT(filesInFolder(), ::testing::ElementsAre("out.bin"));
}

INSTANTIATE_TEST_SUITE_P(Cases, AtomicWriteOnAFullDisk,
                         ::testing::Values(FullDiskCase{"NoRoomAtAll", 0}, FullDiskCase{"RoomForPart", 4096},
                                           FullDiskCase{"OneByteShort", 9999}),
                         pelund::test::CaseName<FullDiskCase>);

TEST_F(AtomicWriteTest, OnARealFullFileSystemFailsAndLeavesTheOldFile) {
  const pelund::test::SmallFileSystem disk(std::size_t{256} * 1024);
  if (!disk.mounted()) GTEST_SKIP() << disk.whyNot();
  const fs::path target = disk.path() / "out.bin";
  pelund::WriteFile(target, std::vector<uint8_t>{5});
  disk.fill();
  EXPECT_THAT([&] { pelund::WriteFile(target, std::vector<uint8_t>(100000, 2)); },
              ThrowsMentioning<pelund::FormatError>(target.string(), "No space left on device"));
  EXPECT_EQ(pelund::ReadFile(target), (std::vector<uint8_t>{5}));
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(disk.path())) names.push_back(entry.path().filename().string());
  EXPECT_THAT(names, ::testing::UnorderedElementsAre("out.bin", "filler"));
}

TEST_F(AtomicWriteTest, ANewFileGetsTheUsualPermissions) {
  const mode_t mask = umask(022);
  pelund::WriteFile(folder_ / "out.bin", std::vector<uint8_t>{1});
  umask(mask);
  struct stat info {};
  ASSERT_EQ(stat((folder_ / "out.bin").c_str(), &info), 0);
  EXPECT_EQ(info.st_mode & 0777, 0644u);
}

TEST_F(AtomicWriteTest, AMissingFolderIsAFormatErrorNamingTheTarget) {
  const fs::path target = folder_ / "none" / "out.bin";
  EXPECT_THAT([&] { pelund::WriteFile(target, std::vector<uint8_t>{1}); },
              ThrowsMentioning<pelund::FormatError>(target.string(), "cannot create a file in its folder"));
}

}  // namespace
