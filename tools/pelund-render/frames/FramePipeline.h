// The file work of a frame loop beside the caller's rendering: frames are decoded ahead of the
// render, their layers side by side, a file that does not change from one frame to the next is
// decoded once, and finished frames are encoded behind while the next ones render.
#pragma once

#include <chrono>
#include <deque>
#include <functional>
#include <future>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "FramesAtOnce.h"
#include "Image.h"
#include "ImageIo.h"
#include "TaskThreads.h"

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

// Reads one layer of a file as ReadImage does.
using LayerReader =
    std::function<simhost::Image(const std::string& file, std::string_view option, const std::string& layer)>;
simhost::Image ReadLayer(const std::string& file, std::string_view option, const std::string& layer);

class FramePipeline {
 public:
  // The frames in the order read gives them; atOnce.ahead of them decoded before read asks
  // for them, on at most decodeThreads threads; at most atOnce.encoding frames' files encoded
  // once their frame has ended.
  explicit FramePipeline(std::vector<FrameSources> frames = {}, SourceLayers layers = {}, FramesAtOnce atOnce = {},
                         std::size_t decodeThreads = 1, LayerReader reader = ReadLayer);
  // Waits for the writes under way, reporting the frames they complete.
  ~FramePipeline();
  FramePipeline(const FramePipeline&) = delete;
  FramePipeline& operator=(const FramePipeline&) = delete;

  // The next frame's layers; those a later frame reads too are kept for it. Throws BadInput as
  // ReadImage does, once the frames before are written.
  DecodedFrame read();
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
  using Source = std::pair<std::string, std::string>;  // a file and its layer
  // One file's layer, decoding or decoded, for each frame in a row that reads it. Taken out of
  // the decoder's hands here, so that none of its threads still holds it when read hands it on.
  class Decoding {
   public:
    explicit Decoding(std::future<simhost::Image> pending) : pending_(std::move(pending)) {}
    const std::shared_ptr<simhost::Image>& get() {
      if (!image_) image_ = std::make_shared<simhost::Image>(pending_.get());
      return image_;
    }

   private:
    std::future<simhost::Image> pending_;
    std::shared_ptr<simhost::Image> image_;
  };
  struct Started {
    std::shared_ptr<Decoding> input, original;
  };
  struct Shared {
    std::shared_ptr<Decoding> decoding;
    std::size_t lastFrame = 0;  // the last of the frames in a row that read it
  };
  struct Writing {
    std::vector<std::future<WriteTime>> files;
    std::function<void(WriteTime)> report;
  };

  void startFrames(std::size_t count);  // until count frames past those read are started
  std::shared_ptr<Decoding> decodingOf(const Source& source, std::string_view option, std::size_t frame);
  std::size_t lastFrameReading(const Source& source, std::size_t frame) const;
  void completeOldestFrame();

  std::vector<FrameSources> frames_;
  SourceLayers layers_;
  FramesAtOnce atOnce_;
  LayerReader reader_;
  std::size_t nextRead_ = 0;
  std::deque<Started> started_;                      // frames nextRead_ on, decoding or decoded
  std::map<Source, Shared> shared_;                  // decodings that later frames read too
  std::vector<std::future<WriteTime>> frameWrites_;  // of the frame under way
  std::deque<Writing> writing_;
  TaskThreads decoders_;  // last: its threads end while the reader they call is still there
};

}  // namespace pelund::render
