// IOverlayControl for the drawing layer: each method takes the settings lock and hands the call to
// the drawing canvas.
#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::GetPenColor(COLORREF* color) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.GetPenColor(color);
}
STDMETHODIMP COverlayFilter::GetPenOpacity(int* alpha) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.GetPenOpacity(alpha);
}
STDMETHODIMP COverlayFilter::SetPenOpacity(int alpha) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.SetPenOpacity(alpha);
}
STDMETHODIMP COverlayFilter::GetPenMode(int* kind) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.GetPenMode(kind);
}
STDMETHODIMP COverlayFilter::SetPen(COLORREF color, int kind) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.SetPen(color, kind);
}
STDMETHODIMP COverlayFilter::SetPenSize(int radius) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.SetPenSize(radius);
}
STDMETHODIMP COverlayFilter::PenDown(float x, float y) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.PenDown(x, y);
}
STDMETHODIMP COverlayFilter::PenMove(float x, float y) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.PenMove(x, y);
}
STDMETHODIMP COverlayFilter::EraserDown(float x, float y) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.EraserDown(x, y);
}
STDMETHODIMP COverlayFilter::EraserMove(float x, float y) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.EraserMove(x, y);
}
STDMETHODIMP COverlayFilter::ClearDrawing() {
    CAutoLock lock(&m_csSettings);
    return m_drawing.ClearDrawing();
}
STDMETHODIMP COverlayFilter::IsDrawingShown(bool* shown) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.IsDrawingShown(shown);
}
STDMETHODIMP COverlayFilter::ShowDrawing(bool show) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.ShowDrawing(show);
}
STDMETHODIMP COverlayFilter::SetEraserCursor(float x, float y) {
    CAutoLock lock(&m_csSettings);
    return m_drawing.SetEraserCursor(x, y);
}
