// The property list of PelundComposite, from the values of PelundPlugin.h.
#pragma once

#include <vector>

#include "PropertyList.h"

namespace pelund {

// The twelve properties; the code descriptor names the platform whose entry point the host is to call.
std::vector<Property> PelundProperties(FourCharCode codeDescriptor);

// The x86-64 code descriptor, and with `withArm64` the arm64 one right after it.
std::vector<Property> MacProperties(bool withArm64);

}  // namespace pelund
