#include "PelundProperties.h"

#include <stdexcept>

#include "PelundPlugin.h"

namespace pelund {

std::vector<Property> PelundProperties(FourCharCode codeDescriptor) {
  return {
      {Code("kind"), Code("eFKT")},
      {Code("name"), CountedString{PELUND_EFFECT_NAME}},
      {Code("catg"), CountedString{PELUND_CATEGORY}},
      {codeDescriptor, CString{PELUND_ENTRY_POINT_NAME}},
      {Code("ePVR"), Version16Pair{PELUND_PIPL_FORMAT_MAJOR, PELUND_PIPL_FORMAT_MINOR}},
      {Code("eSVR"), Version16Pair{PELUND_EFFECT_API_MAJOR, PELUND_EFFECT_API_MINOR}},
      {Code("eVER"), Number32{PELUND_VERSION}},
      {Code("eINF"), Number16{PELUND_INFO_FLAGS}},
      {Code("eGLO"), Number32{static_cast<uint32_t>(PELUND_OUT_FLAGS)}},
      {Code("eGL2"), Number32{static_cast<uint32_t>(PELUND_OUT_FLAGS2)}},
      {Code("eMNA"), CountedString{PELUND_MATCH_NAME}},
      {Code("aeFL"), Number32{PELUND_RESERVED_INFO}},
  };
}

std::vector<Property> MacProperties(bool withArm64) {
  std::vector<Property> properties = PelundProperties(MACOS_X64_CODE_DESCRIPTOR);
  if (!withArm64) return properties;
  for (auto at = properties.begin(); at != properties.end(); ++at) {
    if (at->key.number() == MACOS_X64_CODE_DESCRIPTOR.number()) {
      properties.insert(at + 1, {MACOS_ARM64_CODE_DESCRIPTOR, at->value});
      return properties;
    }
  }
  throw std::logic_error("the property list has no x86-64 code descriptor");
}

}  // namespace pelund
