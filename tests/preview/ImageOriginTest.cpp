// Origins through image files, by the rows of OriginCases.h that a file alone gives: OpenEXR's
// data window and TIFF's position are written from the image and read back, by the tool and by
// OpenImageIO itself; TIFF positions cannot be negative, and formats without an origin give
// (0, 0).
#include <OpenImageIO/imagebuf.h>
#include <OpenImageIO/imageio.h>
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "ImageIo.h"
#include "NamedCases.h"
#include "OriginCases.h"

namespace preview_test {
namespace {

namespace fs = std::filesystem;

// A PNG holds the float pattern in 16 bits.
constexpr float FILE_PRECISION = 1.0f / 32768.0f;

using pelund::test::CaseName;

class ImageOrigin : public ::testing::TestWithParam<OriginCase> {
 protected:
  fs::path file() const {
    return fs::path(::testing::TempDir()) /
           ("pelund-origin-" + std::string(GetParam().name) + "-" + std::to_string(getpid()) + GetParam().extension);
  }
  void TearDown() override { fs::remove(file()); }
};

simhost::Image Pattern(int originX, int originY) {
  simhost::Image image(simhost::Depth::F32, 5, 3, originX, originY);
  for (int y = 0; y < image.height(); ++y)
    for (int x = 0; x < image.width(); ++x)
      image.set(x, y, {static_cast<float>(40 * x) / 255.0f, static_cast<float>(60 * y) / 255.0f, 0.5f, 1.0f});
  return image;
}

TEST_P(ImageOrigin, WrittenOriginIsTheFilesAndReadsBack) {
  const OriginCase& c = GetParam();
  const simhost::Image written = Pattern(c.fileX, c.fileY);
  pelund::render::WriteImage(file(), written, pelund::render::ExrChannels::FLOAT);

  // Read back by OpenImageIO itself, independently of the tool's reader.
  OIIO::ImageBuf back(file().string());
  ASSERT_TRUE(back.read()) << back.geterror();
  EXPECT_EQ(back.xbegin(), c.heldX);
  EXPECT_EQ(back.ybegin(), c.heldY);

  const simhost::Image read = pelund::render::ReadImage(file(), "--input");
  EXPECT_EQ(read.originX(), c.heldX);
  EXPECT_EQ(read.originY(), c.heldY);
  ASSERT_EQ(read.width(), written.width());
  for (int y = 0; y < read.height(); ++y)
    for (int x = 0; x < read.width(); ++x) {
      const simhost::Rgba got = read.get(x, y), want = written.get(x, y);
      EXPECT_NEAR(got.r, want.r, FILE_PRECISION) << x << "," << y;
      EXPECT_NEAR(got.g, want.g, FILE_PRECISION) << x << "," << y;
      EXPECT_EQ(got.a, want.a) << x << "," << y;
    }
}

// A file that another program wrote with an origin, not the tool's own writer.
TEST_P(ImageOrigin, OriginSetByOpenImageIoIsRead) {
  const OriginCase& c = GetParam();
  OIIO::ImageSpec header(2, 2, 4, OIIO::TypeDesc::FLOAT);
  header.x = c.fileX;
  header.y = c.fileY;
  const float pixels[16] = {};
  auto output = OIIO::ImageOutput::create(file().string());
  ASSERT_TRUE(output && output->open(file().string(), header) && output->write_image(OIIO::TypeDesc::FLOAT, pixels) &&
              output->close());

  const simhost::Image read = pelund::render::ReadImage(file(), "--original");
  EXPECT_EQ(read.originX(), c.heldX);
  EXPECT_EQ(read.originY(), c.heldY);
}

INSTANTIATE_TEST_SUITE_P(Formats, ImageOrigin, ::testing::ValuesIn(FileOriginCases()), CaseName<OriginCase>);

}  // namespace
}  // namespace preview_test
