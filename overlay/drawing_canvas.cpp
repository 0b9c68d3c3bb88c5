#include "overlay/drawing_canvas.h"

#include <algorithm>
#include <cstring>

namespace {

// W x H x 4; negotiation keeps it within 32 bits.
size_t CanvasBytes(LONG width, LONG height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) * 4
                                   : 0;
}

}  // namespace

void CDrawingCanvas::Resize(FrameSize frame) {
    if (frame.width == m_width && frame.height == m_height) return;
    m_width = frame.width;
    m_height = frame.height;
    if (!m_canvas.Empty()) {
        const size_t bytes = CanvasBytes(m_width, m_height);
        PixelBuffer canvas;
        if (bytes > 0 && canvas.Allocate(bytes)) {
            // Byte for byte, so a drawing keeps its rows' bytes where both sizes have them.
            const size_t kept = std::min(m_canvas.Size(), bytes);
            std::memcpy(canvas.Data(), m_canvas.Data(), kept);
            std::memset(canvas.Data() + kept, 0, bytes - kept);
        }
        m_canvas = std::move(canvas);
    }
    ClipPensToCanvas();
}

bool CDrawingCanvas::Allocate() {
    if (!m_canvas.Empty()) return true;
    const size_t bytes = CanvasBytes(m_width, m_height);
    if (bytes == 0 || !m_canvas.Allocate(bytes)) return false;
    std::memset(m_canvas.Data(), 0, bytes);
    ClipPensToCanvas();
    return true;
}

void CDrawingCanvas::ClipPensToCanvas() {
    // The stamp kernels clip against these: a missing canvas has no pixels to write.
    const bool drawable = !m_canvas.Empty();
    for (Pen* pen : {&m_drawPen, &m_erasePen}) {
        pen->brush.canvasWidth = drawable ? m_width : 0;
        pen->brush.canvasHeight = drawable ? m_height : 0;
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
