// Running the plug-in through the simulated host once, for the checks of what the bundle states.
#include "PluginReport.h"

#include <stdexcept>

#include "Host.h"
#include "PelundPlugin.h"

namespace pelund {

const PluginReport& ReportOfThePlugin() {
  static const PluginReport report = [] {
    simhost::Host host(PELUND_PLUGIN_PATH, PELUND_ENTRY_POINT_NAME);
    const simhost::CommandResult setup = host.globalSetup();
    const simhost::CommandResult about = host.about();
    if (setup.err != PF_Err_NONE || about.err != PF_Err_NONE) throw std::runtime_error(host.report());
    host.globalSetdown();
    host.finish();
    const std::string text = about.out.return_msg;
    return PluginReport{setup.out.my_version, static_cast<uint32_t>(setup.out.out_flags),
                        static_cast<uint32_t>(setup.out.out_flags2), text.substr(0, text.find(',')),
                        text.substr(text.find('\r') + 1)};
  }();
  return report;
}

std::string VersionText(uint32_t packed) {
  return std::to_string(packed >> 19 & 0x7) + "." + std::to_string(packed >> 15 & 0xF) + "." +
         std::to_string(packed >> 11 & 0xF);
}

}  // namespace pelund
