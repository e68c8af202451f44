#include "FramePipeline.h"

#include <algorithm>
#include <chrono>
#include <stdexcept>

#include "Errors.h"
#include "ImageIo.h"

namespace pelund::render {
namespace {

bool IsReady(const std::future<WriteTime>& write) {
  return write.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

simhost::Image ReadLayer(const std::string& file, std::string_view option, const std::string& layer) {
  return ReadImage(file, option, layer);
}

FramePipeline::FramePipeline(std::vector<FrameSources> frames, SourceLayers layers, FramesAtOnce atOnce,
                             std::size_t decodeThreads, LayerReader reader)
    : frames_(std::move(frames)),
      layers_(std::move(layers)),
      atOnce_(atOnce),
      reader_(std::move(reader)),
      decoders_(decodeThreads) {}

FramePipeline::~FramePipeline() {
  try {
    finish();
  } catch (...) {  // NOLINT(bugprone-empty-catch): the caller is already leaving on an earlier error
  }
}

std::size_t FramePipeline::lastFrameReading(const Source& source, std::size_t frame) const {
  const auto reads = [&](const FrameSources& files) {
    return source == Source{files.input, layers_.input} || source == Source{files.original, layers_.original};
  };
  while (frame + 1 < frames_.size() && reads(frames_[frame + 1])) ++frame;
  return frame;
}

std::shared_ptr<FramePipeline::Decoding> FramePipeline::decodingOf(const Source& source, std::string_view option,
                                                                   std::size_t frame) {
  // Only frames in a row share a decoding, so that one frame's layer is not held through others.
  if (const auto known = shared_.find(source); known != shared_.end() && known->second.lastFrame >= frame)
    return known->second.decoding;
  auto decoding = std::make_shared<Decoding>(decoders_.submit([this, source, option] {
    return NamingAllocationFailure("reading " + Quoted(option, source.first),
                                   [&] { return reader_(source.first, option, source.second); });
  }));
  // Kept for the frame's other layer too, in case both are one file; read drops it once past.
  shared_[source] = {decoding, lastFrameReading(source, frame)};
  return decoding;
}

void FramePipeline::startFrames(std::size_t count) {
  while (nextRead_ + started_.size() < frames_.size() && started_.size() < count) {
    const std::size_t frame = nextRead_ + started_.size();
    const FrameSources& files = frames_[frame];
    std::shared_ptr<Decoding> input = decodingOf({files.input, layers_.input}, "--input", frame);
    started_.push_back({std::move(input), decodingOf({files.original, layers_.original}, "--original", frame)});
  }
}

DecodedFrame FramePipeline::read() {
  if (nextRead_ >= frames_.size()) throw std::logic_error("read past the last frame");
  startFrames(std::max<std::size_t>(1, atOnce_.ahead));
  Started started = std::move(started_.front());
  started_.pop_front();
  const std::size_t frame = nextRead_++;
  try {
    DecodedFrame decoded{started.input->get(), started.original->get()};
    // What no later frame reads is the caller's alone once the decodings here let go of it.
    started = {};
    std::erase_if(shared_, [frame](const auto& entry) { return entry.second.lastFrame <= frame; });
    startFrames(atOnce_.ahead);  // those ahead of the frame the caller now holds
    return decoded;
  } catch (...) {
    finish();
    throw;
  }
}

void FramePipeline::write(std::string file, simhost::Image image, ExrOutput exr, PngCompression png) {
  const PngDeflation deflation = PngDeflationOf(image.depth(), atOnce_);
  frameWrites_.push_back(
      std::async(std::launch::async, [file = std::move(file), image = std::move(image), exr, png, deflation] {
        const auto start = std::chrono::steady_clock::now();
        NamingAllocationFailure("writing " + QuotedName(file), [&] { WriteImage(file, image, exr, png, deflation); });
        return WriteTime(std::chrono::steady_clock::now() - start);
      }));
}

void FramePipeline::endFrame(std::function<void()> report) {
  endFrame(std::function<void(WriteTime)>([report = std::move(report)](WriteTime /*writing*/) {
    if (report) report();
  }));
}

void FramePipeline::endFrame(std::function<void(WriteTime)> report) {
  writing_.push_back({std::move(frameWrites_), std::move(report)});
  frameWrites_.clear();
  while (writing_.size() > atOnce_.encoding ||
         (!writing_.empty() && std::all_of(writing_.front().files.begin(), writing_.front().files.end(), IsReady)))
    completeOldestFrame();
}

void FramePipeline::completeOldestFrame() {
  Writing oldest = std::move(writing_.front());
  writing_.pop_front();
  WriteTime writing{};
  for (std::future<WriteTime>& file : oldest.files) writing += file.get();
  if (oldest.report) oldest.report(writing);
}

void FramePipeline::finish() {
  while (!writing_.empty()) completeOldestFrame();
  for (std::future<WriteTime>& file : frameWrites_) file.get();
  frameWrites_.clear();
}

}  // namespace pelund::render
