// The image slot's renderer: turns a loaded bitmap into the slot's prepared image once per render
// call. The bitmap is copied through a screen-compatible bitmap whose spare columns are magenta,
// read back as 32-bit rows and scaled to the fitted size. The result is bytes B, G, R, 0, the key
// colour 0x00FF00FF wherever the bitmap does not reach (and where the bitmap itself is magenta),
// with each row's first and last non-key column.
#pragma once

#include "overlay/image_fit.h"
#include "overlay/layer_image.h"
#include "overlay/loaded_bitmap.h"

// Prepares `bitmap` at `fit` (which must be usable) into *image. False when a GDI call or an
// allocation fails; *image is then untouched.
bool RenderImageLayer(const LoadedBitmap& bitmap, const ImageFit& fit, LayerImage* image);
