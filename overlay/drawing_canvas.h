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
    // Sets the canvas up for frames of that size. A canvas that has pixels gets W x H x 4 new
    // bytes that carry over the bytes the old and new canvas have in common and start zero
    // (transparent) elsewhere; an unchanged size changes nothing. When memory is exhausted the
    // canvas is left without pixels.
    void Resize(FrameSize frame);
    // Gives the canvas its pixels, all zero, unless it has them: a stream that never draws never
    // pays for W x H x 4 bytes. Every entry point that writes pixels, and ShowDrawing(true), call
    // it first. False, and nothing to draw on, when the size is 0 or memory is exhausted.
    bool Allocate();

    // The canvas pixels, rows of 4 * Width() bytes; null until Allocate.
    BYTE* Pixels() { return m_canvas.Data(); }
    const BYTE* Pixels() const { return m_canvas.Data(); }
    // The frame size W x H the canvas stands for, with or without pixels.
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
    // The pens clip against the pixels there are: none without a canvas.
    void ClipPensToCanvas();

    PixelBuffer m_canvas;
    LONG m_width = 0;
    LONG m_height = 0;
    Pen m_drawPen = DefaultDrawPen();
    Pen m_erasePen = DefaultErasePen();
    int32_t m_cursorX = 0;  // eraser cursor, canvas pixels
    int32_t m_cursorY = 0;
    bool m_shown = false;
};
