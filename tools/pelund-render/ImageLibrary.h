// OpenImageIO's global settings, made once for the whole tool.
#pragma once

namespace pelund::render {

// Safe to call from any thread, as often as wanted; only the first call changes anything.
void ConfigureImageLibrary();

}  // namespace pelund::render
