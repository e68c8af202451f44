#include "RowBlocks.h"

#include <algorithm>
#include <future>
#include <vector>

#include "pixels/ParallelRows.h"

namespace pelund::render {
namespace {

// Below this a band costs less than starting a thread for it.
constexpr std::size_t BYTES_PER_BAND = std::size_t{1} << 20;

}  // namespace

void ForRowBlocks(int rowCount, std::size_t bytesPerRow, const std::function<void(int first, int end)>& work) {
  if (rowCount <= 0) return;
  const std::size_t byBytes =
      std::max<std::size_t>(1, bytesPerRow * static_cast<std::size_t>(rowCount) / BYTES_PER_BAND);
  const int bands = static_cast<int>(std::min<std::size_t>(
      {byBytes, static_cast<std::size_t>(simhost::UsableCores()), static_cast<std::size_t>(rowCount)}));
  if (bands == 1) {
    work(0, rowCount);
    return;
  }
  std::vector<std::future<void>> others;
  const auto bandStart = [&](int band) { return static_cast<int>(static_cast<long long>(rowCount) * band / bands); };
  for (int band = 1; band < bands; ++band)
    others.push_back(std::async(std::launch::async, work, bandStart(band), bandStart(band + 1)));
  work(0, bandStart(1));
  for (std::future<void>& other : others) other.get();
}

}  // namespace pelund::render
