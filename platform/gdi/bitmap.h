// Bitmaps: device-dependent (compatible with the 32-bit screen) and DIB sections. Both hold 32-bit
// pixels, bytes B, G, R, x; a DIB section's rows lie bottom-up or top-down as its header said, and
// its caller may write them directly.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/gdi/gdi_object.h"

namespace qxgdi {

// The largest pixel store a bitmap may have; larger requests fail like an exhausted system.
constexpr uint64_t kMaxBitmapBytes = uint64_t{512} << 20;

class Bitmap : public GdiObject {
  public:
    static constexpr ObjectKind kKind = ObjectKind::Bitmap;

    // A zero-filled bitmap; null when a side is not positive or the pixels do not fit the cap or
    // memory.
    static std::unique_ptr<Bitmap> Create(LONG width, LONG height, bool dibSection, bool bottomUp);
    // A top-down DIB section over `pixels` (width x height, stride width * 4), taken over without
    // a copy; null when the sizes do not match or exceed the cap.
    static std::unique_ptr<Bitmap> AdoptTopDown(LONG width, LONG height,
                                                std::vector<uint8_t>&& pixels);

    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }
    LONG Stride() const { return m_width * 4; }
    bool IsDibSection() const { return m_dibSection; }
    bool BottomUp() const { return m_bottomUp; }
    // The memory of the pixels, in storage order (a bottom-up section starts with its last row).
    BYTE* Bits() { return m_data; }
    // Pixel row y, counted from the top of the picture.
    uint32_t* Row(LONG y) {
        const LONG stored = m_bottomUp ? m_height - 1 - y : y;
        return reinterpret_cast<uint32_t*>(m_data + static_cast<size_t>(stored) * Stride());
    }

    // The device context this bitmap is selected into, or null.
    HDC selectedInto = nullptr;

  private:
    struct FreeBytes {
        void operator()(BYTE* p) const;
    };
    Bitmap(LONG width, LONG height, bool dibSection, bool bottomUp, BYTE* bits);

    LONG m_width;
    LONG m_height;
    bool m_dibSection;
    bool m_bottomUp;
    std::unique_ptr<BYTE, FreeBytes> m_bits;  // the pixels, unless adopted
    std::vector<uint8_t> m_adopted;           // or the pixels taken over from a decoder
    BYTE* m_data;                             // whichever of the two holds them
};

// The 1 x 1 bitmap a new memory context holds.
HBITMAP StockBitmap();

}  // namespace qxgdi
