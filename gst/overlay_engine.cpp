#include "gst/overlay_engine.h"

#include <cstring>

std::unique_ptr<OverlayEngine> OverlayEngine::Create() {
    HRESULT hr = S_OK;
    CUnknown* object = COverlayFilter::CreateInstance(nullptr, &hr);
    if (object == nullptr) return nullptr;
    // The creation function hands over an object without a reference; this one is the engine's.
    ComPtr<COverlayFilter> filter(static_cast<COverlayFilter*>(object));
    if (FAILED(hr)) return nullptr;
    return std::unique_ptr<OverlayEngine>(new OverlayEngine(std::move(filter)));
}

bool OverlayEngine::SetFormat(int width, int height, int rateNum, int rateDen) {
    constexpr int64_t kUnitsPerSecond = 10'000'000;  // REFERENCE_TIME counts 100 ns
    // As a YUY2 source connected to the filter gives it: the period truncated to 100 ns units.
    const REFERENCE_TIME period =
        rateNum > 0 && rateDen > 0 ? kUnitsPerSecond * rateDen / rateNum : 0;
    m_packed.Reset();
    return m_filter->SetFrameFormat(width, height, period) == S_OK;
}

void OverlayEngine::Composite(uint8_t* pixels, int width, int height, int stride) {
    const LONG rowBytes = 2 * width;
    if (stride == rowBytes) {
        m_filter->CompositeHostFrame(WorkFrameView{pixels, width, height, rowBytes, 16});
        return;
    }
    const size_t bytes = static_cast<size_t>(rowBytes) * static_cast<size_t>(height);
    if (m_packed.Empty() && !m_packed.Allocate(bytes)) return;
    BYTE* packed = m_packed.Data();
    for (int y = 0; y < height; ++y) {
        std::memcpy(packed + ptrdiff_t{y} * rowBytes, pixels + ptrdiff_t{y} * stride, rowBytes);
    }
    m_filter->CompositeHostFrame(WorkFrameView{packed, width, height, rowBytes, 16});
    for (int y = 0; y < height; ++y) {
        std::memcpy(pixels + ptrdiff_t{y} * stride, packed + ptrdiff_t{y} * rowBytes, rowBytes);
    }
}
