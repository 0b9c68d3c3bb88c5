// COverlayFilter for in-process hosts that bring their own frames: the frame format set without a
// pin connection, and the layers composited onto the host's picture, in place or from a picture
// the host may not write into another.
#include <cstddef>

#include "kernels/convert.h"
#include "overlay/overlay_filter.h"
#include "platform/dshow/uuids.h"

namespace {

constexpr LONG kYuy2Bytes = 2;  // per pixel

}  // namespace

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

void COverlayFilter::CompositeHostFrame(LONG width, LONG height, const BYTE* input,
                                        LONG inputStride, BYTE* output, LONG outputStride) {
    const LONG rowBytes = width * kYuy2Bytes;
    const bool inPlace = input == output;
    CAutoLock frameLock(&m_csFrame);
    CAutoLock settingsLock(&m_csSettings);
    // The layers are prepared for the size last set; another size would misplace them, so such a
    // frame goes on unchanged.
    if (width != m_layerFrame.width || height != m_layerFrame.height) {
        if (!inPlace) CopyRows(height, output, outputStride, input, inputStride);
        return;
    }
    // The layers draw on packed rows: the output's own when they are packed, else the
    // WorkFrame's, between a band's input step and its output step.
    const bool onOutput = outputStride == rowBytes;
    if (!onOutput && (m_workWidth != width || m_workHeight != height)) {
        // Its WorkFrame could not be allocated: the frame goes on without layers.
        if (!inPlace) CopyRows(height, output, outputStride, input, inputStride);
        return;
    }
    BYTE* const canvas = onOutput ? output : m_workFrame.Data();
    // A vertical ticker with an opaque background paints every row, so the input need not be read.
    const bool readInput = (canvas != input) && !m_ticker.CoversFrame();
    // The frame entry Transform uses: each band is read from the input, composited and written
    // to the output while its rows are in the core's cache, so the picture crosses memory once
    // each way.
    const BandStep readBand = [&](LONG top, LONG end) {
        CopyRows(end - top, canvas + ptrdiff_t{top} * rowBytes, rowBytes,
                 input + ptrdiff_t{top} * inputStride, inputStride);
    };
    const BandStep writeBand = [&](LONG top, LONG end) {
        (m_streamOutput ? CopyRowsStreamed : CopyRows)(
            end - top, output + ptrdiff_t{top} * outputStride, outputStride,
            canvas + ptrdiff_t{top} * rowBytes, rowBytes);
    };
    CompositeFrame(WorkFrameView{canvas, width, height, rowBytes, kYuy2Bytes * 8},
                   readInput ? readBand : nullptr, onOutput ? nullptr : writeBand);
    // Streamed bands reach memory before the host hands the frame on.
    if (!onOutput && m_streamOutput) FenceStreamedStores();
}

void COverlayFilter::SeedSpray(uint32_t seed) {
    CAutoLock lock(&m_csSettings);
    m_drawing.SeedSpray(seed);
}
