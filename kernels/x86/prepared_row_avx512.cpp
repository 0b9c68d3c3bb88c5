// The prepared-block rows with AVX-512: each block in its windows of sixteen pixels
// (prepared_blocks.h), two windows to a register, from the same block, the next ones or the next
// rows. A thin stroke writes a few pairs of each block, one window's worth, so two blocks share one
// conversion of the picture to B, G, R words (no packing to bytes), one blend with the blocks'
// weighted planes in word lanes and one conversion back from the words; each half is stored under
// its window's pair mask. A run of blocks that each need both halves (a dense stretch) goes block
// by block, one register each, with the halves' pairs and planes read as one. An opaque window
// reads no picture, and a register of two needs no conversion of it. Same bytes as the scalar twin.
#include <immintrin.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "kernels/prepared_blocks.h"
#include "kernels/x86/composite_x86.h"
#include "kernels/x86/convert_avx512_steps.h"

namespace {

static_assert(kBlockPixels == 4 * kWindowPairs, "a block holds two windows");

// Eight pairs of a block from pair `first` on, and what is read and stored of them. Lane k is pair
// first + k.
struct Window {
    BYTE* frame;  // pair `first` in the frame row
    const BYTE*
        planes;  // the block's weightedB + 2 first; the other planes follow at their offsets
    // Bits 0-7: the lanes stored. Bits 8-15: the lanes whose pair is read, the stored ones unless
    // the block is opaque. Bits 16-23: the lanes whose next pair is read; a lane read but not here
    // is the row's last pair, which is its own chroma neighbour.
    uint32_t lanes;
};

// Nothing read or stored: the partner of a window left alone at the row's end. Its pointers are
// the other window's, so that reading its planes stays within that block.
Window Idle(const Window& other) {
    return {other.frame, other.planes, 0};
}

inline __m512i Halves(__m256i low, __m256i high) {
    return _mm512_inserti64x4(_mm512_castsi256_si512(low), high, 1);
}

// Sixteen bytes of a plane from each window, as 32 bytes in pixel order.
inline __m256i PlaneBytes(const Window& a, const Window& b, size_t plane) {
    const auto load = [plane](const Window& w) {
        return _mm_loadu_si128(reinterpret_cast<const __m128i*>(w.planes + plane));
    };
    return _mm256_inserti128_si256(_mm256_castsi128_si256(load(a)), load(b), 1);
}

// Alpha byte i into the high byte of word i.
constexpr ByteIndex kAlphaToHighBytes = [] {
    ByteIndex idx{};
    for (int i = 0; i < 32; ++i) idx[2 * i + 1] = static_cast<uint8_t>(i);
    return idx;
}();

constexpr size_t kGreen = offsetof(PreparedBlock, weightedG) - offsetof(PreparedBlock, weightedB);
constexpr size_t kRed = offsetof(PreparedBlock, weightedR) - offsetof(PreparedBlock, weightedB);
constexpr size_t kAlpha = offsetof(PreparedBlock, alpha) - offsetof(PreparedBlock, weightedB);

// The constants of a register of two windows, kept in memory (see ToWordsConstants).
struct RowConstants {
    ToWordsConstants toWords;
    FromWordsConstants fromWords;
    __m512i alphaToHighBytes = Indices(kAlphaToHighBytes);
    __m512i opaque = _mm512_set1_epi16(static_cast<short>(0xFF00));  // alpha 255 as a high byte
};

// Windows a and b in one register: low half a, high half b. kSideBySide: they are the two halves
// of one block (a dense stretch of the layer), whose pairs and planes lie side by side and are read
// with one load each and stored with one store, as wide as the register.
template <bool kSideBySide>
inline void CompositeWindows(const RowConstants& k, const Window& a, const Window& b) {
    const auto planeBytes = [&](size_t plane) {
        if constexpr (kSideBySide) {
            return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(a.planes + plane));
        } else {
            return PlaneBytes(a, b, plane);
        }
    };
    // One kind of lanes (the bits from `shift` on, see PreparedBlockPlace::windowLanes) of both
    // windows: a's in the low byte, b's in the high byte.
    const auto lanes = [&](int shift) {
        return static_cast<__mmask16>(((a.lanes >> shift) & 0xFFu) | ((b.lanes >> shift) & 0xFFu)
                                                                         << 8);
    };
    __m512i blue = _mm512_cvtepu8_epi16(planeBytes(0)),
            green = _mm512_cvtepu8_epi16(planeBytes(kGreen)),
            red = _mm512_cvtepu8_epi16(planeBytes(kRed));
    if (lanes(8) != 0) {
        // Pair k + 1 for pair k; the row's last pair keeps its own.
        __m512i v, next;
        if constexpr (kSideBySide) {
            v = _mm512_maskz_loadu_epi32(lanes(8), a.frame);
            next = _mm512_mask_loadu_epi32(v, lanes(16), a.frame + 4);
        } else {
            const __m256i va = _mm256_maskz_loadu_epi32(__mmask8(a.lanes >> 8), a.frame);
            const __m256i vb = _mm256_maskz_loadu_epi32(__mmask8(b.lanes >> 8), b.frame);
            const __m256i na = _mm256_mask_loadu_epi32(va, __mmask8(a.lanes >> 16), a.frame + 4);
            const __m256i nb = _mm256_mask_loadu_epi32(vb, __mmask8(b.lanes >> 16), b.frame + 4);
            v = Halves(va, vb);
            next = Halves(na, nb);
        }
        const Words32 picture = ThirtyTwoPixelsToWords(k.toWords, v, next);
        // The weight 256 a, whose product's high word is (d a) >> 8; 0 where a = 255, whose
        // pixels take the weighted colour alone (every pixel of an opaque window, whose picture
        // was not read).
        const __m512i alphaHigh = _mm512_maskz_permutexvar_epi8(
            kHighBytes, k.alphaToHighBytes, _mm512_zextsi256_si512(planeBytes(kAlpha)));
        const __mmask32 opaque = _mm512_cmpeq_epi16_mask(alphaHigh, k.opaque);
        const __m512i weight = _mm512_maskz_mov_epi16(~opaque, alphaHigh);
        const auto blend = [&](__m512i d, __m512i weighted) {
            const __m512i t = _mm512_sub_epi16(weighted, _mm512_mulhi_epu16(d, weight));
            return _mm512_mask_add_epi16(t, ~opaque, d, t);
        };
        blue = blend(Clamp255(k.toWords, picture.b), blue);
        green = blend(Clamp255(k.toWords, picture.g), green);
        red = blend(Clamp255(k.toWords, picture.r), red);
    }
    const __m512i yuy2 = ThirtyTwoWordPixelsToYuy2(k.fromWords, blue, green, red);
    if constexpr (kSideBySide) {
        _mm512_mask_storeu_epi32(a.frame, lanes(0), yuy2);
    } else {
        _mm256_mask_storeu_epi32(a.frame, __mmask8(a.lanes), _mm512_castsi512_si256(yuy2));
        _mm256_mask_storeu_epi32(b.frame, __mmask8(b.lanes), _mm512_extracti64x4_epi64(yuy2, 1));
    }
}

