// The output stage's row copy variants: the block copies of copy_sse2.cpp / copy_avx2.cpp applied
// to rows, with or without non-temporal stores, and the fence after them. This file is built for
// the SSE2 baseline; the AVX2 block loops live in their own translation unit.
#include <emmintrin.h>

#include <cstddef>

#include "kernels/c/kernels_c.h"
#include "kernels/x86/copy_tuning.h"
#include "kernels/x86/kernels_x86.h"

namespace {

// The block loops need no particular alignment (they align the destination themselves). Below 64
// bytes the plain copy is as fast.
constexpr size_t kBlockMin = 64;

using BulkCopyFn = void (*)(void* dst, const void* src, size_t n);

// A row copy that copies rows of at least kBlockMin bytes with `Cached` and, when `kStreams`,
// whole calls from StreamThreshold() bytes on with `Streamed` followed by one store fence. A row
// below StreamThreshold() is copied with ordinary stores: streaming a single row and fencing it
// cost more than the whole copy.
template <BulkCopyFn Cached, BulkCopyFn Streamed, bool kStreams>
struct BlockRowCopy {
    static bool Streams(size_t bytes) { return kStreams && bytes >= StreamThreshold(); }

    static void Row(void* dst, const void* src, DWORD n) {
        if (n < kBlockMin) return CopyRowFast_C(dst, src, n);
        if (Streams(n)) {
            Streamed(dst, src, n);
            _mm_sfence();
        } else {
            Cached(dst, src, n);
        }
    }

    // Decides streaming once for the whole call, by its total size, and fences once at the end.
    static void Rows(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
        const size_t total =
            RowBytes(dstStride, srcStride) * static_cast<size_t>(rows > 0 ? rows : 0);
        if (Streams(total)) {
            EachRow<Streamed>(rows, dst, dstStride, src, srcStride);
            _mm_sfence();
        } else {
            EachRow<Cached>(rows, dst, dstStride, src, srcStride);
        }
    }

    // Streams whatever the size and leaves the fence to the caller, who copies several calls'
    // rows (a frame's bands) before one fence.
    static void RowsUnfenced(LONG rows, void* dst, LONG dstStride, const void* src,
                             LONG srcStride) {
        EachRow<Streamed>(rows, dst, dstStride, src, srcStride);
    }

  private:
    // The bytes each row copies: the shorter of the two strides.
    static size_t RowBytes(LONG dstStride, LONG srcStride) {
        const ptrdiff_t srcBytes = srcStride < 0 ? -ptrdiff_t{srcStride} : srcStride;
        const ptrdiff_t dstBytes = dstStride < 0 ? -ptrdiff_t{dstStride} : dstStride;
        return static_cast<size_t>(srcBytes < dstBytes ? srcBytes : dstBytes);
    }

    // Rows of at least kBlockMin bytes with `Copy`, shorter ones with the word copy. Rows that lie
    // back to back in both buffers (equal strides of exactly the copied length) are one span.
    template <BulkCopyFn Copy>
    static void EachRow(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
        if (rows <= 0) return;
        const size_t n = RowBytes(dstStride, srcStride);
        if (n < kBlockMin) return CopyRows_C(rows, dst, dstStride, src, srcStride);
        BYTE* d = static_cast<BYTE*>(dst);
        const BYTE* s = static_cast<const BYTE*>(src);
        if (srcStride == dstStride &&
            static_cast<size_t>(srcStride < 0 ? -ptrdiff_t{srcStride} : srcStride) == n) {
            const ptrdiff_t first = srcStride < 0 ? ptrdiff_t{srcStride} * (rows - 1) : 0;
            Copy(d + first, s + first, n * static_cast<size_t>(rows));
        } else {
            for (LONG row = 0; row < rows; ++row, d += dstStride, s += srcStride) Copy(d, s, n);
        }
    }
};

using CachedSse2 = BlockRowCopy<CopyCached_SSE2, CopyCached_SSE2, false>;
using StreamSse2 = BlockRowCopy<CopyCached_SSE2, CopyStreamed_SSE2, true>;
using CachedAvx2 = BlockRowCopy<CopyCached_AVX2, CopyCached_AVX2, false>;
using StreamAvx2 = BlockRowCopy<CopyCached_AVX2, CopyStreamed_AVX2, true>;

}  // namespace

void CopyRowFast_SSE2(void* dst, const void* src, DWORD n) {
    CachedSse2::Row(dst, src, n);
}
void CopyRowFastStream_SSE2(void* dst, const void* src, DWORD n) {
    StreamSse2::Row(dst, src, n);
}
void CopyRowFast_AVX2(void* dst, const void* src, DWORD n) {
    CachedAvx2::Row(dst, src, n);
}
void CopyRowFastStream_AVX2(void* dst, const void* src, DWORD n) {
    StreamAvx2::Row(dst, src, n);
}

void CopyRows_SSE2(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    CachedSse2::Rows(rows, dst, dstStride, src, srcStride);
}
void CopyRowsStream_SSE2(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    StreamSse2::Rows(rows, dst, dstStride, src, srcStride);
}
void CopyRowsStreamedUnfenced_SSE2(LONG rows, void* dst, LONG dstStride, const void* src,
                                   LONG srcStride) {
    StreamSse2::RowsUnfenced(rows, dst, dstStride, src, srcStride);
}
void CopyRows_AVX2(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    CachedAvx2::Rows(rows, dst, dstStride, src, srcStride);
}
void CopyRowsStream_AVX2(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    StreamAvx2::Rows(rows, dst, dstStride, src, srcStride);
}
void CopyRowsStreamedUnfenced_AVX2(LONG rows, void* dst, LONG dstStride, const void* src,
                                   LONG srcStride) {
    StreamAvx2::RowsUnfenced(rows, dst, dstStride, src, srcStride);
}

void FenceStreamedStores() {
    _mm_sfence();
}
