// The file work of a frame loop beside the caller's rendering: a frame's two layers are
// decoded side by side, a file that does not change from one frame to the next is decoded
// once, and finished frames are encoded behind while the next ones render.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "Image.h"
#include "ImageIo.h"

namespace pelund::render {

struct FrameSources {
  std::string input, original;
};

// Each layer is the caller's alone, to move into the render, unless the next frame reads its
// file too or both layers are one file.
struct DecodedFrame {
  std::shared_ptr<simhost::Image> input, original;
};

// How long a frame's files took to encode and write, side by side or not.
using WriteTime = std::chrono::duration<double>;

// The OpenEXR layer each option reads, empty for none; a file read as two layers is two images.
struct SourceLayers {
  std::string input, original;
};

class FramePipeline {
 public:
  // PNG encoding runs on one thread per file and takes several times as long as a render, so
  // a few frames are encoded side by side.
  static constexpr std::size_t DEFAULT_FRAMES_ENCODING = 4;
  // At most framesEncoding frames' files are encoded at once.
  explicit FramePipeline(SourceLayers layers = {}, std::size_t framesEncoding = DEFAULT_FRAMES_ENCODING)
      : layers_(std::move(layers)), framesEncoding_(framesEncoding) {}
  // Waits for the writes under way, reporting the frames they complete.
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // The frame's layers; those of them that next reads too are kept for it. Throws BadInput as
  // ReadImage does, once the frames before are written.
  DecodedFrame read(const FrameSources& files, const std::optional<FrameSources>& next);
  // Encodes image into file behind the caller's back, as WriteImage does.
  void write(std::string file, simhost::Image image, ExrOutput exr, PngCompression png = {});
  // Ends the frame; report runs on the caller's thread, in frame order, once its files are written.
  // Throws the first failure of the frames it finds written.
  void endFrame(std::function<void()> report);
  // The same, report told the time its frame's files took.
  void endFrame(std::function<void(WriteTime)> report);
  // Waits for every write; throws the first failure.
  void finish();

 private:
  struct Writing {
    std::vector<std::future<WriteTime>> files;
    std::function<void(WriteTime)> report;
  };

  void completeOldestFrame();

  using Source = std::pair<std::string, std::string>;  // a file and its layer

  SourceLayers layers_;
  std::map<Source, std::shared_ptr<simhost::Image>> kept_;  // for the next frame
  std::vector<std::future<WriteTime>> frameWrites_;         // of the frame under way
  std::size_t framesEncoding_;
  std::deque<Writing> writing_;
};

}  // namespace pelund::render
