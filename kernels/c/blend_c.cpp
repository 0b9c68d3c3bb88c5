#include <cstring>

#include "kernels/c/kernels_c.h"
#include "kernels/row_loops.h"

namespace {

inline BYTE Clamp255(int v) {
    return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

// One channel of a blend with a weight in a 16-bit lane: the products keep their low 16 bits and
// are shifted down logically, as the vector twins' 16-bit multiplies do (exact for weights up to
// 256); the sum d + p - q lies in -255..510 before the clamp.
inline BYTE BlendChannel(int s, int d, unsigned weight16) {
    const int p = static_cast<int>(((s * weight16) & 0xFFFFu) >> 8);
    const int q = static_cast<int>(((d * weight16) & 0xFFFFu) >> 8);
    return Clamp255(d + p - q);
}

inline size_t PixelCount(LONG width, LONG height) {
    return width > 0 && height > 0 ? static_cast<size_t>(width) * static_cast<size_t>(height) : 0;
}

}  // namespace

void ColorKeySpan_C(const BYTE* src, BYTE* dst, size_t pixels, DWORD key) {
    for (size_t i = 0; i < pixels; ++i) {
        DWORD pixel;
        std::memcpy(&pixel, src + 4 * i, 4);
        if (pixel != key) std::memcpy(dst + 4 * i, &pixel, 4);
    }
}

void ColorKeyCopy_C(const void* src, void* dst, LONG srcSkip, LONG dstSkip, LONG width, LONG height,
                    DWORD key) {
    if (width <= 0 || height <= 0) return;
    const size_t pixels = static_cast<size_t>(width / 2) * 2;  // whole pixel pairs
    ForEachRow(src, dst, static_cast<size_t>(height), ptrdiff_t{4} * width + srcSkip,
               ptrdiff_t{4} * width + dstSkip,
               [&](const BYTE* s, BYTE* d) { ColorKeySpan_C(s, d, pixels, key); });
}

void BlendConstantAlphaSpan_C(const BYTE* src, BYTE* dst, size_t pixels, LONG alpha) {
    const unsigned weight16 = static_cast<unsigned>(alpha) & 0xFFFFu;
    for (size_t i = 0; i < 4 * pixels; i += 4) {
        for (size_t c = 0; c < 3; ++c) dst[i + c] = BlendChannel(src[i + c], dst[i + c], weight16);
    }
}

void BlendConstantAlpha_C(const void* src, void* dst, LONG width, LONG height, LONG alpha) {
    BlendConstantAlphaSpan_C(static_cast<const BYTE*>(src), static_cast<BYTE*>(dst),
                             PixelCount(width, height), alpha);
}

void BlendSourceAlphaSpan_C(const BYTE* src, BYTE* dst, size_t pixels) {
    for (size_t i = 0; i < 4 * pixels; i += 4) {
        const unsigned a = src[i + 3];
        if (a == 0) continue;
        if (a == 255) {
            std::memcpy(dst + i, src + i, 4);
            continue;
        }
        for (size_t c = 0; c < 3; ++c) dst[i + c] = BlendChannel(src[i + c], dst[i + c], a);
        dst[i + 3] = 0;
    }
}

void BlendSourceAlpha_C(const void* src, void* dst, LONG width, LONG height) {
    BlendSourceAlphaSpan_C(static_cast<const BYTE*>(src), static_cast<BYTE*>(dst),
                           PixelCount(width, height));
}
