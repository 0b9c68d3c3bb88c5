#include "overlay/prepared_canvas.h"

#include <algorithm>
#include <cstring>
#include <new>

namespace {

// a * b + c, false when it does not fit in size_t.
bool MultiplyAdd(size_t a, size_t b, size_t c, size_t& result) {
    return !__builtin_mul_overflow(a, b, &result) && !__builtin_add_overflow(result, c, &result);
}

}  // namespace

bool PreparedCanvas::Update(const BYTE* canvas, CanvasRowBounds& bounds) {
    const LONG width = bounds.Width(), height = bounds.Height();
    if (canvas == nullptr || width <= 0 || height <= 0) {
        Release();
        return false;
    }
    const bool fresh = m_memory.Empty() || width != m_width || height != m_height;
    if (fresh && !Allocate(width, height)) return false;
    if (!fresh && !bounds.AnyDirty()) return true;
    const size_t rowBytes = 4 * static_cast<size_t>(width);
    for (size_t run = 0; run < m_packedRows.size(); ++run) {
        const LONG top = static_cast<LONG>(run * kPackedRows);
        const LONG end = std::min<LONG>(height, top + static_cast<LONG>(kPackedRows));
        bool changed = fresh;
        for (LONG y = top; y < end; ++y) {
            const BYTE* row = canvas + static_cast<size_t>(y) * rowBytes;
            if (fresh) {
                PrepareRow(row, y, bounds.Row(y));
            } else if (bounds.RowDirty(y)) {
                RepairRow(row, y, bounds.Row(y), bounds.DirtyColumns(y));
                changed = true;
            }
        }
        if (changed) Pack(run);
    }
    bounds.MarkClean();
    return true;
}

void PreparedCanvas::Pack(size_t run) {
    PackedRows& packed = m_packedRows[run];
    packed.packed = false;
    const size_t top = run * kPackedRows;
    const size_t end = std::min(static_cast<size_t>(m_height), top + kPackedRows);
    const size_t most = m_blocksPerRow * (end - top) / 8;
    size_t total = 0;
    for (size_t y = top; y < end; ++y) total += m_counts[y];
    if (total > most) return;  // frames read the slots
    if (total > packed.capacity) {
        // Room for a quarter more, so a growing stroke does not allocate at every change.
        const size_t capacity = std::min(total + total / 4 + 4, most);
        packed.capacity = 0;
        if (!packed.memory.Allocate(capacity *
                                    (sizeof(PreparedBlock) + sizeof(PreparedBlockPlace)))) {
            return;
        }
        packed.capacity = capacity;
        packed.blocks = reinterpret_cast<PreparedBlock*>(packed.memory.Data());
        packed.places = reinterpret_cast<PreparedBlockPlace*>(packed.memory.Data() +
                                                              capacity * sizeof(PreparedBlock));
    }
    size_t at = 0;
    for (size_t y = top; y < end; ++y) {
        m_packedStart[y] = static_cast<uint32_t>(at);
        const size_t count = m_counts[y];
        if (count == 0) continue;  // with no block at all there is no packed memory either
        std::memcpy(packed.blocks + at, m_blocks + y * m_blocksPerRow,
                    count * sizeof(PreparedBlock));
        std::memcpy(packed.places + at, m_places + y * m_blocksPerRow,
                    count * sizeof(PreparedBlockPlace));
        at += count;
    }
    packed.packed = true;
}

void PreparedCanvas::Release() {
    m_memory.Reset();
    m_packedRows.clear();
    m_packedStart.clear();
    m_blocks = nullptr;
    m_places = nullptr;
    m_counts = nullptr;
    m_blocksPerRow = 0;
    m_width = m_height = 0;
}

