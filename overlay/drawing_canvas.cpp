#include "overlay/drawing_canvas.h"

#include <algorithm>
#include <cstring>

#include "overlay/pen_line.h"
#include "overlay/spray_seed.h"

namespace {

bool IsSized(FrameSize frame) {
    return frame.width > 0 && frame.height > 0;
}

size_t CanvasBytes(FrameSize frame) {
    // Negotiation keeps W x H x 4 within 32 bits.
    return static_cast<size_t>(frame.width) * static_cast<size_t>(frame.height) * 4;
}

}  // namespace

CDrawingCanvas::CDrawingCanvas() : m_sprayRandom(SpraySeed()) {}

void CDrawingCanvas::Resize(FrameSize frame) {
    if (!IsSized(frame)) frame = FrameSize{};
    if (frame.width == m_frame.width && frame.height == m_frame.height) {
        // A shown canvas whose pixels could not be had before gets another try.
        if (m_shown) Allocate();
        return;
    }
    m_frame = frame;
    // Given back before the new canvas is taken; the next frame prepares it at the new size.
    m_prepared.Release();
    if (!m_canvas.Empty() || m_shown) {
        PixelBuffer canvas;
        if (IsSized(m_frame) && canvas.Allocate(CanvasBytes(m_frame))) {
            // Byte for byte, so a drawing keeps its bytes where both sizes have them.
            const size_t bytes = canvas.Size();
            const size_t kept = std::min(m_canvas.Size(), bytes);
            if (kept > 0) std::memcpy(canvas.Data(), m_canvas.Data(), kept);
            std::memset(canvas.Data() + kept, 0, bytes - kept);
        }
        m_canvas = std::move(canvas);
        if (!m_canvas.Empty() && !m_bounds.Reset(m_frame.width, m_frame.height)) m_canvas.Reset();
        // The carried bytes fall into other rows and columns when the width changes.
        if (!m_canvas.Empty()) m_bounds.Scan(m_canvas.Data());
    }
    if (m_canvas.Empty()) m_bounds.Reset(0, 0);
    ClipPensToCanvas();
}

bool CDrawingCanvas::Allocate() {
    if (!m_canvas.Empty()) return true;
    if (!IsSized(m_frame) || !m_canvas.Allocate(CanvasBytes(m_frame))) return false;
    if (!m_bounds.Reset(m_frame.width, m_frame.height)) {
        m_canvas.Reset();
        return false;
    }
    std::memset(m_canvas.Data(), 0, m_canvas.Size());
    ClipPensToCanvas();
    return true;
}

void CDrawingCanvas::RescanRowBounds() {
    if (!m_canvas.Empty()) m_bounds.Scan(m_canvas.Data());
}

void CDrawingCanvas::ClipPensToCanvas() {
    // The stamp kernels clip against these: a missing canvas has no pixels to write.
    const bool drawable = !m_canvas.Empty();
    for (Pen* pen : {&m_drawPen, &m_erasePen}) {
        pen->brush.canvasWidth = drawable ? m_frame.width : 0;
        pen->brush.canvasHeight = drawable ? m_frame.height : 0;
    }
}

void CDrawingCanvas::Stroke(const Pen& pen) {
    // A canvas without pixels is all transparent: paint of alpha 0 (the eraser) changes nothing
    // there, so only other paint brings the pixels into being.
    if (m_canvas.Empty() && (static_cast<BYTE>(pen.brush.alpha) == 0 || !Allocate())) return;
    Brush brush = pen.brush;
    brush.random = &m_sprayRandom;
    DrawPenLine(m_canvas.Data(), {pen.x0, pen.y0}, {pen.x1, pen.y1}, brush, m_bounds);
}

void CDrawingCanvas::Down(Pen& pen, float x, float y) {
    const PenPoint point = MapFirstPoint(x, y, m_frame.width, m_frame.height);
    pen.x0 = pen.x1 = point.x;
    pen.y0 = pen.y1 = point.y;
    Stroke(pen);  // a segment of one point: one stamp
}

void CDrawingCanvas::Move(Pen& pen, float x, float y) {
    const PenPoint point = MapNextPoint(x, y, m_frame.width, m_frame.height);
    pen.x0 = pen.x1;
    pen.y0 = pen.y1;
    pen.x1 = point.x;
    pen.y1 = point.y;
    Stroke(pen);
}

HRESULT CDrawingCanvas::GetPenColor(COLORREF* color) const {
    if (color == nullptr) return S_FALSE;
    *color = m_drawPen.brush.color;
    return S_OK;
}

HRESULT CDrawingCanvas::GetPenOpacity(int* alpha) const {
    if (alpha == nullptr) return S_FALSE;
    *alpha = static_cast<int>(m_drawPen.brush.alpha);
    return S_OK;
}

HRESULT CDrawingCanvas::SetPenOpacity(int alpha) {
    m_drawPen.brush.alpha = static_cast<DWORD>(alpha);
    return S_OK;
}

HRESULT CDrawingCanvas::GetPenMode(int* kind) const {
    if (kind == nullptr) return S_FALSE;
    *kind = m_drawPen.brush.kind;
    return S_OK;
}

HRESULT CDrawingCanvas::SetPen(COLORREF color, int kind) {
    m_drawPen.brush.color = color;
    m_drawPen.brush.kind = ClampTo(kind, kBrushDisc, kLastBrushKind);
    return S_OK;
}

HRESULT CDrawingCanvas::SetPenSize(int radius) {
    m_drawPen.brush.radius = radius;
    m_erasePen.brush.radius = radius;
    return S_OK;
}

HRESULT CDrawingCanvas::PenDown(float x, float y) {
    Down(m_drawPen, x, y);
    return S_OK;
}

HRESULT CDrawingCanvas::PenMove(float x, float y) {
    // Spray dabs are not joined.
    if (m_drawPen.brush.kind == kBrushSpray) return PenDown(x, y);
    Move(m_drawPen, x, y);
    return S_OK;
}

HRESULT CDrawingCanvas::EraserDown(float x, float y) {
    Down(m_erasePen, x, y);
    return S_OK;
}

HRESULT CDrawingCanvas::EraserMove(float x, float y) {
    Move(m_erasePen, x, y);
    return S_OK;
}

HRESULT CDrawingCanvas::ClearDrawing() {
    for (Pen* pen : {&m_drawPen, &m_erasePen}) pen->x0 = pen->y0 = pen->x1 = pen->y1 = 0;
    if (!m_canvas.Empty()) std::memset(m_canvas.Data(), 0, m_canvas.Size());
    m_bounds.Clear();
    return S_OK;
}

HRESULT CDrawingCanvas::IsDrawingShown(bool* shown) const {
    if (shown == nullptr) return S_FALSE;
    *shown = m_shown;
    return S_OK;
}

HRESULT CDrawingCanvas::ShowDrawing(bool show) {
    m_shown = show;
    // A shown layer has pixels to composite once the frame size is known (Resize sees to a size
    // still to come).
    if (show) Allocate();
    return S_OK;
}

HRESULT CDrawingCanvas::SetEraserCursor(float x, float y) {
    const PenPoint point = MapNextPoint(x, y, m_frame.width, m_frame.height);
    m_cursorX = point.x;
    m_cursorY = point.y;
    return S_OK;
}
