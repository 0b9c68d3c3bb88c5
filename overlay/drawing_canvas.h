// CDrawingCanvas: the drawing layer, a canvas of the frame's size on which the host draws free-hand
// strokes with the drawing pen and erases them with the eraser; blended over each frame while it
// is shown. It owns the canvas (W x H pixels of B, G, R, A, alpha the coverage), the two pens, the
// eraser cursor and the shown flag.
//
// Locks: every member is guarded by the filter's settings lock (COverlayFilter::m_csSettings),
// which every caller holds: the control methods (the pen getters too: another host thread may be
// changing the pen), the frame's Composite and Resize, which the frame-buffer allocation calls
// while it also holds the frame lock.
#pragma once

#include "kernels/pixel_buffer.h"
#include "overlay/overlay_settings.h"
#include "overlay/work_frame_view.h"
#include "platform/win32/hresult.h"

class CDrawingCanvas {
  public:
    // Sets the canvas up for frames of that size: a new canvas of W x H x 4 bytes carries over the
    // bytes the old and new canvas have in common (all of them when the size is unchanged) and
    // starts zero (transparent) elsewhere, and both pens clip against the new size. When memory
    // is exhausted the canvas is left without pixels (size 0 x 0) and drawing writes nothing.
    void Resize(FrameSize frame);

    // The canvas pixels, rows of 4 * Width() bytes; null when it has none.
    BYTE* Pixels() { return m_canvas.Data(); }
    const BYTE* Pixels() const { return m_canvas.Data(); }
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }

    const Pen& DrawPen() const { return m_drawPen; }
    const Pen& ErasePen() const { return m_erasePen; }
    int32_t CursorX() const { return m_cursorX; }
    int32_t CursorY() const { return m_cursorY; }
    bool IsShown() const { return m_shown; }

    // The drawing entry points of the control interface, one each; 0 on success, 1 when refused.
    HRESULT GetPenColor(COLORREF* color) const;
    HRESULT GetPenOpacity(int* alpha) const;
    HRESULT SetPenOpacity(int alpha);
    HRESULT GetPenMode(int* kind) const;
    HRESULT SetPen(COLORREF color, int kind);
    HRESULT SetPenSize(int radius);
    HRESULT PenDown(float x, float y);
    HRESULT PenMove(float x, float y);
    HRESULT EraserDown(float x, float y);
    HRESULT EraserMove(float x, float y);
    HRESULT ClearDrawing();
    HRESULT IsDrawingShown(bool* shown) const;
    HRESULT ShowDrawing(bool show);
    HRESULT SetEraserCursor(float x, float y);

    // Composites the shown canvas onto the WorkFrame. Called by the frame in the fixed layer
    // order.
    void Composite(const WorkFrameView& work);

  private:
    PixelBuffer m_canvas;
    LONG m_width = 0;
    LONG m_height = 0;
    Pen m_drawPen = DefaultDrawPen();
    Pen m_erasePen = DefaultErasePen();
    int32_t m_cursorX = 0;  // eraser cursor, canvas pixels
    int32_t m_cursorY = 0;
    bool m_shown = false;
};