// Blocks of one row that each have both halves, one register a block: a dense stretch of the layer.
// Apart from the windows' loop, so that the constants stay in registers across the run, as the
// windows' loop, with more to hold, cannot keep them.
[[gnu::noinline]] void CompositeWholeBlocks(BYTE* frame, const PreparedBlock* blocks,
                                            const PreparedBlockPlace* places, size_t count) {
    const RowConstants k;
    for (size_t i = 0; i < count; ++i) {
        BYTE* const f = frame + 2 * size_t{places[i].column};
        const BYTE* const planes = blocks[i].weightedB;
        CompositeWindows<true>(
            k, {f, planes, places[i].windowLanes[0]},
            {f + 4 * kWindowPairs, planes + 2 * kWindowPairs, places[i].windowLanes[1]});
    }
}

// Windows w and w + 1 of `windows` in one register.
inline void CompositeWindowsAt(const RowConstants& k, const Window* windows, size_t w) {
    const Window &a = windows[w], &b = windows[w + 1];
    if (b.planes == a.planes + 2 * kWindowPairs) {
        CompositeWindows<true>(k, a, b);
    } else {
        CompositeWindows<false>(k, a, b);
    }
}

// Windows are gathered this many at a time before they are composited in twos.
constexpr size_t kBatch = 32;

}  // namespace

void CompositePreparedRows_AVX512(const PreparedRow* rows, size_t rowCount,
                                  size_t /*rowPixels: the windows know where their row ends*/) {
    // Made on the first call (only a processor with AVX-512 runs this), then read from memory.
    static const RowConstants k;
    // A window reads the pairs it writes, which no other window stores, and the pair after each,
    // which only a later window of its row may store: so windows composited in row order, two at
    // a time (both read before either is stored), read the picture as it came. Windows of other
    // rows share nothing with them.
    Window windows[kBatch + 2];
    size_t n = 0;
    for (size_t r = 0; r < rowCount; ++r) {
        const PreparedRow& row = rows[r];
        for (size_t i = 0; i < row.count; ++i) {
            const PreparedBlockPlace& place = row.places[i];
            BYTE* const f = row.frame + 2 * size_t{place.column};
            const BYTE* const planes = row.blocks[i].weightedB;
            if (place.windows == 2 && n % 2 == 0) {
                // Blocks with both halves and no window waiting for a partner take a register
                // each, after the windows before them (whose next pairs they may store).
                for (size_t w = 0; w < n; w += 2) CompositeWindowsAt(k, windows, w);
                n = 0;
                size_t end = i + 1;
                while (end < row.count && row.places[end].windows == 2) ++end;
                CompositeWholeBlocks(row.frame, row.blocks + i, row.places + i, end - i);
                i = end - 1;
                continue;
            }
            const size_t first = place.windowStart[0];
            windows[n] = {f + 4 * first, planes + 2 * first, place.windowLanes[0]};
            windows[n + 1] = {f + 4 * kWindowPairs, planes + 2 * kWindowPairs,
                              place.windowLanes[1]};
            n += place.windows;
            if (n >= kBatch) {
                for (size_t w = 0; w + 1 < n; w += 2) CompositeWindowsAt(k, windows, w);
                // A window left over waits for its partner.
                if (n % 2 == 1) windows[0] = windows[n - 1];
                n %= 2;
            }
        }
    }
    if (n % 2 == 1) {
        windows[n] = Idle(windows[n - 1]);
        ++n;
    }
    for (size_t w = 0; w < n; w += 2) CompositeWindowsAt(k, windows, w);
}
