#include <emmintrin.h>

#include <cstdint>
#include <cstring>

#include "kernels/c/kernels_c.h"
#include "kernels/x86/kernels_x86.h"

namespace {

constexpr DWORD kBlockThreshold = 71;  // 64 + 7: a whole block remains after aligning

inline __m128i Load(const BYTE* p) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void StoreU(BYTE* p, __m128i v) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Copies n >= 71 bytes: one unaligned 16-byte head store, 64-byte blocks to a 16-byte aligned
// destination, then 16-byte pieces and a last unaligned 16 bytes that may overlap bytes already
// written with the same values. kStream picks prefetching and non-temporal stores.
template <bool kStream>
void CopyBlocks(BYTE* d, const BYTE* s, DWORD n) {
    BYTE* const end = d + n;
    const BYTE* const srcEnd = s + n;
    StoreU(d, Load(s));
    const size_t head = 16 - (reinterpret_cast<uintptr_t>(d) & 15);
    d += head;
    s += head;
    size_t left = n - head;
    for (; left >= 64; left -= 64, d += 64, s += 64) {
        if constexpr (kStream) _mm_prefetch(reinterpret_cast<const char*>(s + 320), _MM_HINT_NTA);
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
    if constexpr (kStream) _mm_sfence();
    for (; left >= 16; left -= 16, d += 16, s += 16) StoreU(d, Load(s));
    if (left != 0) StoreU(end - 16, Load(srcEnd - 16));
}

}  // namespace

void* CopySpan_SSE2(void* dst, const void* src, DWORD n) {
    if (n < kBlockThreshold) return CopySpan_C(dst, src, n);
    CopyBlocks<false>(static_cast<BYTE*>(dst), static_cast<const BYTE*>(src), n);
    return dst;
}

void* CopySpanStream_SSE2(void* dst, const void* src, DWORD n) {
    const char* s = static_cast<const char*>(src);
    for (int ahead = 0; ahead <= 256; ahead += 64) _mm_prefetch(s + ahead, _MM_HINT_NTA);
    if (n < kBlockThreshold) return CopySpan_C(dst, src, n);
    CopyBlocks<true>(static_cast<BYTE*>(dst), static_cast<const BYTE*>(src), n);
    return dst;
}

void FillSpan_SSE2(void* dst, DWORD value, DWORD n) {
    BYTE* d = static_cast<BYTE*>(dst);
    const __m128i v = _mm_set1_epi32(static_cast<int>(value));
    for (DWORD block = 0; block < n / 64; ++block, d += 64) {
        StoreU(d, v);
        StoreU(d + 16, v);
        StoreU(d + 32, v);
        StoreU(d + 48, v);
    }
    for (DWORD word = 0; word < (n % 64) / 4; ++word, d += 4) std::memcpy(d, &value, 4);
}

void CopyRowFastWith(CpuFeatures features, void* dst, const void* src, DWORD n) {
    BYTE* d = static_cast<BYTE*>(dst);
    const BYTE* s = static_cast<const BYTE*>(src);
    const uintptr_t alignment = reinterpret_cast<uintptr_t>(d) | reinterpret_cast<uintptr_t>(s);
    if ((features & kCpuSse) && n >= 128 && (alignment & 15) == 0) {
        for (DWORD block = 0; block < n / 128; ++block, d += 128, s += 128) {
            _mm_prefetch(reinterpret_cast<const char*>(s + 128), _MM_HINT_NTA);
            const __m128i* in = reinterpret_cast<const __m128i*>(s);
            __m128i* out = reinterpret_cast<__m128i*>(d);
            for (int i = 0; i < 8; ++i) _mm_stream_si128(out + i, _mm_load_si128(in + i));
        }
        std::memcpy(d, s, n % 128);
        _mm_sfence();
    } else if ((features & kCpuMmx) && n >= 64 && (alignment & 7) == 0) {
        for (DWORD block = 0; block < n / 64; ++block, d += 64, s += 64) {
            for (int i = 0; i < 64; i += 16) StoreU(d + i, Load(s + i));
        }
        std::memcpy(d, s, n % 64);
    } else {
        CopyRowFast_C(dst, src, n);
    }
}
