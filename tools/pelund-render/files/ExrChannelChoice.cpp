#include "ExrChannelChoice.h"

#include <OpenEXR/ImfChannelList.h>

#include <set>
#include <utility>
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

// The layers whose colour or alpha the channels hold: "diffuse" of "diffuse.R".
std::set<std::string> LayersOf(const Imf::ChannelList& channels) {
  std::set<std::string> layers;
  for (auto channel = channels.begin(); channel != channels.end(); ++channel) {
    const ChannelName name = Split(channel.name());
    if (!name.layer.empty() && IsColourOrAlpha(name.base)) layers.insert(name.layer);
  }
  return layers;
}

// Every layer a file offers: of its parts' channel names, and its parts' own names.
std::set<std::string> LayersOf(std::span<const Imf::Header> parts) {
  std::set<std::string> layers;
  for (const Imf::Header& part : parts) {
    layers.merge(LayersOf(part.channels()));
    if (part.hasName()) layers.insert(part.name());
  }
  return layers;
}

// The choice within one part's channels, where the layer, if any, is known to be; offered are
// the file's layers, for the message when no colour is found without one.
class Chooser {
 public:
  Chooser(const Imf::ChannelList& channels, std::string_view layer, std::set<std::string> offered,
          std::string_view option, const std::filesystem::path& file)
      : channels_(channels),
        layer_(layer),
        named_(Quoted(option, file)),
        layerOption_(std::string(option) + "-layer"),
        layers_(std::move(offered)) {
    for (auto channel = channels.begin(); channel != channels.end(); ++channel) all_.emplace_back(channel.name());
  }

  ExrChannelChoice choose() const {
    if (present("RY") || present("BY"))
      throw BadInput(named_ +
                     ": luminance-chroma images (channels Y, RY, BY) are not supported; its channels: " + Listed(all_));
    ExrChannelChoice choice;
    choice.red = full("R");
    choice.green = full("G");
    choice.blue = full("B");
    choice.alpha = full("A");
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

ExrChannelChoice ChooseExrChannels(std::span<const Imf::Header> parts, std::string_view layer, std::string_view option,
                                   const std::filesystem::path& file) {
  const std::set<std::string> offered = LayersOf(parts);
  const auto chosen = [&](std::size_t part, std::string_view within) {
    ExrChannelChoice choice = Chooser(parts[part].channels(), within, offered, option, file).choose();
    choice.part = static_cast<int>(part);
    return choice;
  };
  if (layer.empty()) return chosen(0, "");
  for (std::size_t part = 0; part < parts.size(); ++part)
    if (LayersOf(parts[part].channels()).count(std::string(layer)) != 0) return chosen(part, layer);
  for (std::size_t part = 0; part < parts.size(); ++part)
    if (parts[part].hasName() && parts[part].name() == layer) return chosen(part, "");
  throw BadInput(Quoted(option, file) + ": no layer '" + std::string(layer) +
                 "' (its layers: " + Listed({offered.begin(), offered.end()}) + ")");
}

}  // namespace pelund::render
