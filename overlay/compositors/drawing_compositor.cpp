// The drawing canvas blended over the whole frame by each pixel's alpha, and the eraser cursor
// stamped on the picture.
#include <algorithm>
#include <cstdint>
#include <cstring>

#include "kernels/blend.h"
#include "kernels/composite_rows.h"
#include "kernels/convert.h"
#include "kernels/prepared_blocks.h"
#include "overlay/compositors/compositors.h"
#include "overlay/compositors/frame_region.h"
#include "overlay/compositors/keyed_region.h"
#include "overlay/compositors/temporary_buffer.h"
#include "overlay/prepared_canvas.h"

namespace {

// The cursor brush: the eraser's shape and size in opaque white, on a canvas of width x height.
Brush CursorBrush(const Brush& eraser, LONG width, LONG height) {
    Brush brush = eraser;
    brush.color = 0x00FFFFFF;
    brush.alpha = 255;
    brush.canvasWidth = width;
    brush.canvasHeight = height;
    return brush;
}

bool AlphaAt(const BYTE* p, size_t i) {
    return p[4 * i + 3] != 0;
}

// The literal sequence over the whole frame. The cursor is stamped on a transparent layer of its
// own and blended on by the same rule (an opaque stamp replaces all four bytes either way), so
// that its pixels count as written.
void DrawingReference(const FrameTarget& frame, const LayerPixels& canvas, const Brush* cursor,
                      LONG cursorX, LONG cursorY) {
    const LONG W = frame.width, H = frame.height, stride = 2 * W;
    const size_t pixels = size_t(W) * size_t(H);
    PixelBuffer picture = TemporaryBuffer(4 * pixels), yuy2 = TemporaryBuffer(2 * pixels);
    PixelBuffer cursorLayer;
    Yuy2ToRgb32Rows(frame.pixels, picture.Data(), frame.pixels + ptrdiff_t{H} * stride, stride,
                    4 * W, stride);
    BlendSourceAlpha(canvas.pixels, picture.Data(), W, H);
    if (cursor != nullptr) {
        cursorLayer = TemporaryBuffer(4 * pixels);
        StampBrushAt(cursorLayer.Data(), cursorX, cursorY, CursorBrush(*cursor, W, H));
        BlendSourceAlpha(cursorLayer.Data(), picture.Data(), W, H);
    }
    Rgb32ToYuy2Rows(picture.Data(), yuy2.Data(), 4 * W, stride, W, H);
    // Every row converts on its own, so the band's rows are stored and the others left alone.
    const size_t firstPair = size_t(std::clamp<LONG>(frame.bandTop, 0, H)) * size_t(W) / 2;
    const size_t endPair = size_t(std::clamp<LONG>(frame.bandEnd, 0, H)) * size_t(W) / 2;
    for (size_t k = firstPair; k < endPair; ++k) {
        bool written = AlphaAt(canvas.pixels, 2 * k) || AlphaAt(canvas.pixels, 2 * k + 1);
        if (cursor != nullptr) {
            written = written || AlphaAt(cursorLayer.Data(), 2 * k) ||
                      AlphaAt(cursorLayer.Data(), 2 * k + 1);
        }
        if (written) std::memcpy(frame.pixels + 4 * k, yuy2.Data() + 4 * k, 4);
    }
}

// The cursor stamped on a band of whole canvas rows that holds every pixel the stamp paints: the
// rows within the radius of the centre's row, by the same rule as the eraser's stamp (only the
// part of the imprint inside the canvas, never wrapped into another row).
struct CursorBand {
    PixelBuffer pixels;
    LONG top = 0, rows = 0;
    LONG left = 0, right = 0;  // columns [left, right) may be stamped

