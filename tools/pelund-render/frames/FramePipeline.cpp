#include "FramePipeline.h"

#include <algorithm>
#include <chrono>

#include "Errors.h"
#include "ImageIo.h"

namespace pelund::render {
namespace {

bool IsReady(const std::future<WriteTime>& write) {
  return write.wait_for(std::chrono::seconds(0)) == std::future_status::ready;
}

}  // namespace

FramePipeline::~FramePipeline() {
  try {
    finish();
  } catch (...) {  // NOLINT(bugprone-empty-catch): the caller is already leaving on an earlier error
  }
}

DecodedFrame FramePipeline::read(const FrameSources& files, const std::optional<FrameSources>& next) {
  using Decoding = std::shared_future<std::shared_ptr<simhost::Image>>;
  std::map<Source, Decoding> decodings;
  const Source input{files.input, layers_.input}, original{files.original, layers_.original};
  const auto decode = [&](const Source& source, std::string_view option) {
    if (decodings.count(source) != 0) return;
    if (const auto kept = kept_.find(source); kept != kept_.end()) {
      std::promise<std::shared_ptr<simhost::Image>> known;
      known.set_value(kept->second);
      decodings[source] = known.get_future().share();
      return;
    }
    decodings[source] = std::async(std::launch::async, [source, option] {
                          // Named, not bound: clang 14 cannot capture a structured binding.
                          const std::string& file = source.first;
                          const std::string& layer = source.second;
                          return NamingAllocationFailure("reading " + Quoted(option, file), [&] {
                            return std::make_shared<simhost::Image>(ReadImage(file, option, layer));
                          });
                        }).share();
  };
  decode(input, "--input");
  decode(original, "--original");
  try {
    DecodedFrame frame{decodings[input].get(), decodings[original].get()};
    kept_.clear();
    const std::optional<Source> nextInput = next ? std::optional<Source>({next->input, layers_.input}) : std::nullopt;
    const std::optional<Source> nextOriginal =
        next ? std::optional<Source>({next->original, layers_.original}) : std::nullopt;
    for (const auto& [source, image] : {std::pair{input, frame.input}, {original, frame.original}})
      if (source == nextInput || source == nextOriginal) kept_[source] = image;
    return frame;
  } catch (...) {
    finish();
    throw;
  }
}

void FramePipeline::write(std::string file, simhost::Image image, ExrOutput exr, PngCompression png) {
  frameWrites_.push_back(std::async(std::launch::async, [file = std::move(file), image = std::move(image), exr, png] {
    const auto start = std::chrono::steady_clock::now();
    NamingAllocationFailure("writing " + QuotedName(file), [&] { WriteImage(file, image, exr, png); });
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
  while (writing_.size() > framesEncoding_ ||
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
