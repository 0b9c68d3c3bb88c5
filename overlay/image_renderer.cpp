#include "overlay/image_renderer.h"

#include <algorithm>
#include <cstring>
#include <utility>

#include "kernels/fill.h"

#include "platform/gdi/winuser.h"

namespace {

// The bytes of one band of rows copied through GDI at a time.
constexpr size_t kBandBytes = size_t{4} << 20;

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
    const LONG sourceRows = bitmap.Info().bmHeight;
    const LONG sourceWidth4 = static_cast<LONG>((int64_t(sourceWidth) + 3) / 4 * 4);  // SW4
    const bool scaled = sourceWidth4 > fit.width4;
    // Unscaled (the same width: the scale never exceeds 100), the prepared image is the bitmap's
    // first H rows.
    const NearestFit plan =
        scaled ? PlanNearestFit(sourceWidth4, sourceRows, fit.width4, fit.height) : NearestFit{};
    const int64_t neededRows = scaled ? plan.rows : std::min<int64_t>(fit.height, sourceRows);

    // The bitmap goes through a screen-compatible bitmap a band of rows at a time, so that no
    // full-size copy of it exists beside the loaded bitmap and the prepared image. A shrinking
    // fit reads rows far apart: each band is then one row, and the rows it skips are never
    // copied at all.
    const size_t rowBytes = size_t(sourceWidth4) * 4;
    const LONG bandRows =
        scaled && plan.ystep > 65536
            ? 1
            : static_cast<LONG>(std::clamp<int64_t>(int64_t(kBandBytes / rowBytes), 1, sourceRows));

    ScreenDc screen;
    MemoryDc layerDc(screen.Get());
    OwnedBitmap layerBitmap(screen.Get() != nullptr
                                ? CreateCompatibleBitmap(screen.Get(), sourceWidth4, bandRows)
                                : nullptr);
    Selection layerSelected(layerDc.Get(), layerBitmap.Get());
    if (!layerSelected.Ok()) return false;
    MemoryDc bitmapDc(screen.Get());
    Selection bitmapSelected(bitmapDc.Get(), bitmap.Handle());
    if (!bitmapSelected.Ok()) return false;

    const size_t targetPixels = size_t(fit.width4) * size_t(fit.height);
    PixelBuffer band(rowBytes * size_t(bandRows));
    PixelBuffer target(targetPixels * 4);
    if (band.Empty() || target.Empty()) return false;
    uint32_t* out = reinterpret_cast<uint32_t*>(target.Data());
    if (scaled) FillRect32(out, kImageKeyColor, fit.width4, fit.height, fit.width4 * 4);

    BITMAPINFO info{};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = sourceWidth4;
    info.bmiHeader.biHeight = -bandRows;  // top-down
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    info.bmiHeader.biCompression = BI_RGB;

    // Rows [bandStart, bandStart + bandRows) of the bitmap, magenta past its width, into `band`.
    LONG bandStart = -1;
    auto loadBand = [&](LONG first) {
        HBRUSH magenta = CreateSolidBrush(kImageKeyColor);
        if (magenta == nullptr) return false;
        const RECT whole{0, 0, sourceWidth4, bandRows};
        FillRect(layerDc.Get(), &whole, magenta);
        DeleteObject(magenta);
        const LONG rows = std::min<LONG>(bandRows, sourceRows - first);
        if (!BitBlt(layerDc.Get(), 0, 0, sourceWidth, rows, bitmapDc.Get(), 0, first, SRCCOPY) ||
            GetDIBits(layerDc.Get(), layerBitmap.Get(), 0, UINT(bandRows), band.Data(), &info,
                      DIB_RGB_COLORS) == 0)
            return false;
        bandStart = first;
        return true;
    };
    for (int64_t r = 0; r < neededRows; ++r) {
        const LONG row = scaled ? plan.SourceRow(r) : LONG(r);
        if (bandStart < 0 || row < bandStart || row >= bandStart + bandRows) {
            if (!loadBand(row)) return false;
        }
        const uint32_t* in =
            reinterpret_cast<const uint32_t*>(band.Data() + size_t(row - bandStart) * rowBytes);
        if (scaled) {
            uint32_t* to = out + (plan.firstRow + r) * int64_t(fit.width4) + plan.firstCol;
            for (int64_t j = 0; j < plan.cols; ++j) to[j] = in[plan.columnMap[size_t(j)]];
        } else {
            std::memcpy(out + r * int64_t(fit.width4), in, rowBytes);
        }
    }
    GdiFlush();

    LayerImage prepared;
    prepared.width = fit.width4;
    prepared.height = fit.height;
    prepared.format = LayerPixelFormat::kBgraKeyed;
    prepared.key = kImageKeyColor;
    prepared.placedWidth = fit.width;
    prepared.placedHeight = fit.height;
    prepared.pixels = std::move(target);
    // The fourth byte is 0 whatever alpha the file carried, so magenta pixels match the key.
    BYTE* p = prepared.pixels.Data();
    for (size_t i = 0; i < targetPixels; ++i) p[4 * i + 3] = 0;
    FindRowSpans(prepared);
    *image = std::move(prepared);
    return true;
}
