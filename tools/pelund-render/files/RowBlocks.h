// Whole-image loops split into bands of rows, one band per thread.
#pragma once

#include <cstddef>
#include <functional>

namespace pelund::render {

// Calls work(first, end) for bands covering rows [0, rowCount) and returns when all are done,
// rethrowing the first exception. Images too small to gain from threads stay on the caller's.
void ForRowBlocks(int rowCount, std::size_t bytesPerRow, const std::function<void(int first, int end)>& work);

}  // namespace pelund::render
