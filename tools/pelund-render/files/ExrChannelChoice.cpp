#include "ExrChannelChoice.h"

#include <set>
#include <vector>

#include "Errors.h"

namespace pelund::render {
namespace {

struct ChannelName {
  std::string layer, base;  // "diffuse" and "R" of "diffuse.R"
};

ChannelName Split(std::string_view full) {
  const std::size_t dot = full.rfind('.');
  if (dot == std::string_view::npos) return {"", std::string(full)};
  return {std::string(full.substr(0, dot)), std::string(full.substr(dot + 1))};
}

bool IsColourOrAlpha(std::string_view base) {
  return base == "R" || base == "G" || base == "B" || base == "A" || base == "Y";
}

std::string Listed(const std::vector<std::string>& names) {
  constexpr std::size_t SHOWN = 12;
  std::string text;
  for (std::size_t i = 0; i < names.size() && i < SHOWN; ++i) text += (i > 0 ? ", " : "") + names[i];
  if (names.size() > SHOWN) text += " and " + std::to_string(names.size() - SHOWN) + " more";
  return text.empty() ? "none" : text;
}

class Chooser {
 public:
  Chooser(const Imf::ChannelList& channels, std::string_view layer, std::string_view option,
          const std::filesystem::path& file)
      : channels_(channels), layer_(layer), named_(Quoted(option, file)), layerOption_(std::string(option) + "-layer") {
    for (auto channel = channels.begin(); channel != channels.end(); ++channel) {
      all_.emplace_back(channel.name());
      const ChannelName name = Split(channel.name());
      if (!name.layer.empty() && IsColourOrAlpha(name.base)) layers_.insert(name.layer);
    }
  }

  ExrChannelChoice choose() const {
    if (!layer_.empty() && layers_.count(layer_) == 0)
      throw BadInput(named_ + ": no layer '" + layer_ + "' (its layers: " + Listed({layers_.begin(), layers_.end()}) +
                     ")");
    if (present("RY") || present("BY"))
      throw BadInput(named_ +
                     ": luminance-chroma images (channels Y, RY, BY) are not supported; its channels: " + Listed(all_));
    ExrChannelChoice choice{full("R"), full("G"), full("B"), full("A")};
    if (present("R") || present("G") || present("B")) {
      take("R", choice);
      take("G", choice);
      take("B", choice);
    } else if (present("Y")) {
      choice.red = full("Y");
      take("Y", choice);
      choice.grey = true;
    } else {
      const std::string hint =
          layer_.empty() && !layers_.empty()
              ? "; give " + layerOption_ + " for one of its layers: " + Listed({layers_.begin(), layers_.end()})
              : "";
      throw BadInput(named_ + ": no colour channel (R, G, B or Y" +
                     (layer_.empty() ? "" : " of layer '" + layer_ + "'") + ") among its channels: " + Listed(all_) +
                     hint);
    }
    choice.hasAlpha = take("A", choice);
    return choice;
  }

 private:
  std::string full(std::string_view base) const {
    return layer_.empty() ? std::string(base) : layer_ + "." + std::string(base);
  }
  bool present(std::string_view base) const { return channels_.findChannel(full(base)) != nullptr; }

  // Whether the file has the channel.
  bool take(std::string_view base, ExrChannelChoice& choice) const {
    const std::string name = full(base);
    const Imf::Channel* channel = channels_.findChannel(name);
    if (channel == nullptr) return false;
    if (channel->type != Imf::HALF && channel->type != Imf::FLOAT)
      throw BadInput(named_ + ": channel '" + name + "' holds integers, not colour or alpha");
    if (channel->xSampling != 1 || channel->ySampling != 1)
      throw BadInput(named_ + ": channel '" + name + "' is sub-sampled; only full-resolution channels are read");
    ++choice.count;
    choice.bytesPerChannel = std::max(choice.bytesPerChannel, channel->type == Imf::HALF ? 2 : 4);
    return true;
  }

  const Imf::ChannelList& channels_;
  std::string layer_, named_, layerOption_;
  std::vector<std::string> all_;
  std::set<std::string> layers_;
};

}  // namespace

ExrChannelChoice ChooseExrChannels(const Imf::ChannelList& channels, std::string_view layer, std::string_view option,
                                   const std::filesystem::path& file) {
  return Chooser(channels, layer, option, file).choose();
}

}  // namespace pelund::render
