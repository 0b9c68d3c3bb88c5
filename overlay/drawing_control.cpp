// IOverlayControl for the drawing layer: the pen, the eraser and the canvas.
//
// Not built yet: the drawing layer comes with the canvas-and-pens work. Until then every method
// here refuses the call with 1, writes no output and changes nothing; the pens' defaults are
// already in the settings and the canvas is already allocated with the frame buffers.
#include "overlay/overlay_filter.h"

// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::GetPenColor(COLORREF*) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::GetPenOpacity(int*) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::SetPenOpacity(int) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::GetPenMode(int*) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::SetPen(COLORREF, int) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::SetPenSize(int) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::PenDown(float, float) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::PenMove(float, float) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::EraserDown(float, float) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::EraserMove(float, float) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::ClearDrawing() {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::IsDrawingShown(bool*) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::ShowDrawing(bool) {
    return S_FALSE;
}
// Not built yet: returns 1.
STDMETHODIMP COverlayFilter::SetEraserCursor(float, float) {
    return S_FALSE;
}