bool PreparedCanvas::Allocate(LONG width, LONG height) {
    Release();
    const size_t perRow = (static_cast<size_t>(width) + kBlockPixels - 1) / kBlockPixels;
    const size_t slots = perRow * static_cast<size_t>(height);
    // The places follow the blocks (a multiple of 64 bytes), the counts the places (of whole 32-bit
    // words).
    size_t placesAt = 0, countsAt = 0, bytes = 0;
    if (!MultiplyAdd(slots, sizeof(PreparedBlock), 0, placesAt) ||
        !MultiplyAdd(slots, sizeof(PreparedBlockPlace), placesAt, countsAt) ||
        !MultiplyAdd(static_cast<size_t>(height), sizeof(uint32_t), countsAt, bytes) ||
        !m_memory.Allocate(bytes)) {
        return false;
    }
    static_assert(alignof(PreparedBlock) <= kPixelBufferAlignment);
    static_assert(sizeof(PreparedBlock) % alignof(PreparedBlockPlace) == 0);
    static_assert(sizeof(PreparedBlockPlace) % alignof(uint32_t) == 0);
    BYTE* const base = m_memory.Data();
    m_blocks = new (base) PreparedBlock[slots];
    m_places = new (base + placesAt) PreparedBlockPlace[slots];
    m_counts = new (base + countsAt) uint32_t[static_cast<size_t>(height)]();
    try {
        m_packedRows.resize((static_cast<size_t>(height) + kPackedRows - 1) / kPackedRows);
        m_packedStart.resize(static_cast<size_t>(height));
    } catch (const std::bad_alloc&) {
        Release();
        return false;
    }
    m_blocksPerRow = perRow;
    m_width = width;
    m_height = height;
    return true;
}

void PreparedCanvas::PrepareRow(const BYTE* canvasRow, LONG y, RowSpan span) {
    uint32_t count = 0;
    if (!span.Empty()) {
        PreparedBlock* blocks = m_blocks + RowSlot(y);
        PreparedBlockPlace* places = m_places + RowSlot(y);
        const size_t width = static_cast<size_t>(m_width), last = static_cast<size_t>(span.last);
        // A block without coverage leaves only scratch in the next free slot, which the next
        // block takes.
        for (size_t column = static_cast<size_t>(span.first) / kBlockPixels * kBlockPixels;
             column <= last; column += kBlockPixels) {
            if (PrepareAlphaBlock(canvasRow, width, column, blocks[count], places[count])) ++count;
        }
    }
    m_counts[static_cast<size_t>(y)] = count;
}

void PreparedCanvas::RepairRow(const BYTE* canvasRow, LONG y, RowSpan span, RowSpan changed) {
    // The row's blocks all lie within its bounds, which only grow between changes to every
    // column (the bounds may shrink then); a change that covers them prepares the row anew.
    if (span.Empty() || (changed.first <= span.first && changed.last >= span.last)) {
        PrepareRow(canvasRow, y, span);
        return;
    }
    const size_t first = static_cast<size_t>(std::max(changed.first, span.first)) / kBlockPixels,
                 last = static_cast<size_t>(std::min(changed.last, span.last)) / kBlockPixels;
    if (first > last) return;
    PreparedBlock* blocks = m_blocks + RowSlot(y);
    PreparedBlockPlace* places = m_places + RowSlot(y);
    const size_t count = m_counts[static_cast<size_t>(y)];
    // Blocks [0, before) lie left of the change and [after, count) right of it; those between are
    // prepared again.
    size_t before = 0;
    while (before < count && places[before].column < first * kBlockPixels) ++before;
    size_t after = before;
    while (after < count && places[after].column <= last * kBlockPixels) ++after;
    // The blocks right of the change wait at the end of the slot. The changed ones cannot reach
    // them: with `before` <= first blocks left of the change and the right ones in columns past
    // `last`, the prepared ones end by block last + 1, where the waiting ones at the earliest
    // begin.
    const size_t right = count - after, parked = m_blocksPerRow - right;
    std::memmove(blocks + parked, blocks + after, right * sizeof(PreparedBlock));
    std::memmove(places + parked, places + after, right * sizeof(PreparedBlockPlace));
    size_t kept = before;
    const size_t width = static_cast<size_t>(m_width);
    for (size_t block = first; block <= last; ++block) {
        if (PrepareAlphaBlock(canvasRow, width, block * kBlockPixels, blocks[kept], places[kept])) {
            ++kept;
        }
    }
    std::memmove(blocks + kept, blocks + parked, right * sizeof(PreparedBlock));
    std::memmove(places + kept, places + parked, right * sizeof(PreparedBlockPlace));
    m_counts[static_cast<size_t>(y)] = static_cast<uint32_t>(kept + right);
}
