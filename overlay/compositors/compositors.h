// The four layer compositors: each places its layer's prepared pixels onto the YUY2 WorkFrame, in
// place, clipped to the frame. Each catches whatever goes wrong inside it and returns, so the frame
// goes on with the next layer.
//
// Every compositor has two paths with the same result byte for byte:
//   kReference  the whole-region sequence: convert the region under the layer to BGRA, key or
//               blend the layer onto it, convert it back; then only the pixel pairs the layer
//               writes are stored (a pair it leaves out keeps its four bytes, where converting
//               there and back would shift its chroma). Kept as the tests' reference.
//   kFast       the fused rows (kernels/composite_rows.h) over the columns each row's coverage
//               names, so a sparse layer costs only what it covers.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>

#include "kernels/brush.h"
#include "overlay/row_span.h"
#include "platform/win32/types.h"

class PreparedCanvas;

enum class CompositePath { kFast, kReference };

// The picture the layers are drawn into: YUY2, rows of 2 * width bytes top to bottom. Layers are
// placed on the whole picture; only rows bandTop..bandEnd - 1 are written, so a frame can be
// composited band by band (each band after the last, the per-frame steps once before the first)
// with the bytes of compositing it whole.
struct FrameTarget {
    BYTE* pixels = nullptr;
    LONG width = 0;  // W, even
    LONG height = 0;
    LONG bandTop = 0;
    LONG bandEnd = INT32_MAX;
};

// A layer's prepared pixels: BGRA rows of 4 * width bytes, or YUY2 rows of 2 * width bytes.
struct LayerPixels {
    const BYTE* pixels = nullptr;
    LONG width = 0;
    LONG height = 0;
    bool yuy2 = false;
    DWORD key = 0;  // BGRA: the colour that is left out (the renderer's key)
    // The columns of an image row outside which every pixel is the key (generous is fine, too
    // small is not); without it every column may be covered.
    std::function<RowSpan(LONG row)> coverage;
};

// A keyed image prepared at its opacity as weighted rows (kernels/weighted_rows.h): per row of the
// image, `width` colour words, then `width` red-and-weight words.
struct WeightedPixels {
    const uint16_t* words = nullptr;
    LONG width = 0;
    LONG height = 0;
    const uint16_t* Colour(LONG row) const { return words + ptrdiff_t{2} * width * row; }
    const uint16_t* RedWeight(LONG row) const { return Colour(row) + width; }
};

// The caption at posX, posY (0..100 percent of the free width and height), its left column rounded
// up to even. BGRA layers are keyed with their key; YUY2 layers (an opaque box) are copied.
void CompositeCaption(const FrameTarget& frame, const LayerPixels& caption, int32_t posX,
                      int32_t posY, CompositePath path = CompositePath::kFast);

// An image slot prepared at fittedWidth x fittedHeight (the fitted size before its width is
// rounded up to a multiple of 4: the layer's rows are that rounded width). Not drawn below 8 x 4.
// Keyed with its key, then blended with opacity (1..256) or, at 0, copied. `weighted`, when
// given, is the same image prepared at this opacity (1..255): the fast path draws from it, with
// the same bytes. One of another size is not used.
void CompositeImage(const FrameTarget& frame, const LayerPixels& image, LONG fittedWidth,
                    LONG fittedHeight, int32_t posX, int32_t posY, int32_t opacity,
                    CompositePath path = CompositePath::kFast,
                    const WeightedPixels* weighted = nullptr);

// The ticker's look and motion settings.
struct TickerLook {
    bool vertical = false;       // scrolls bottom to top; otherwise right to left
    COLORREF backColor = 0;      // top byte 0xFF: transparent, keyed with its key; else the
                                 // layer is YUY2 on an opaque box
    int32_t align = 0;           // horizontal: 1 bottom, else top; vertical: 0 left, 1 centre,
                                 // 2 right, else left
    int32_t repeatSeconds = -1;  // pause between passes; negative: one pass
    double speed = 0.0;          // pixels per frame
    double frameRate = 25.0;
};
// Where the ticker is: the ticker layer's own record, handed to its compositor by reference and
// advanced by every composited frame.
struct TickerMotion {
    int32_t pos = 0;           // pixels along the scroll axis
    double fraction = 0.0;     // sub-pixel motion carried between frames
    double pauseFrames = 0.0;  // frames still to wait before the next pass
};
enum class TickerOutcome {
    kShown,    // the ticker stays shown
    kPassEnd,  // its last pass ended on this frame: hide it from the next frame on
};
// One frame of the ticker: where it is drawn, decided and moved once per frame.
struct TickerFrame {
    bool drawn = false;  // false while it waits in a pause
    int32_t pos = 0;     // the position the frame began with
    TickerOutcome outcome = TickerOutcome::kShown;
};
// The per-frame step: takes one frame of a pause, or notes the position and advances the motion.
TickerFrame BeginTickerFrame(const FrameTarget& frame, const LayerPixels& ticker,
                             const TickerLook& look, TickerMotion& motion);
// Draws the ticker of a begun frame into the frame's band.
void CompositeTickerBand(const FrameTarget& frame, const LayerPixels& ticker,
                         const TickerLook& look, const TickerFrame& at,
                         CompositePath path = CompositePath::kFast);
// Both steps over the frame: draws the ticker at the position the frame began with, then
// advances it.
TickerOutcome CompositeTicker(const FrameTarget& frame, const LayerPixels& ticker,
                              const TickerLook& look, TickerMotion& motion,
                              CompositePath path = CompositePath::kFast);
// True when this frame's CompositeTicker of a shown ticker paints the whole frame (vertical, on an
// opaque box, not waiting in a pause), so the frame needs no copy of its input picture.
bool TickerPaintsWholeFrame(const TickerLook& look, const TickerMotion& motion);

// The drawing canvas (canvas.width x canvas.height BGRA with coverage in alpha, the frame's size;
// blended by the source-alpha rule). canvas.coverage gives each row's columns that may hold a
// non-zero alpha. With a cursor brush the eraser cursor is stamped on the picture (not on the
// canvas) at cursorX, cursorY, white and opaque. `prepared`, when given, is the same canvas as
// prepared blocks, up to date: the fast path composites the rows the cursor leaves alone from
// it, and the canvas itself only where the cursor is merged in. One of another size is not used.
void CompositeDrawing(const FrameTarget& frame, const LayerPixels& canvas, const Brush* cursor,
                      LONG cursorX, LONG cursorY, CompositePath path = CompositePath::kFast,
                      const PreparedCanvas* prepared = nullptr);
