// CDrawingCanvas: the drawing layer, a canvas of the frame's size on which the host draws free-hand
// strokes with the drawing pen and erases them with the eraser; blended over each frame while it
// is shown. It owns the canvas (W x H pixels of B, G, R, A, alpha the coverage) with its per-row
// bounds, its copy as prepared blocks for the frames, the two pens, the spray's generator, the
// eraser cursor and the shown flag.
//
// The canvas's pixels are allocated when the drawing pen first stamps or the layer is first shown
// at a known frame size: a filter whose host never draws holds no canvas. Until then the canvas
// reads as all transparent (an eraser has nothing to clear), the pens clip against a canvas of
// 0 x 0, and points are still recorded against the frame size.
//
// Locks: every member is guarded by the filter's settings lock (COverlayFilter::m_csSettings),
// which every caller holds: the control methods (the pen getters too: another host thread may be
// changing the pen), the frame's Composite and Resize, which the frame-buffer allocation calls
// while it also holds the frame lock.
#pragma once

#include "kernels/pixel_buffer.h"
#include "kernels/spray_random.h"
#include "overlay/canvas_row_bounds.h"
#include "overlay/overlay_settings.h"
#include "overlay/pen_point.h"
#include "overlay/prepared_canvas.h"
#include "overlay/work_frame_view.h"
#include "platform/win32/hresult.h"

class CDrawingCanvas {
  public:
    // The spray's generator is seeded from QX_SEED when it is set, else from the time.
    CDrawingCanvas();
    CDrawingCanvas(const CDrawingCanvas&) = delete;
    CDrawingCanvas& operator=(const CDrawingCanvas&) = delete;

    // Sets the canvas up for frames of that size; an unchanged size changes nothing. A canvas that
    // has pixels (or is shown) gets W x H x 4 new bytes that carry over the bytes the old and new
    // canvas have in common, zero elsewhere; its row bounds are found again from the pixels. When
    // memory is exhausted the canvas is left without pixels and drawing writes nothing.
    void Resize(FrameSize frame);
    // Gives the canvas its pixels, all zero, unless it has them: a stream that never draws never
    // pays for W x H x 4 bytes. The drawing pen's first stamp and ShowDrawing(true) call it. False,
    // and nothing to draw on, when the size is 0 or memory is exhausted.
    bool Allocate();
    // Finds the row bounds again from the pixels, after they were written other than through
    // the pens (tests); the next Composite prepares every row again.
    void RescanRowBounds();

    // The canvas's size: the frame's W x H (0 x 0 before the size is known).
    LONG Width() const { return m_frame.width; }
    LONG Height() const { return m_frame.height; }
    // The canvas pixels, rows of 4 * Width() bytes; null while the canvas has none (before it is
    // first drawn on or shown, or when memory ran out), which reads as all transparent.
    BYTE* Pixels() { return m_canvas.Data(); }
    const BYTE* Pixels() const { return m_canvas.Data(); }
    // For each row of the canvas, the columns that may hold a non-zero alpha: every other pixel is
    // transparent. Generous, never too small; see canvas_row_bounds.h for how to read them. Has
    // Height() rows while Pixels() is not null, none otherwise. Writing Pixels() directly leaves
    // them, and the prepared copy the frames composite, stale until RescanRowBounds.
    const CanvasRowBounds& RowBounds() const { return m_bounds; }
    // The canvas as prepared blocks, as the last Composite left it (tests).
    const PreparedCanvas& Prepared() const { return m_prepared; }

    const Pen& DrawPen() const { return m_drawPen; }
    const Pen& ErasePen() const { return m_erasePen; }
    int32_t CursorX() const { return m_cursorX; }
    int32_t CursorY() const { return m_cursorY; }
    bool IsShown() const { return m_shown; }

    // The drawing entry points of the control interface, one each. All return 0 except the
    // getters given a null pointer, which return 1.
    HRESULT GetPenColor(COLORREF* color) const;
    HRESULT GetPenOpacity(int* alpha) const;  // the whole stored value
    HRESULT SetPenOpacity(int alpha);         // stored as given; only its low byte paints
    HRESULT GetPenMode(int* kind) const;
    HRESULT SetPen(COLORREF color, int kind);  // kind clamped to 0..4
    HRESULT SetPenSize(int radius);            // both pens, stored as given
    // A stroke starts: the point (first-point mapping) becomes both ends of the pen's segment,
    // and the brush is stamped once there.
    HRESULT PenDown(float x, float y);
    // The segment from the pen's last point to the new one (next-point mapping) is drawn; with
    // the spray every move is a new dab, as PenDown.
    HRESULT PenMove(float x, float y);
    HRESULT EraserDown(float x, float y);
    HRESULT EraserMove(float x, float y);
    // Zeroes both pens' points and every canvas byte.
    HRESULT ClearDrawing();
    HRESULT IsDrawingShown(bool* shown) const;
    // Shows or hides the layer; the canvas content stays.
    HRESULT ShowDrawing(bool show);
    // Stores the next-point mapping of the point as the eraser cursor; the canvas is not touched.
    HRESULT SetEraserCursor(float x, float y);
    // Starts the spray's random sequence again from `seed`.
    void SeedSpray(uint32_t seed) { m_sprayRandom.Seed(seed); }

    // The frame's step, once per frame: brings the prepared copy up to date with the rows the
    // strokes changed. Then CompositeBand composites the shown canvas onto each band of the
    // WorkFrame. Called by the frame in the fixed layer order.
    void BeginFrame();
    void CompositeBand(const WorkFrameView& work) const;
    // Both over the whole WorkFrame.
    void Composite(const WorkFrameView& work);

  private:
    // The pens clip against the pixels there are: none without a canvas.
    void ClipPensToCanvas();
    void Down(Pen& pen, float x, float y);
    void Move(Pen& pen, float x, float y);
    // The segment from (x0, y0) to (x1, y1) of `pen`, stamped into the canvas.
    void Stroke(const Pen& pen);

    FrameSize m_frame;
    PixelBuffer m_canvas;
    // Also marks the rows changed since m_prepared was last brought up to date.
    CanvasRowBounds m_bounds;
    PreparedCanvas m_prepared;
    bool m_preparedThisFrame = false;  // whether this frame draws from m_prepared (BeginFrame)
    SprayRandom m_sprayRandom;
    Pen m_drawPen = DefaultDrawPen();
    Pen m_erasePen = DefaultErasePen();
    int32_t m_cursorX = 0;  // eraser cursor, canvas pixels
    int32_t m_cursorY = 0;
    bool m_shown = false;
};
