// BT.601 studio-range conversions in fixed point; the constants are derived in docs/fixed-point.md.
#include "kernels/c/kernels_c.h"
#include "kernels/row_loops.h"

namespace {

inline BYTE Clamp255(int v) {
    return static_cast<BYTE>(v < 0 ? 0 : (v > 255 ? 255 : v));
}

}  // namespace

void Yuy2ToRgb32Row_C(const BYTE* src, BYTE* dst, size_t first, size_t pixels) {
    for (size_t p = first; p < pixels; ++p) {
        const size_t pair = 4 * (p / 2);
        const int cb = src[pair + 1], cr = src[pair + 3];
        // Chroma differences at twice scale (-256..254): sited on the even pixel, the odd pixel
        // takes the sum with the next pair's chroma, except at the row end where no next pair
        // exists.
        int dB, dR;
        if (p % 2 == 0 || p + 1 == pixels) {
            dB = 2 * (cb - 128);
            dR = 2 * (cr - 128);
        } else {
            dB = cb + src[pair + 5] - 256;
            dR = cr + src[pair + 7] - 256;
        }
        // yt <= 19077 * 239 + 8192; every sum below stays within 32 bits.
        const int yt = 19077 * (src[2 * p] - 16) + 8192;
        BYTE* out = dst + 4 * p;
        out[0] = Clamp255((yt + 16525 * dB) >> 14);
        out[1] = Clamp255((yt - 3209 * dB - 6660 * dR) >> 14);
        out[2] = Clamp255((yt + 13075 * dR) >> 14);
        out[3] = 255;
    }
}

void Yuy2ToRgb32Rows_C(const void* src, void* dst, const void* srcEnd, LONG srcStride,
                       LONG dstStride, LONG rowBytes) {
    if (rowBytes < 4) return;
    const size_t pixels = static_cast<size_t>(rowBytes / 4) * 2;  // whole macropixels only
    ForEachRow(src, dst, RowsUntil(src, srcEnd, srcStride), srcStride, dstStride,
               [&](const BYTE* s, BYTE* d) { Yuy2ToRgb32Row_C(s, d, 0, pixels); });
}

void Rgb32ToYuy2Row_C(const BYTE* src, BYTE* dst, size_t pairs) {
    for (size_t k = 0; k < pairs; ++k, src += 8, dst += 4) {
        const int b0 = src[0], g0 = src[1], r0 = src[2];
        const int b1 = src[4], g1 = src[5], r1 = src[6];
        // 540672 = 16.5 * 2^15: the offset 16 and the rounding half. Results lie in 16..235.
        const int y0 = (3208 * b0 + 16519 * g0 + 8414 * r0 + 540672) >> 15;
        const int y1 = (3208 * b1 + 16519 * g1 + 8414 * r1 + 540672) >> 15;
        // Chroma from the reconstructed luma, so a grey gives Cb 128 and Cr 128, or 127 where the
        // floor pulls dR to -2 (17 levels; docs/fixed-point.md). dB, dR lie within +-512.
        const int s = 19077 * (y0 + y1 - 32);
        const int dB = ((b0 + b1) * 16384 - s) >> 14;
        const int dR = ((r0 + r1) * 16384 - s) >> 14;
        // 8421376 = 128.5 * 2^16: the chroma offset and the rounding half.
        dst[0] = static_cast<BYTE>(y0);
        dst[1] = Clamp255((dB * 16244 + 8421376) >> 16);
        dst[2] = static_cast<BYTE>(y1);
        dst[3] = Clamp255((dR * 20531 + 8421376) >> 16);
    }
}

void Rgb32ToYuy2Rows_C(const void* src, void* dst, LONG srcStride, LONG dstStride, LONG width,
                       LONG height) {
    if (width < 2 || height <= 0) return;
    const size_t pairs = static_cast<size_t>(width / 2);
    ForEachRow(src, dst, static_cast<size_t>(height), srcStride, dstStride,
               [&](const BYTE* s, BYTE* d) { Rgb32ToYuy2Row_C(s, d, pairs); });
}