    bool Holds(LONG y) const { return y >= top && y < top + rows; }
    const BYTE* Row(LONG y, LONG width) const {
        return pixels.Data() + (ptrdiff_t{y - top} * width) * 4;
    }
};

// The rows [top, bottom) and columns [left, right) the cursor may stamp, the eraser's own stamp
// cut at the canvas's edges; no rows when it has no radius or reaches no column.
struct CursorBox {
    int64_t top = 0, bottom = 0;
    LONG left = 0, right = 0;
};
CursorBox CursorBoxOf(const Brush& eraser, LONG W, LONG H, LONG cursorX, LONG cursorY) {
    CursorBox box;
    const int64_t r = std::max<LONG>(eraser.radius, 0);
    if (r == 0) return box;
    const int64_t left = std::max<int64_t>(int64_t{cursorX} - r, 0);
    const int64_t right = std::min<int64_t>(int64_t{cursorX} + r, W);
    if (left >= right) return box;  // no column of the canvas
    box.top = std::max<int64_t>(int64_t{cursorY} - r, 0);
    box.bottom = std::max(box.top, std::min<int64_t>(int64_t{cursorY} + r + 1, H));
    box.left = static_cast<LONG>(left);
    box.right = static_cast<LONG>(right);
    return box;
}

// Whether the cursor's rows meet rows [bandTop, bandEnd).
bool CursorRows(const Brush& eraser, LONG W, LONG H, LONG cursorX, LONG cursorY, LONG bandTop,
                LONG bandEnd) {
    const CursorBox box = CursorBoxOf(eraser, W, H, cursorX, cursorY);
    return box.top < box.bottom && box.top < bandEnd && box.bottom > bandTop;
}

CursorBand StampCursor(const Brush& eraser, LONG W, LONG H, LONG cursorX, LONG cursorY) {
    CursorBand band;
    const CursorBox box = CursorBoxOf(eraser, W, H, cursorX, cursorY);
    const int64_t top = box.top, bottom = box.bottom;  // rows [top, bottom)
    band.left = box.left;
    band.right = box.right;
    if (top >= bottom) return band;
    band.top = static_cast<LONG>(top);
    band.rows = static_cast<LONG>(bottom - top);
    band.pixels = TemporaryBuffer(size_t(band.rows) * size_t(W) * 4);
    // The band's rows are the canvas's from `top`: the same stamp, clipped by the same rule.
    StampBrushAt(band.pixels.Data(), cursorX, cursorY - top, CursorBrush(eraser, W, band.rows));
    return band;
}

// A sparse drawing's rows are a few blocks each, scattered through the prepared copy and read from
// a frame just written: too little of each for the hardware prefetcher to catch on, so each short
// row's blocks and frame lines are asked for a few rows ahead (its places two lookaheads ahead).
// Long rows are left to the hardware, which streams them; prefetching them too costs time.
constexpr LONG kPrefetchRowsAhead = 4;
constexpr size_t kPrefetchBlocksAtMost = 8;
// Rows whose blocks are composited in one call: enough that a tier carries its work across rows,
// few enough that their blocks, asked for kPrefetchRowsAhead rows before they are gathered, are
// still in the cache.
constexpr size_t kPreparedRowsAtOnce = 8;

// Row y's places, every cache line of them (a short row's few places may still span two).
void PrefetchPlaces(const PreparedCanvas& prepared, LONG y) {
    const size_t count = std::min(prepared.Count(y), kPrefetchBlocksAtMost);
    const uintptr_t first = reinterpret_cast<uintptr_t>(prepared.Places(y));
    const uintptr_t last = first + std::max<size_t>(count, 1) * sizeof(PreparedBlockPlace) - 1;
    for (uintptr_t line = first / 64; line <= last / 64; ++line) {
        __builtin_prefetch(reinterpret_cast<const void*>(line * 64));
    }
}

void PrefetchPreparedRow(const FrameTarget& frame, const PreparedCanvas& prepared, LONG y) {
    const size_t count = prepared.Count(y);
    if (count > kPrefetchBlocksAtMost) return;
    const BYTE* blocks = reinterpret_cast<const BYTE*>(prepared.Blocks(y));
    const PreparedBlockPlace* places = prepared.Places(y);
    for (size_t b = 0; b < count; ++b) {
        static_assert(sizeof(PreparedBlock) == 128, "two cache lines");
        __builtin_prefetch(blocks + b * sizeof(PreparedBlock));
        __builtin_prefetch(blocks + b * sizeof(PreparedBlock) + 64);
        const BYTE* pairs = FramePixel(frame, LONG(places[b].column), y);
        __builtin_prefetch(pairs);
        // The pair after the block, the last pixel's chroma neighbour, lies in the next line; the
        // row reads it only where the block's last pair is written.
        if ((places[b].pairs >> (places[b].pixels / 2 - 1)) & 1) {
            __builtin_prefetch(pairs + 2 * size_t{places[b].pixels});
        }
    }
}

void DrawingFast(const FrameTarget& frame, const LayerPixels& canvas, const Brush* cursor,
                 LONG cursorX, LONG cursorY, const PreparedCanvas* prepared) {
    const LONG W = frame.width, H = frame.height;
    const LONG bandTop = std::clamp<LONG>(frame.bandTop, 0, H);
    const LONG bandEnd = std::clamp<LONG>(frame.bandEnd, bandTop, H);
    CursorBand band;
    PixelBuffer merged;
    // The cursor is stamped whole for every band its rows reach, so a band edge through it
    // changes nothing.
    if (cursor != nullptr && CursorRows(*cursor, W, H, cursorX, cursorY, bandTop, bandEnd)) {
        band = StampCursor(*cursor, W, H, cursorX, cursorY);
        if (band.rows > 0) merged = TemporaryBuffer(size_t(W) * 4);
    }
    const bool cursorShown = band.rows > 0 && band.left < band.right;
    // Rows of prepared blocks go to the kernel a few at a time (see CompositePreparedRows).
    PreparedRow rows[kPreparedRowsAtOnce];
    size_t rowCount = 0;
    for (LONG y = bandTop; y < bandEnd; ++y) {
        if (prepared != nullptr && !(cursorShown && band.Holds(y))) {
            if (y + 2 * kPrefetchRowsAhead < H)
                PrefetchPlaces(*prepared, y + 2 * kPrefetchRowsAhead);
            if (y + kPrefetchRowsAhead < H) {
                PrefetchPreparedRow(frame, *prepared, y + kPrefetchRowsAhead);
            }
            if (const size_t count = prepared->Count(y); count > 0) {
                rows[rowCount++] = {FramePixel(frame, 0, y), prepared->Blocks(y),
                                    prepared->Places(y), count};
                if (rowCount == kPreparedRowsAtOnce) {
                    CompositePreparedRows(rows, rowCount, size_t(W));
                    rowCount = 0;
                }
            }
            continue;
        }
        RowSpan covered{0, W - 1};
        if (canvas.coverage) covered = canvas.coverage(y);
        // An empty span is first 0, end 0: nothing of the canvas, the cursor's band alone.
        LONG first = std::max<LONG>(covered.first, 0), end = std::min<LONG>(covered.End(), W);
        const BYTE* canvasRow = LayerPixel(canvas, 0, y);
        BYTE* frameRow = FramePixel(frame, 0, y);
        if (cursorShown && band.Holds(y)) {
            // The cursor's opaque pixels replace the canvas's in one merged row.
            const BYTE* cursorRow = band.Row(y, W);
            if (first >= end) first = band.left, end = band.right;
            // Whole pairs: the row kernel reads both pixels of every pair it touches.
            first = std::min(first, band.left) & ~LONG{1};
            end = std::min<LONG>((std::max(end, band.right) + 1) & ~LONG{1}, W);
            for (LONG i = first; i < end; ++i) {
                const BYTE* from = AlphaAt(cursorRow, size_t(i)) ? cursorRow : canvasRow;
                std::memcpy(merged.Data() + 4 * size_t(i), from + 4 * size_t(i), 4);
            }
            CompositeAlphaRow(frameRow, merged.Data(), size_t(W), size_t(first), size_t(end));
        } else if (first < end) {
            CompositeAlphaRow(frameRow, canvasRow, size_t(W), size_t(first), size_t(end));
        }
    }
    CompositePreparedRows(rows, rowCount, size_t(W));
}

}  // namespace

void CompositeDrawing(const FrameTarget& frame, const LayerPixels& canvas, const Brush* cursor,
                      LONG cursorX, LONG cursorY, CompositePath path,
                      const PreparedCanvas* prepared) {
    try {
        // A canvas that does not match the frame (none yet, or its allocation failed) is not
        // drawn.
        if (!IsDrawable(frame) || canvas.pixels == nullptr || canvas.yuy2 ||
            canvas.width != frame.width || canvas.height != frame.height) {
            return;
        }
        if (path == CompositePath::kReference) {
            DrawingReference(frame, canvas, cursor, cursorX, cursorY);
        } else {
            if (prepared != nullptr &&
                (prepared->Width() != frame.width || prepared->Height() != frame.height)) {
                prepared = nullptr;
            }
            DrawingFast(frame, canvas, cursor, cursorX, cursorY, prepared);
        }
    } catch (...) {
        // The drawing layer is missing from this frame; the next layer goes on.
    }
}
