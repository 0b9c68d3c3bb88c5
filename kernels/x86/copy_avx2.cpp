// The block copies with 32-byte registers: 128-byte blocks to a 32-byte aligned destination.
#include <immintrin.h>

#include <cstdint>

#include "kernels/c/kernels_c.h"
#include "kernels/x86/copy_tuning.h"
#include "kernels/x86/kernels_x86.h"

namespace {

constexpr DWORD kBlockThreshold = 71;  // as the SSE2 copies: shorter spans take the plain copy

inline __m256i Load(const BYTE* p) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void StoreU(BYTE* p, __m256i v) {
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}

// Copies n >= 32 bytes: an unaligned 32-byte head, 128-byte blocks to a 32-byte aligned
// destination, 32-byte pieces, and a last unaligned 32 bytes that may rewrite bytes already
// written with the same values. kStream picks non-temporal stores for the blocks; the caller
// fences them.
template <bool kStream>
void CopyBlocks(BYTE* d, const BYTE* s, size_t n) {
    BYTE* const end = d + n;
    const BYTE* const srcEnd = s + n;
    StoreU(d, Load(s));
    const size_t head = 32 - (reinterpret_cast<uintptr_t>(d) & 31);
    d += head;
    s += head;
    size_t left = n - head;
    for (; left >= 128; left -= 128, d += 128, s += 128) {
        const __m256i a = Load(s), b = Load(s + 32), c = Load(s + 64), e = Load(s + 96);
        __m256i* out = reinterpret_cast<__m256i*>(d);
        if constexpr (kStream) {
            _mm256_stream_si256(out, a);
            _mm256_stream_si256(out + 1, b);
            _mm256_stream_si256(out + 2, c);
            _mm256_stream_si256(out + 3, e);
        } else {
            _mm256_store_si256(out, a);
            _mm256_store_si256(out + 1, b);
            _mm256_store_si256(out + 2, c);
            _mm256_store_si256(out + 3, e);
        }
    }
    for (; left >= 32; left -= 32, d += 32, s += 32) StoreU(d, Load(s));
    if (left != 0) StoreU(end - 32, Load(srcEnd - 32));
}

}  // namespace

void CopyCached_AVX2(void* dst, const void* src, size_t n) {
    if (n >= kStringCopyMin && HasFastStringCopy()) return StringCopy(dst, src, n);
    CopyBlocks<false>(static_cast<BYTE*>(dst), static_cast<const BYTE*>(src), n);
}

void CopyStreamed_AVX2(void* dst, const void* src, size_t n) {
    CopyBlocks<true>(static_cast<BYTE*>(dst), static_cast<const BYTE*>(src), n);
}

void* CopySpan_AVX2(void* dst, const void* src, DWORD n) {
    if (n < kBlockThreshold) return CopySpan_C(dst, src, n);
    CopyCached_AVX2(dst, src, n);
    return dst;
}

void* CopySpanStream_AVX2(void* dst, const void* src, DWORD n) {
    if (n < kBlockThreshold) return CopySpan_C(dst, src, n);
    if (n < StreamThreshold()) {
        CopyCached_AVX2(dst, src, n);
    } else {
        CopyStreamed_AVX2(dst, src, n);
        _mm_sfence();
    }
    return dst;
}
