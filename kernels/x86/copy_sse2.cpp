/*
 * Copies spans with 16-byte SSE2 registers. CopySpan_SSE2 sends spans under kBlockThreshold to the
 * plain copy and the rest to CopyCached_SSE2. CopyCached_SSE2 uses `rep movsb` from kStringCopyMin
 * bytes on where the processor reports it fast, and otherwise the aligned block loop.
 * CopySpanStream_SSE2 instead sends spans of StreamThreshold() bytes or more to the non-temporal
 * block loop and fences once. FillSpan_SSE2 repeats a 32-bit value with unaligned stores.
 */
#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/c/kernels_c.h"
#include "kernels/x86/copy_tuning.h"
#include "kernels/x86/kernels_x86.h"

namespace {

constexpr DWORD kBlockThreshold = 71;  // 64 + 7: a whole block remains after aligning

inline __m128i Load(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StoreU(BYTE* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Copies n >= 16 bytes: one unaligned 16-byte head store, 64-byte blocks to a 16-byte aligned
// destination, then 16-byte pieces and a last unaligned 16 bytes that may overlap bytes already
// written with the same values. kStream picks non-temporal stores for the blocks; the caller
// fences them.
template <bool kStream>
void CopyBlocks(BYTE* d, const BYTE* s, size_t n) {
    BYTE* const end = d + n;
    const BYTE* const srcEnd = s + n;
    StoreU(d, Load(s));
    // head is 1 to 16, never 0: with d mod 16 = 5 it is 11, and the aligned stores then rewrite
    // bytes 11 to 15 of the head store; an aligned d gives 16.
    const size_t head = 16 - (reinterpret_cast<uintptr_t>(d) & 15);
    d += head;
    s += head;
    size_t left = n - head;
    for (; left >= 64; left -= 64, d += 64, s += 64) {
        const __m128i a = Load(s), b = Load(s + 16), c = Load(s + 32), e = Load(s + 48);
        __m128i* out = reinterpret_cast<__m128i*>(d);
        if constexpr (kStream) {
            _mm_stream_si128(out, a);
            _mm_stream_si128(out + 1, b);
            _mm_stream_si128(out + 2, c);
            _mm_stream_si128(out + 3, e);
        } else {
            _mm_store_si128(out, a);
            _mm_store_si128(out + 1, b);
            _mm_store_si128(out + 2, c);
            _mm_store_si128(out + 3, e);
        }
    }
    for (; left >= 16; left -= 16, d += 16, s += 16) StoreU(d, Load(s));
    // For n = 100 and d mod 16 = 5: head 11, one block leaves 25, one piece leaves 9, and this
    // store covers bytes 84 to 99.
    if (left != 0) StoreU(end - 16, Load(srcEnd - 16));
}

}  // namespace

void CopyCached_SSE2(void* dst, const void* src, size_t n) {
    if (n >= kStringCopyMin && HasFastStringCopy()) return StringCopy(dst, src, n);
    CopyBlocks<false>(static_cast<BYTE*>(dst), static_cast<const BYTE*>(src), n);
}

void CopyStreamed_SSE2(void* dst, const void* src, size_t n) {
    CopyBlocks<true>(static_cast<BYTE*>(dst), static_cast<const BYTE*>(src), n);
}

void* CopySpan_SSE2(void* dst, const void* src, DWORD n) {
    if (n < kBlockThreshold) return CopySpan_C(dst, src, n);
    CopyCached_SSE2(dst, src, n);
    return dst;
}

void* CopySpanStream_SSE2(void* dst, const void* src, DWORD n) {
    if (n < kBlockThreshold) return CopySpan_C(dst, src, n);
    if (n < StreamThreshold()) {
        CopyCached_SSE2(dst, src, n);
    } else {
        CopyStreamed_SSE2(dst, src, n);
        _mm_sfence();
    }
    return dst;
}

void FillSpan_SSE2(void* dst, DWORD value, DWORD n) {
    BYTE* d = static_cast<BYTE*>(dst);
    // Each 32-bit lane holds value, so the vector stores and the word copies below lay down the
    // same byte pattern.
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (DWORD block = 0; block < n / 64; ++block, d += 64) {
        StoreU(d, v);
        StoreU(d + 16, v);
        StoreU(d + 32, v);
        StoreU(d + 48, v);
    }
    for (DWORD word = 0; word < (n % 64) / 4; ++word, d += 4) std::memcpy(d, &value, 4);
}
