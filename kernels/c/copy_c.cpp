/*
 * Byte copies and word fills with a fixed order of steps that the vector variants match. Example
 * for CopySpan_C: n = 7 is one 4-byte word, then 2 bytes, then 1 byte.
 */
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "kernels/c/kernels_c.h"

void* CopySpan_C(void* dst, const void* src, DWORD n) {
    BYTE* d = static_cast<BYTE*>(dst);
    const BYTE* s = static_cast<const BYTE*>(src);
    if (n <= 3) {
        for (DWORD i = 0; i < n; ++i) d[i] = s[i];
        return dst;
    }
    const DWORD words = n / 4;
    for (DWORD i = 0; i < words; ++i) std::memcpy(d + 4 * i, s + 4 * i, 4);
    d += 4 * words;
    s += 4 * words;
    if (n & 2) {
        std::memcpy(d, s, 2);
        d += 2;
        s += 2;
    }
    if (n & 1) *d = *s;
    return dst;
}

void FillSpan_C(void* dst, DWORD value, DWORD n) {
    BYTE* d = static_cast<BYTE*>(dst);
    const uint64_t pattern = value | (static_cast<uint64_t>(value) << 32);
    // Example: n = 100 is one 64-byte block, then 9 words; the last n % 4 bytes are not written.
    for (DWORD block = 0; block < n / 64; ++block, d += 64) {
        for (int i = 0; i < 8; ++i) std::memcpy(d + 8 * i, &pattern, 8);
    }
    for (DWORD word = 0; word < (n % 64) / 4; ++word, d += 4) std::memcpy(d, &value, 4);
}

void CopyRowFast_C(void* dst, const void* src, DWORD n) {
    BYTE* d = static_cast<BYTE*>(dst);
    const BYTE* s = static_cast<const BYTE*>(src);
    for (DWORD i = 0; i < n / 4; ++i, d += 4, s += 4) std::memcpy(d, s, 4);
    for (DWORD i = 0; i < n % 4; ++i) d[i] = s[i];
}

void CopyRows_C(LONG rows, void* dst, LONG dstStride, const void* src, LONG srcStride) {
    if (rows <= 0) return;
    const ptrdiff_t srcBytes = srcStride < 0 ? -ptrdiff_t{srcStride} : srcStride;
    const ptrdiff_t dstBytes = dstStride < 0 ? -ptrdiff_t{dstStride} : dstStride;
    // Strides may be negative, and the rows then walk downward in memory. Example: srcStride -640
    // and dstStride 512 copy 512 bytes per row.
    const DWORD n = static_cast<DWORD>(srcBytes < dstBytes ? srcBytes : dstBytes);
    BYTE* d = static_cast<BYTE*>(dst);
    const BYTE* s = static_cast<const BYTE*>(src);
    for (LONG row = 0; row < rows; ++row, d += dstStride, s += srcStride) CopyRowFast_C(d, s, n);
}
