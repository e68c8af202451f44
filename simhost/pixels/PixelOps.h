// The host's pixel callbacks: PF_FILL, PF_COPY and transfer_rect, on worlds of a WorldStore.
// Rectangles and points may be anything an A_long holds: each is clipped against the worlds.
// Malformed calls throw HostCallError; success returns PF_Err_NONE.
#pragma once

#include "HostRecords.h"
#include "WorldStore.h"

namespace simhost {

// A null rect fills the whole world; the 8-bit colour is converted to the world's depth.
PF_Err FillWorld(WorldStore& store, const PF_Pixel* color, const PF_LRect* rect, PF_EffectWorld* world);

// Copies pixels unchanged between worlds of one depth. Null rects mean the whole world;
// both rects must be of one size (no scaling).
PF_Err CopyWorld(WorldStore& store, const PF_EffectWorld* src, PF_EffectWorld* dst, const PF_LRect* srcRect,
                 const PF_LRect* dstRect);

// Blends srcRect of src (null: all of it) into dst with its top-left pixel at (destX, destY).
// Straight alpha only, no mask world; the modes are described in docs/transfer-modes.md.
PF_Err TransferRect(WorldStore& store, PF_Quality quality, PF_ModeFlags flags, PF_Field field, const PF_LRect* srcRect,
                    const PF_EffectWorld* src, const PF_CompositeMode* mode, const PF_MaskWorld* mask, A_long destX,
                    A_long destY, PF_EffectWorld* dst);

}  // namespace simhost
