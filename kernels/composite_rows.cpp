/*
 * Forwards both fused compositing rows, with their arguments unchanged, to the KernelTable entries
 * of the tier chosen for this process.
 */
#include "kernels/composite_rows.h"

#include "kernels/kernel_table.h"

void CompositeKeyedRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end,
                       DWORD key, LONG opacity) {
    Kernels().compositeKeyedRow(frame, layer, rowPixels, first, end, key, opacity);
}

void CompositeAlphaRow(BYTE* frame, const BYTE* layer, size_t rowPixels, size_t first, size_t end) {
    Kernels().compositeAlphaRow(frame, layer, rowPixels, first, end);
}
