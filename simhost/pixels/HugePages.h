// Large pixel buffers on the system's huge pages where it offers them on request: a 4K float
// frame then takes a few hundred page faults, not tens of thousands, as it is first touched.
#pragma once

#include <cstddef>

namespace simhost {

// Asks for huge pages over the whole huge pages inside [memory, memory + bytes); a request the
// system refuses, or one on a system without them, leaves the memory as it was.
void AdviseHugePages(void* memory, std::size_t bytes);

}  // namespace simhost
