#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"
#include "overlay/image_slot.h"

void CImageSlot::Composite(const WorkFrameView& work) {
    // The prepared image has the slot's fitted size (its width already a multiple of 4).
    const LayerPixels image = PixelsOf(m_image);
    CompositeImage(TargetOf(work), image, image.width, image.height, m_placement.posX,
                   m_placement.posY, m_placement.opacity);
}
