#include "overlay/drawing_canvas.h"

#include <algorithm>
#include <cstring>

void CDrawingCanvas::Resize(FrameSize frame) {
    const bool sized = frame.width > 0 && frame.height > 0;
    // Negotiation keeps W x H x 4 within 32 bits.
    const size_t bytes =
        sized ? static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4 : 0;

    PixelBuffer canvas;
    if (sized && canvas.Allocate(bytes)) {
        // Byte for byte, so an unchanged size keeps the drawing exactly.
        const size_t kept = std::min(m_canvas.Size(), bytes);
        if (kept > 0) std::memcpy(canvas.Data(), m_canvas.Data(), kept);
        std::memset(canvas.Data() + kept, 0, bytes - kept);
    }
    m_canvas = std::move(canvas);
    m_width = m_canvas.Empty() ? 0 : frame.width;
    m_height = m_canvas.Empty() ? 0 : frame.height;

    // The stamp kernels clip against these: a missing canvas has no pixels to write.
    for (Pen* pen : {&m_drawPen, &m_erasePen}) {
        pen->brush.canvasWidth = m_width;
        pen->brush.canvasHeight = m_height;
    }
}

// The drawing layer's pens and strokes land later; until then every entry point is refused with 1
// and changes nothing.
HRESULT CDrawingCanvas::GetPenColor(COLORREF*) const {
    return S_FALSE;
}
HRESULT CDrawingCanvas::GetPenOpacity(int*) const {
    return S_FALSE;
}
HRESULT CDrawingCanvas::SetPenOpacity(int) {
    return S_FALSE;
}
HRESULT CDrawingCanvas::GetPenMode(int*) const {
    return S_FALSE;
}
HRESULT CDrawingCanvas::SetPen(COLORREF, int) {
    return S_FALSE;
}
HRESULT CDrawingCanvas::SetPenSize(int) {
    return S_FALSE;
}
HRESULT CDrawingCanvas::PenDown(float, float) {
    return S_FALSE;
}
HRESULT CDrawingCanvas::PenMove(float, float) {
    return S_FALSE;
}
HRESULT CDrawingCanvas::EraserDown(float, float) {
    return S_FALSE;
}
HRESULT CDrawingCanvas::EraserMove(float, float) {
    return S_FALSE;
}
HRESULT CDrawingCanvas::ClearDrawing() {
    return S_FALSE;
}
HRESULT CDrawingCanvas::IsDrawingShown(bool*) const {
    return S_FALSE;
}
HRESULT CDrawingCanvas::ShowDrawing(bool) {
    return S_FALSE;
}
HRESULT CDrawingCanvas::SetEraserCursor(float, float) {
    return S_FALSE;
}

void CDrawingCanvas::Composite(const WorkFrameView& /*work*/) {
    // The canvas compositor lands later; ShowDrawing refuses every call yet, so nothing is ever
    // shown here.
}
