// PreparedCanvas: the drawing canvas kept as prepared blocks (kernels/prepared_blocks.h), so that a
// frame reads only the 32-pixel blocks that hold coverage instead of every column of each row's
// bounds, and blends them without first weighting the colours by alpha.
//
// Each canvas row has a fixed slot of ceil(W / 32) blocks and their places, of which the first
// Count(y) are the row's blocks with coverage, left to right. Composited with
// CompositePreparedRows, a row gives the same bytes as CompositeAlphaRow over the canvas row.
//
// The copy follows the canvas row by row: Update prepares again only the blocks of the columns the
// canvas's row bounds mark as changed (a change over a row's whole bounds prepares the row anew),
// and marks them clean. Its memory (about the canvas's size, one block) is taken by the first
// Update for a canvas size and kept until Release.
//
// Not thread-safe by itself: its owner guards it with the canvas (the filter's settings lock).
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

#include "kernels/pixel_buffer.h"
#include "kernels/prepared_blocks.h"
#include "overlay/canvas_row_bounds.h"
#include "platform/win32/types.h"

class PreparedCanvas {
  public:
    // Brings the copy up to date with a canvas of bounds.Width() x bounds.Height() pixels (rows of
    // 4 * Width() bytes, alpha in the fourth byte) whose row bounds are `bounds`: the rows they
    // mark as changed are prepared again, every row when the copy's memory is new, and the flags
    // are cleared. False, with nothing prepared and the flags left as they were, when there is no
    // canvas or the memory cannot be had; the caller then composites the canvas itself.
    bool Update(const BYTE* canvas, CanvasRowBounds& bounds);
    // Gives the memory back (the canvas changed size or went away).
    void Release();

    // The size of the canvas the copy was prepared from; 0 x 0 without memory.
    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }
    // Row y's blocks with coverage and their places, Count(y) of each; 0 <= y < Height().
    const PreparedBlock* Blocks(LONG y) const {
        const PackedRows& packed = m_packedRows[static_cast<size_t>(y) / kPackedRows];
        return packed.packed ? packed.blocks + m_packedStart[static_cast<size_t>(y)]
                             : m_blocks + RowSlot(y);
    }
    const PreparedBlockPlace* Places(LONG y) const {
        const PackedRows& packed = m_packedRows[static_cast<size_t>(y) / kPackedRows];
        return packed.packed ? packed.places + m_packedStart[static_cast<size_t>(y)]
                             : m_places + RowSlot(y);
    }
    size_t Count(LONG y) const { return m_counts[static_cast<size_t>(y)]; }

  private:
    // A sparse drawing's blocks are a few per row, one row's slot 7.5 KiB (at 1920 wide) from the
    // next: each row starts a new stream that the hardware prefetcher has to find again. So each
    // run of kPackedRows rows whose blocks fill at most an eighth of their slots is also held
    // packed, its blocks back to back in row order, and frames read that. A run is packed again
    // after a change to one of its rows, so a stroke copies the blocks of the runs it touches,
    // not of the whole drawing.
    static constexpr size_t kPackedRows = 32;
    struct PackedRows {
        PixelBuffer memory;  // the blocks, then the places
        PreparedBlock* blocks = nullptr;
        PreparedBlockPlace* places = nullptr;
        size_t capacity = 0;  // blocks the memory holds
        bool packed = false;
    };

    bool Allocate(LONG width, LONG height);
    size_t RowSlot(LONG y) const { return static_cast<size_t>(y) * m_blocksPerRow; }
    // Row y prepared again within its bounds `span`.
    void PrepareRow(const BYTE* canvasRow, LONG y, RowSpan span);
    // Packs the blocks of run `run` (rows run * kPackedRows ...) one after the other when they
    // are few; see kPackedRows.
    void Pack(size_t run);
    // Row y's blocks in the columns `changed` prepared again, the others kept.
    void RepairRow(const BYTE* canvasRow, LONG y, RowSpan span, RowSpan changed);

    PixelBuffer m_memory;                  // the blocks, then the places, then the counts
    std::vector<PackedRows> m_packedRows;  // one for every kPackedRows rows
    std::vector<uint32_t> m_packedStart;   // row y's blocks begin there in its run's packed copy
    PreparedBlock* m_blocks = nullptr;
    PreparedBlockPlace* m_places = nullptr;
    uint32_t* m_counts = nullptr;
    size_t m_blocksPerRow = 0;
    LONG m_width = 0;
    LONG m_height = 0;
};
