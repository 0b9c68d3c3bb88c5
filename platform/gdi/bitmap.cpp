/*
 * Builds 32-bit bitmaps, either as zero-filled pixel stores or as pixels handed over or copied in,
 * and registers them as GDI handles. Create and AdoptTopDown are the only ways to build a Bitmap,
 * and both check the sides and the byte cap first. The exported entry points take the GDI lock,
 * build the bitmap, then pass ownership to AddObject, which turns it into the returned handle. Row
 * maps a top-down row index onto the stored order, so copying code can ignore whether a section is
 * bottom-up.
 */
#include "platform/gdi/bitmap.h"

#include <cstdlib>
#include <cstring>

#include "platform/gdi/dib_section.h"
#include "platform/gdi/huge_pages.h"
#include "platform/gdi/wingdi.h"

namespace qxgdi {

// The deleter for m_bits; it pairs with the calloc in Create, so that memory is returned with free
// and not delete.
void Bitmap::FreeBytes::operator()(BYTE* p) const {
    std::free(p);
}

// Private, so only Create and AdoptTopDown build bitmaps. The same pointer goes to m_bits, which
// owns it, and m_data, which reads through it; AdoptTopDown passes null and repoints m_data
// afterwards.
Bitmap::Bitmap(LONG width, LONG height, bool dibSection, bool bottomUp, BYTE* bits)
    : GdiObject(kKind),
      m_width(width),
      m_height(height),
      m_dibSection(dibSection),
      m_bottomUp(bottomUp),
      m_bits(bits),
      m_data(bits) {}

std::unique_ptr<Bitmap> Bitmap::Create(LONG width, LONG height, bool dibSection, bool bottomUp) {
    if (width <= 0 || height <= 0) return nullptr;
    // Multiplied in 64 bits, where even two sides near 2^31 times 4 stay below 2^64; 1920 x 1080
    // gives 8,294,400 bytes, far under the 512 MiB cap.
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    if (bytes > kMaxBitmapBytes) return nullptr;
    // calloc zero-fills, so a new bitmap starts as all-zero pixels.
    BYTE* bits = static_cast<BYTE*>(std::calloc(static_cast<size_t>(bytes), 1));
    if (bits == nullptr) return nullptr;
    AdviseHugePages(bits, static_cast<size_t>(bytes));  // calloc's large blocks are fresh pages
    return std::unique_ptr<Bitmap>(new Bitmap(width, height, dibSection, bottomUp, bits));
}

std::unique_ptr<Bitmap> Bitmap::AdoptTopDown(LONG width, LONG height,
                                             std::vector<uint8_t>&& pixels) {
    if (width <= 0 || height <= 0) return nullptr;
    const uint64_t bytes = uint64_t(width) * uint64_t(height) * 4;
    // A size mismatch returns before the move, so on failure the caller's vector keeps its pixels.
    if (bytes > kMaxBitmapBytes || pixels.size() != bytes) return nullptr;
    std::unique_ptr<Bitmap> bitmap(new Bitmap(width, height, true, false, nullptr));
    bitmap->m_adopted = std::move(pixels);
    // Taken after the move into m_adopted, since the vector's storage is what m_data must point
    // at.
    bitmap->m_data = bitmap->m_adopted.data();
    return bitmap;
}

HBITMAP StockBitmap() {
    // Built once, on first call; the stock flag is set before the handle exists, so GetDIBits
    // refuses it from the start.
    static HBITMAP stock = [] {
        std::unique_ptr<Bitmap> bitmap = Bitmap::Create(1, 1, false, false);
        bitmap->stock = true;
        return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
    }();
    return stock;
}

}  // namespace qxgdi

using namespace qxgdi;

HBITMAP WINAPI CreateCompatibleBitmap(HDC hdc, int cx, int cy) {
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    // A bitmap is only made for a handle that names a device context; the context's own format is
    // not consulted, since every bitmap is 32-bit.
    if (Lookup(hdc) == nullptr || Lookup(hdc)->Kind() != ObjectKind::DeviceContext) return nullptr;
    return static_cast<HBITMAP>(AddObject(Bitmap::Create(cx, cy, false, false)));
}

HBITMAP WINAPI CreateDIBSection(HDC, const BITMAPINFO* pbmi, UINT usage, void** ppvBits,
                                HANDLE hSection, DWORD) {
    // Cleared before any check, so every failure path leaves the caller's pointer null.
    if (ppvBits != nullptr) *ppvBits = nullptr;
    // Sections in file mappings and palette-indexed colours are not provided.
    if (pbmi == nullptr || hSection != nullptr || usage != DIB_RGB_COLORS) return nullptr;
    const BITMAPINFOHEADER& header = pbmi->bmiHeader;
    // INT32_MIN is refused because negating it at the height step would overflow.
    if (header.biSize < sizeof(BITMAPINFOHEADER) || header.biPlanes != 1 ||
        header.biBitCount != 32 || header.biCompression != BI_RGB || header.biHeight == INT32_MIN)
        return nullptr;
    // A positive height means bottom-up rows and a negative one top-down: -480 gives a 480-row
    // top-down section, while 0 gives height 0 and Create returns null.
    const bool bottomUp = header.biHeight > 0;
    const LONG height = bottomUp ? header.biHeight : -header.biHeight;
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(header.biWidth, height, true, bottomUp);
    if (!bitmap) return nullptr;
    // Read before the move, because AddObject takes the unique_ptr and the local is empty
    // afterwards.
    BYTE* bits = bitmap->Bits();
    HBITMAP handle = static_cast<HBITMAP>(AddObject(std::move(bitmap)));
    if (ppvBits != nullptr) *ppvBits = bits;
    return handle;
}

HBITMAP CreateDibSectionFromPixels(LONG width, LONG height, const BYTE* pixels, LONG stride) {
    // The stride is compared in 64 bits so width * 4 cannot overflow; it may be wider than a row,
    // for padded sources.
    if (pixels == nullptr || width <= 0 || height <= 0 || int64_t(stride) < int64_t(width) * 4)
        return nullptr;
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    std::unique_ptr<Bitmap> bitmap = Bitmap::Create(width, height, true, false);
    if (!bitmap) return nullptr;
    // Row(y) counts from the top and the bitmap is top-down, so source row y lands in picture row
    // y.
    for (LONG y = 0; y < height; ++y) {
        std::memcpy(bitmap->Row(y), pixels + static_cast<size_t>(y) * stride,
                    static_cast<size_t>(width) * 4);
    }
    return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}

HBITMAP CreateDibSectionFromImage(LONG width, LONG height, std::vector<uint8_t>&& pixels) {
    std::lock_guard<std::recursive_mutex> guard(GdiLock());
    // The pixels are moved in without a copy; AdoptTopDown checks their size against width x
    // height x 4.
    std::unique_ptr<Bitmap> bitmap = Bitmap::AdoptTopDown(width, height, std::move(pixels));
    if (!bitmap) return nullptr;
    return static_cast<HBITMAP>(AddObject(std::move(bitmap)));
}
