#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"
#include "overlay/image_slot.h"

void CImageSlot::Composite(const WorkFrameView& work) {
    // The size the renderer prepared the image at, by the same computation.
    const ImageFit fit = FitSize(FrameSize{work.width, work.height});
    CompositeImage(TargetOf(work), PixelsOf(m_image), fit.width, fit.height, m_placement.posX,
                   m_placement.posY, m_placement.opacity);
}
