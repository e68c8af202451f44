// The values options take, read from the text typed. Each throws BadInput naming the option,
// the value and what is wrong with it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "Errors.h"
#include "Options.h"

namespace pelund::render {

inline constexpr int MAX_DOWNSAMPLE = 64;

BadInput BadValue(std::string_view option, std::string_view value, std::string_view problem);

// Percent, with or without '%'. A bare value strictly between 0 and 1 is still percent, as
// saved command lines mean it, but the reader is told: see OpacityNote.
double ParseOpacity(std::string_view option, std::string_view text);
// What to say of the value typed, or nothing.
std::optional<std::string> OpacityNote(std::string_view option, std::string_view text);
bool ParseOnOff(std::string_view option, std::string_view text);
int ParseDepth(std::string_view option, std::string_view text);
int ParseDownsample(std::string_view option, std::string_view text);
// "X,Y" or oiiotool's "+X+Y", "-X+Y" and so on.
Point ParseOrigin(std::string_view option, std::string_view text);
Backdrop ParseBackdrop(std::string_view option, std::string_view text);
ExrChannels ParseExrType(std::string_view option, std::string_view text);
// "LEVEL" or "LEVEL:FILTER", the filter keeping its default when not named.
PngCompression ParsePngCompression(std::string_view option, std::string_view text);
// 0 to 65535; 0 picks a free port.
int ParsePort(std::string_view option, std::string_view text);
// An IPv4 or IPv6 address as typed, checked for its characters only; binding tells the rest.
std::string ParseListenAddress(std::string_view option, std::string_view text);
// "W" or "WxH", each from 1 to MAX_IMAGE_SIDE.
TileLimit ParseTileSize(std::string_view option, std::string_view text);
inline constexpr int MAX_THREADS = 256;
int ParseThreads(std::string_view option, std::string_view text);

}  // namespace pelund::render
