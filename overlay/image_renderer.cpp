#include "overlay/image_renderer.h"

#include <utility>

#include "platform/gdi/winuser.h"

namespace {

// The GDI objects of one render call, each released by its owner in reverse order of creation.
class ScreenDc {
  public:
    ScreenDc() : m_dc(GetDC(nullptr)) {}
    ~ScreenDc() {
        if (m_dc != nullptr) ReleaseDC(nullptr, m_dc);
    }
    ScreenDc(const ScreenDc&) = delete;
    ScreenDc& operator=(const ScreenDc&) = delete;
    HDC Get() const { return m_dc; }

  private:
    HDC m_dc;
};

class MemoryDc {
  public:
    explicit MemoryDc(HDC compatibleWith) : m_dc(CreateCompatibleDC(compatibleWith)) {}
    ~MemoryDc() {
        if (m_dc != nullptr) DeleteDC(m_dc);
    }
    MemoryDc(const MemoryDc&) = delete;
    MemoryDc& operator=(const MemoryDc&) = delete;
    HDC Get() const { return m_dc; }

  private:
    HDC m_dc;
};

class OwnedBitmap {
  public:
    explicit OwnedBitmap(HBITMAP bitmap) : m_bitmap(bitmap) {}
    ~OwnedBitmap() {
        if (m_bitmap != nullptr) DeleteObject(m_bitmap);
    }
    OwnedBitmap(const OwnedBitmap&) = delete;
    OwnedBitmap& operator=(const OwnedBitmap&) = delete;
    HBITMAP Get() const { return m_bitmap; }

  private:
    HBITMAP m_bitmap;
};

// Selects an object into a context and puts the previous one back on destruction.
class Selection {
  public:
    Selection(HDC dc, HGDIOBJ object)
        : m_dc(dc),
          m_previous(dc != nullptr && object != nullptr ? SelectObject(dc, object) : nullptr) {}
    ~Selection() {
        if (Ok()) SelectObject(m_dc, m_previous);
    }
    Selection(const Selection&) = delete;
    Selection& operator=(const Selection&) = delete;
    bool Ok() const { return m_previous != nullptr && m_previous != HGDI_ERROR; }

  private:
    HDC m_dc;
    HGDIOBJ m_previous;
};

}  // namespace

bool RenderImageLayer(const LoadedBitmap& bitmap, const ImageFit& fit, LayerImage* image) {
    const LONG sourceWidth = bitmap.Info().bmWidth;
    const LONG rows = bitmap.Info().bmHeight;
    const LONG sourceWidth4 = static_cast<LONG>((int64_t(sourceWidth) + 3) / 4 * 4);  // SW4

    // A bitmap of SW4 x SH compatible with the screen, selected into a memory context.
    ScreenDc screen;
    MemoryDc layerDc(screen.Get());
    OwnedBitmap layerBitmap(screen.Get() != nullptr
                                ? CreateCompatibleBitmap(screen.Get(), sourceWidth4, rows)
                                : nullptr);
    Selection layerSelected(layerDc.Get(), layerBitmap.Get());
    if (!layerSelected.Ok()) return false;

    const size_t sourcePixels = size_t(sourceWidth4) * size_t(rows);
    const size_t targetPixels = size_t(fit.width4) * size_t(fit.height);
    const bool scaled = sourceWidth4 > fit.width4;
    PixelBuffer source(sourcePixels * 4);
    PixelBuffer target;
    if (source.Empty() || (scaled && !target.Allocate(targetPixels * 4))) return false;

    // Magenta everywhere, then the bitmap at (0, 0): the columns past its width stay magenta.
    HBRUSH magenta = CreateSolidBrush(kImageKeyColor);
    if (magenta == nullptr) return false;
    const RECT whole{0, 0, sourceWidth4, rows};
    FillRect(layerDc.Get(), &whole, magenta);
    DeleteObject(magenta);
    {
        MemoryDc bitmapDc(screen.Get());
        Selection bitmapSelected(bitmapDc.Get(), bitmap.Handle());
        if (!bitmapSelected.Ok()) return false;
        if (!BitBlt(layerDc.Get(), 0, 0, sourceWidth, rows, bitmapDc.Get(), 0, 0, SRCCOPY)) {
            return false;
        }
    }

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = sourceWidth4;
    info.bmiHeader.biHeight = -rows;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;
    if (GetDIBits(layerDc.Get(), layerBitmap.Get(), 0, UINT(rows), source.Data(), &info,
                  DIB_RGB_COLORS) == 0) {
        return false;
    }
    GdiFlush();

    LayerImage prepared;
    prepared.width = fit.width4;
    prepared.height = fit.height;
    prepared.format = LayerPixelFormat::kBgraKeyed;
    prepared.key = kImageKeyColor;
    prepared.placedWidth = fit.width;
    prepared.placedHeight = fit.height;
    if (scaled) {
        FitImageNearest(reinterpret_cast<const uint32_t*>(source.Data()), sourceWidth4, rows,
                        reinterpret_cast<uint32_t*>(target.Data()), fit.width4, fit.height);
        prepared.pixels = std::move(target);
    } else {
        // The same width (the scale never exceeds 100): the bitmap unscaled, of which the
        // compositor shows the first H rows.
        prepared.pixels = std::move(source);
    }
    // The fourth byte is 0 whatever alpha the file carried, so magenta pixels match the key.
    BYTE* p = prepared.pixels.Data();
    for (size_t i = 0; i < targetPixels; ++i) p[4 * i + 3] = 0;
    FindRowSpans(prepared);
    *image = std::move(prepared);
    return true;
}
