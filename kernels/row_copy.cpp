#include <emmintrin.h>

#include <cstddef>

#include "kernels/c/kernels_c.h"
#include "kernels/convert.h"
#include "kernels/cpu_features.h"
#include "kernels/x86/copy_tuning.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// kCpuAvx2 where usable and not masked by QX_CPU_MASK: it only widens the block copy's registers.
const CpuFeatures g_rowCopyAvx2 =
    (DetectAvx2() && (CpuMaskFromEnvironment() & kCpuAvx2)) ? kCpuAvx2 : 0;

// Read at each call: the module-wide value belongs to another translation unit's initialiser.
CpuFeatures RowCopyFeatures() {
    return ModuleCpuFeatures() | g_rowCopyAvx2;
}

bool UsesBlocks(CpuFeatures features, size_t n) {
    return (features & (kCpuSse | kCpuMmx)) != 0 && n >= 64;
}

// Copies n bytes by the block methods (UsesBlocks true); non-temporal stores when `stream`, left
// unfenced for the caller.
void CopyBlocksWith(CpuFeatures features, BYTE* d, const BYTE* s, size_t n, bool stream) {
    const bool avx2 = (features & kCpuAvx2) != 0;
    if (stream) {
        (avx2 ? CopyStreamed_AVX2 : CopyStreamed_SSE2)(d, s, n);
    } else {
        (avx2 ? CopyCached_AVX2 : CopyCached_SSE2)(d, s, n);
    }
}

bool Streams(CpuFeatures features, size_t bytes) {
    return (features & kCpuSse) != 0 && bytes >= StreamThreshold();
}

}  // namespace

// The block methods need no particular alignment (they align the destination themselves), so the
// operands' alignment no longer picks the method. A row below StreamThreshold() is copied with
// ordinary stores: streaming a single row and fencing it cost more than the whole copy.
void CopyRowFastWith(CpuFeatures features, void* dst, const void* src, DWORD n) {
    if (!UsesBlocks(features, n)) return CopyRowFast_C(dst, src, n);
    const bool stream = Streams(features, n);
    CopyBlocksWith(features, static_cast<BYTE*>(dst), static_cast<const BYTE*>(src), n, stream);
    if (stream) _mm_sfence();
}

void CopyRowFast(void* dst, const void* src, DWORD n) {
    CopyRowFastWith(RowCopyFeatures(), dst, src, n);
}

// Decides streaming once for the whole call, by its total size, and fences once at the end. Rows
// that lie back to back in both buffers (equal strides of exactly the copied length) are one span.
void CopyRows(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    if (rows <= 0) return;
    const ptrdiff_t srcBytes = srcStride < 0 ? -ptrdiff_t{srcStride} : srcStride;
    const ptrdiff_t dstBytes = dstStride < 0 ? -ptrdiff_t{dstStride} : dstStride;
    const size_t n = static_cast<size_t>(srcBytes < dstBytes ? srcBytes : dstBytes);
    BYTE* d = static_cast<BYTE*>(dst);
    const BYTE* s = static_cast<const BYTE*>(src);
    const CpuFeatures features = RowCopyFeatures();
    const size_t total = n * static_cast<size_t>(rows);
    if (!UsesBlocks(features, n)) {
        for (LONG row = 0; row < rows; ++row, d += dstStride, s += srcStride) {
            CopyRowFast_C(d, s, static_cast<DWORD>(n));
        }
        return;
    }
    const bool stream = Streams(features, total);
    if (srcStride == dstStride && static_cast<size_t>(srcBytes) == n) {
        const ptrdiff_t first = srcStride < 0 ? ptrdiff_t{srcStride} * (rows - 1) : 0;
        CopyBlocksWith(features, d + first, s + first, total, stream);
    } else {
        for (LONG row = 0; row < rows; ++row, d += dstStride, s += srcStride) {
            CopyBlocksWith(features, d, s, n, stream);
        }
    }
    if (stream) _mm_sfence();
}
