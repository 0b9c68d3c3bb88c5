#include "overlay/compositors/compositors.h"
#include "overlay/compositors/layer_views.h"
#include "overlay/drawing_canvas.h"

void CDrawingCanvas::BeginFrame() {
    // Without memory for the copy the canvas is composited directly; the rows changed meanwhile
    // stay marked for the copy.
    m_preparedThisFrame = m_bounds.Height() == Height() && m_prepared.Update(Pixels(), m_bounds);
}

void CDrawingCanvas::CompositeBand(const WorkFrameView& work) const {
    LayerPixels canvas;
    canvas.pixels = m_canvas.Data();
    canvas.width = Width();
    canvas.height = Height();
    // Only the columns a stamp may have reached; no pixel outside them has coverage.
    // Without bounds for every row, every column counts.
    const CanvasRowBounds& bounds = m_bounds;
    if (bounds.Height() == Height()) {
        canvas.coverage = [&bounds](LONG row) { return bounds.Row(row); };
    }
    // The eraser cursor shows while the drawing pen is the eraser-square kind.
    const Brush* cursor = m_drawPen.brush.kind == kBrushEraserSquare ? &m_erasePen.brush : nullptr;
    CompositeDrawing(TargetOf(work), canvas, cursor, m_cursorX, m_cursorY, CompositePath::kFast,
                     m_preparedThisFrame ? &m_prepared : nullptr);
}

void CDrawingCanvas::Composite(const WorkFrameView& work) {
    BeginFrame();
    CompositeBand(work);
}
