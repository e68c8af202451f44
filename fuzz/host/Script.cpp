#include "Script.h"

#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <climits>
#include <limits>
#include <type_traits>

namespace pelund_fuzz {
namespace {

template <class T>
using Integer = typename std::conditional_t<std::is_enum_v<T>, std::underlying_type<T>, std::type_identity<T>>::type;

class Reader {
 public:
  Reader(const std::uint8_t* data, std::size_t size) : provider_(data, size) {}
  bool done() { return provider_.remaining_bytes() == 0; }

  template <class T>
  void range(T& value, T lo, T hi) {
    using I = Integer<T>;
    value = static_cast<T>(provider_.ConsumeIntegralInRange<I>(static_cast<I>(lo), static_cast<I>(hi)));
  }
  template <class T>
  void operator()(T& value) {
    range(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }
  void flag(bool& value) {
    std::uint8_t bit = 0;
    range(bit, std::uint8_t{0}, std::uint8_t{1});
    value = bit != 0;
  }

 private:
  FuzzedDataProvider provider_;
};

// Mirrors FuzzedDataProvider: an integer in [lo, hi] takes, from the end of the input, as many
// bytes as the width of hi - lo needs, most significant first.
class Writer {
 public:
  template <class T>
  void range(const T& value, T lo, T hi) {
    using I = Integer<T>;
    const auto low = static_cast<std::uint64_t>(static_cast<I>(lo));
    const std::uint64_t span = static_cast<std::uint64_t>(static_cast<I>(hi)) - low;
    const std::uint64_t offset = static_cast<std::uint64_t>(static_cast<I>(value)) - low;
    int bytes = 0;
    while (bytes < static_cast<int>(sizeof(I)) && (span >> (bytes * CHAR_BIT)) > 0) ++bytes;
    for (int i = bytes - 1; i >= 0; --i) consumed_.push_back(static_cast<std::uint8_t>(offset >> (i * CHAR_BIT)));
  }
  template <class T>
  void operator()(const T& value) {
    range(value, std::numeric_limits<T>::min(), std::numeric_limits<T>::max());
  }
  void flag(const bool& value) { range(static_cast<std::uint8_t>(value ? 1 : 0), std::uint8_t{0}, std::uint8_t{1}); }

  std::vector<std::uint8_t> bytes() const { return {consumed_.rbegin(), consumed_.rend()}; }

 private:
  std::vector<std::uint8_t> consumed_;  // in the order the reader takes them
};

}  // namespace

std::vector<Step> Decode(const std::uint8_t* data, std::size_t size) {
  Reader reader(data, size);
  std::vector<Step> steps;
  while (!reader.done()) Describe(reader, steps.emplace_back());
  return steps;
}

std::vector<std::uint8_t> Encode(std::vector<Step> steps) {
  Writer writer;
  for (Step& step : steps) Describe(writer, step);
  return writer.bytes();
}

}  // namespace pelund_fuzz
