// The host's allocator of image worlds: it knows every world's depth and watches for writes
// outside them.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <stdexcept>
#include <string>

#include "HostRecords.h"
#include "Image.h"

namespace simhost {

// A call the real host would refuse or crash on.
struct HostCallError : std::runtime_error {
  using std::runtime_error::runtime_error;
};

class WorldStore {
 public:
  // Poisoned: every byte 0xCD at 8 and 16 bits, a signalling NaN in every float channel,
  // so that a pixel nobody wrote stands out.
  enum class Contents { POISONED, TRANSPARENT_BLACK };

  // The guards' sizes, as images lay out their rows too (WorldLayout).
  static constexpr int GUARD_PIXELS = WorldLayout::GUARD_PIXELS;
  static constexpr int ROW_ALIGNMENT = WorldLayout::ROW_ALIGNMENT;
  static constexpr std::byte GUARD_BYTE{0x5A};
  static constexpr std::byte POISON_BYTE{0xCD};
  static constexpr std::uint32_t POISON_FLOAT_BITS = 0x7FA00000u;
  // Larger worlds are refused rather than attempted.
  static constexpr std::int64_t MAX_WORLD_BYTES = std::int64_t{1} << 31;

  WorldStore();
  ~WorldStore();
  WorldStore(const WorldStore&) = delete;
  WorldStore& operator=(const WorldStore&) = delete;

  // Width and height may be 0; negative or absurd sizes throw HostCallError.
  PF_EffectWorld* create(Depth depth, int width, int height, int originX, int originY, Contents contents);
  PF_EffectWorld* createFrom(const Image& image);
  // The image's own pixels become the world's, its guards then written: no copy is made.
  PF_EffectWorld* adopt(Image image);
  // A new world holding a copy of a registered world's pixels.
  PF_EffectWorld* duplicate(const PF_EffectWorld& world);
  void release(PF_EffectWorld* world);

  // Finds the registered world by its data pointer and checks that width, height and
  // rowbytes agree with the allocation; throws HostCallError otherwise.
  Depth depthOf(const PF_EffectWorld& world) const;
  Image toImage(const PF_EffectWorld& world) const;
  // The world's pixels as an image without a copy, checked as depthOf checks; the world is
  // released, the pixels the image's.
  Image takeImage(const PF_EffectWorld& world);

  // Most threads one pixel call on this store's worlds may use; 0 (the default) means all the
  // machine's cores, capped.
  void setRowWorkers(int count) { rowWorkers_ = count; }
  int rowWorkers() const { return rowWorkers_; }

  // The project's setting that blends colours in linear light: transfer_rect on 8- and 16-bit
  // worlds then decodes sRGB before the blend and encodes after (LinearLight.h). Off by default.
  void setBlendsInLinearLight(bool on) { linearLight_ = on; }
  bool blendsInLinearLight() const { return linearLight_; }

  // Throws HostCallError naming the first world and band whose guard pattern changed.
  void checkGuards() const;

 private:
  struct Allocation;
  // Writes a row's pixels: the row's address, its bytes and its number.
  using RowWriter = std::function<void(std::byte*, std::int64_t, int)>;
  // Into storage when it holds the world's layout already (empty: fresh zeroed storage); rows
  // are left as they are where pixels is empty.
  PF_EffectWorld* allocate(Depth depth, int width, int height, int originX, int originY, PixelStorage storage,
                           const RowWriter& pixels);
  const Allocation& find(const PF_EffectWorld& world) const;

  std::map<const void*, std::unique_ptr<Allocation>> worlds_;
  int nextId_ = 1;
  int rowWorkers_ = 0;
  bool linearLight_ = false;
};

}  // namespace simhost
