// Bitmaps: device-dependent (compatible with the 32-bit screen) and DIB sections. Both hold 32-bit
// pixels, bytes B, G, R, x; a DIB section's rows lie bottom-up or top-down as its header said, and
// its caller may write them directly.
#pragma once

#include <cstdint>
#include <memory>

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

    LONG Width() const { return m_width; }
    LONG Height() const { return m_height; }
    LONG Stride() const { return m_width * 4; }
    bool IsDibSection() const { return m_dibSection; }
    bool BottomUp() const { return m_bottomUp; }
    // The memory of the pixels, in storage order (a bottom-up section starts with its last row).
    BYTE* Bits() { return m_bits.get(); }
    // Pixel row y, counted from the top of the picture.
    uint32_t* Row(LONG y) {
        const LONG stored = m_bottomUp ? m_height - 1 - y : y;
        return reinterpret_cast<uint32_t*>(m_bits.get() + static_cast<size_t>(stored) * Stride());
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
    std::unique_ptr<BYTE, FreeBytes> m_bits;
};

// The 1 x 1 bitmap a new memory context holds.
HBITMAP StockBitmap();

}  // namespace qxgdi
