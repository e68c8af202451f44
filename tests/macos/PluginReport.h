// What the plug-in itself says in global setup and About, run through the simulated host:
// the source that the bundle's files must agree with.
#pragma once

#include <cstdint>
#include <string>

namespace pelund {

struct PluginReport {
  uint32_t version, outFlags, outFlags2;
  std::string name;    // the About text up to the first comma
  std::string notice;  // the About text after its line break
};

const PluginReport& ReportOfThePlugin();

// "major.minor.bug" of a packed host version number.
std::string VersionText(uint32_t packed);

}  // namespace pelund
