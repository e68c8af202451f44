#include "ImageHeader.h"

#include "Errors.h"

namespace pelund::render {

void CheckImageBounds(const ImageHeader& header, const std::string& file, std::string_view option) {
  const std::string named = Quoted(option, file);
  if (header.width > MAX_IMAGE_SIDE || header.height > MAX_IMAGE_SIDE)
    throw BadInput(named + ": " + std::to_string(header.width) + " x " + std::to_string(header.height) +
                   " pixels; the host's layers are at most " + std::to_string(MAX_IMAGE_SIDE) +
                   " pixels wide and tall");
  if (BeyondMaxOrigin(header.origin.x) || BeyondMaxOrigin(header.origin.y))
    throw BadInput(named + ": the file places it at " + std::to_string(header.origin.x) + "," +
                   std::to_string(header.origin.y) + ", beyond " + std::to_string(MAX_ORIGIN) +
                   " pixels from 0,0; give its origin with " + std::string(option) + "-origin");
}

}  // namespace pelund::render
