// SharedBitmap: an image slot's loaded bitmap, shared with a host's thread that fits it to the
// slot ahead of a RenderImage (ILayerPreparation), so that a bitmap the slot lets go of stays until
// that fit is done. A bitmap is selected into one device context at a time, so the fits of one
// bitmap take turns: FitSharedBitmap holds `fitting` for the whole render (a slot's own fit that
// comes while the host fits the same bitmap waits for that one fit, no longer than its own).
#pragma once

#include <memory>
#include <mutex>
#include <utility>

#include "overlay/image_fit.h"
#include "overlay/image_renderer.h"
#include "overlay/layer_image.h"
#include "overlay/loaded_bitmap.h"

struct SharedBitmap {
    explicit SharedBitmap(LoadedBitmap loaded) : bitmap(std::move(loaded)) {}
    LoadedBitmap bitmap;  // not changed while shared
    std::mutex fitting;
};

// RenderImageLayer of the shared bitmap, its turn taken.
inline bool FitSharedBitmap(SharedBitmap& shared, const ImageFit& fit, LayerImage* image) {
    std::lock_guard lock(shared.fitting);
    return RenderImageLayer(shared.bitmap, fit, image);
}
