// COverlayFilter for in-process hosts that bring their own frames: the frame format set without a
// pin connection, and the layers composited onto the host's picture in place.
#include "overlay/overlay_filter.h"
#include "platform/dshow/uuids.h"

HRESULT COverlayFilter::SetFrameFormat(LONG width, LONG height, REFERENCE_TIME framePeriod) {
    CMediaType type(&MEDIATYPE_Video);
    type.SetSubtype(&MEDIASUBTYPE_YUY2);
    type.SetFormatType(&FORMAT_VideoInfo);
    auto* vih = reinterpret_cast<VIDEOINFOHEADER*>(type.AllocFormatBuffer(sizeof(VIDEOINFOHEADER)));
    if (vih == nullptr) return E_OUTOFMEMORY;
    vih->AvgTimePerFrame = framePeriod;
    BITMAPINFOHEADER& header = vih->bmiHeader;
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biWidth = width;
    header.biHeight = height;
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = MEDIASUBTYPE_YUY2.Data1;
    // The input pin's own rule decides which sizes a frame may have; the image size is checked
    // there in 64 bits before this product is trusted.
    if (CheckInputType(&type) != S_OK) return VFW_E_TYPE_NOT_ACCEPTED;
    header.biSizeImage = static_cast<DWORD>(2 * width * height);
    type.SetSampleSize(header.biSizeImage);
    return SetMediaType(PINDIR_INPUT, &type);
}

bool COverlayFilter::AnyLayerShown() {
    CAutoLock lock(&m_csSettings);
    return m_imageSlots[0].IsShown() || m_caption.IsShown() || m_ticker.IsShown() ||
           m_drawing.IsShown() || m_imageSlots[1].IsShown();
}

void COverlayFilter::CompositeHostFrame(const WorkFrameView& frame) {
    CAutoLock frameLock(&m_csFrame);
    CAutoLock settingsLock(&m_csSettings);
    // The layers are prepared for the size last set; another size would misplace them.
    if (frame.width != m_layerFrame.width || frame.height != m_layerFrame.height) return;
    // The frame entry Transform uses, without its input stage and output copy.
    CompositeFrame(frame, nullptr, nullptr);
}

void COverlayFilter::SeedSpray(uint32_t seed) {
    CAutoLock lock(&m_csSettings);
    m_drawing.SeedSpray(seed);
}
