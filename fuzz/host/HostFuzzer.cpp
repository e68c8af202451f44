// libFuzzer target: the plug-in, driven by a strict simulated host through any script of
// commands, parameter values, worlds and host failures.
#include <cstddef>
#include <cstdint>

#include "Script.h"
#include "Session.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  pelund_fuzz::Session session;
  for (const pelund_fuzz::Step& step : pelund_fuzz::Decode(data, size)) session.run(step);
  session.finish();
  return 0;
}
