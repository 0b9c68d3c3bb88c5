#include "gst/overlay_engine.h"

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
    return m_filter->SetFrameFormat(width, height, period) == S_OK;
}

void OverlayEngine::Composite(int width, int height, const uint8_t* input, int inputStride,
                              uint8_t* output, int outputStride) {
    m_filter->CompositeHostFrame(width, height, input, inputStride, output, outputStride);
}
