// What the output world must hold after a render, from how far the render got: every pixel,
// those under the blended layer too, as the host's own blend of the stated record gives them.
#pragma once

#include <string>

#include "HostInterface.h"
#include "pixels/Image.h"

namespace pelund_fuzz {

enum class OutputStage {
  UNTOUCHED,    // never cleared: still the host's poison
  CLEARED,      // transparent black
  BASE_COPIED,  // the base copied over the clearing
  COMPOSITED,   // and the overlay blended over it
};

struct Composite {
  const simhost::Image* base = nullptr;  // both set from BaseCopied on
  const simhost::Image* overlay = nullptr;
  PF_CompositeMode mode{};  // the blend's record, for Composited
};

// Empty when the output is as the stage says, else what is wrong.
std::string CheckOutput(const simhost::Image& output, OutputStage stage, const Composite& composite);

}  // namespace pelund_fuzz
