#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"
#include "overlay/drawing_canvas.h"

void CDrawingCanvas::Composite(const WorkFrameView& work) {
    LayerPixels canvas;
    canvas.pixels = m_canvas.Data();
    canvas.width = m_width;
    canvas.height = m_height;
    // The eraser cursor shows while the drawing pen is the eraser-square kind.
    const Brush* cursor = m_drawPen.brush.kind == 4 ? &m_erasePen.brush : nullptr;
    CompositeDrawing(TargetOf(work), canvas, cursor, m_cursorX, m_cursorY);
}
