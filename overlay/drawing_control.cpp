// IOverlayControl for the drawing layer: each method is one control call (control_call.h) on the
// drawing canvas, whose methods check their own arguments.
#include "overlay/overlay_filter.h"

// The canvas answers 1 when color is null; otherwise it writes the drawing pen's color and answers
// 0.
STDMETHODIMP COverlayFilter::GetPenColor(COLORREF* color) {
    return Call(&m_drawing, [&](const CDrawingCanvas& d) { return d.GetPenColor(color); });
}
STDMETHODIMP COverlayFilter::GetPenOpacity(int* alpha) {
    return Call(&m_drawing, [&](const CDrawingCanvas& d) { return d.GetPenOpacity(alpha); });
}
// Stored as given, even out of range; only the low byte paints, and a low byte of 0 never
// allocates a missing canvas.
STDMETHODIMP COverlayFilter::SetPenOpacity(int alpha) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.SetPenOpacity(alpha); });
}
STDMETHODIMP COverlayFilter::GetPenMode(int* kind) {
    return Call(&m_drawing, [&](const CDrawingCanvas& d) { return d.GetPenMode(kind); });
}
// The kind is clamped into the brush kinds before it is stored; the color is kept as given.
STDMETHODIMP COverlayFilter::SetPen(COLORREF color, int kind) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.SetPen(color, kind); });
}
// One radius serves both the drawing pen and the eraser.
STDMETHODIMP COverlayFilter::SetPenSize(int radius) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.SetPenSize(radius); });
}
// Both ends of the segment are set to this point and stamped once; a stamp of nonzero opacity
// allocates the canvas.
STDMETHODIMP COverlayFilter::PenDown(float x, float y) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.PenDown(x, y); });
}
// With the spray kind, each move is a new dab at the new point, not a line.
STDMETHODIMP COverlayFilter::PenMove(float x, float y) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.PenMove(x, y); });
}
STDMETHODIMP COverlayFilter::EraserDown(float x, float y) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.EraserDown(x, y); });
}
STDMETHODIMP COverlayFilter::EraserMove(float x, float y) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.EraserMove(x, y); });
}
// Keeps the canvas allocated, all zero.
STDMETHODIMP COverlayFilter::ClearDrawing() {
    return Call(&m_drawing, [](CDrawingCanvas& d) { return d.ClearDrawing(); });
}
STDMETHODIMP COverlayFilter::IsDrawingShown(bool* shown) {
    return Call(&m_drawing, [&](const CDrawingCanvas& d) { return d.IsDrawingShown(shown); });
}
// Showing allocates the canvas at the known frame size; hiding keeps the content.
STDMETHODIMP COverlayFilter::ShowDrawing(bool show) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.ShowDrawing(show); });
}
// Moves only the cursor; no stroke is stamped.
STDMETHODIMP COverlayFilter::SetEraserCursor(float x, float y) {
    return Call(&m_drawing, [&](CDrawingCanvas& d) { return d.SetEraserCursor(x, y); });
}
