// The values options take, read from the text typed. Each throws BadInput naming the option,
// the value and what is wrong with it.
#pragma once

#include <string_view>

#include "Errors.h"
#include "Options.h"

namespace pelund::render {

inline constexpr int MAX_DOWNSAMPLE = 64;

BadInput BadValue(std::string_view option, std::string_view value, std::string_view problem);

double ParseOpacity(std::string_view option, std::string_view text);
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

}  // namespace pelund::render
