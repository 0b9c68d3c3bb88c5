// One frame through COverlayFilter: the input picture into the WorkFrame, the shown layers onto it
// under the settings lock, the WorkFrame into the output sample, delivery.
#include <algorithm>
#include <cstdint>

#include "filter/sample_picture.h"
#include "filter/video_format.h"
#include "kernels/convert.h"
#include "overlay/overlay_filter.h"
#include "platform/dshow/uuids.h"

namespace {

// The only picture layout the WorkFrame holds.
constexpr int kYuy2Bits = 16;

// Start and end times, media times and the three flags of the input go with the output. A
// discontinuity already marked on the output sample (every sample for an Overlay Mixer downstream)
// stays marked: copying the input's flag over it would undo that rule on every frame.
void CopySampleProperties(IMediaSample* pIn, IMediaSample* pOut) {
    REFERENCE_TIME start = 0, stop = 0;
    if (SUCCEEDED(pIn->GetTime(&start, &stop))) pOut->SetTime(&start, &stop);
    pOut->SetMediaTime(nullptr, nullptr);
    pOut->SetDiscontinuity(pIn->IsDiscontinuity() == S_OK || pOut->IsDiscontinuity() == S_OK);
    pOut->SetSyncPoint(pIn->IsSyncPoint() == S_OK);
    pOut->SetPreroll(pIn->IsPreroll() == S_OK);
}

}  // namespace

HRESULT COverlayFilter::Transform(IMediaSample* pIn) {
    BYTE* inData = nullptr;
    if (FAILED(pIn->GetPointer(&inData)) || inData == nullptr) return S_FALSE;

    BITMAPINFOHEADER inHeader{};
    if (!GetBitmapInfoHeader(&m_pInput->CurrentMediaType(), &inHeader)) return E_UNEXPECTED;
    // A picture of another depth would not fit the WorkFrame's rows.
    if (inHeader.biBitCount != kYuy2Bits) return VFW_E_TYPE_NOT_ACCEPTED;
    // Upstream decides the data length; never read a picture past it. Dropped like a sample
    // without data, so the graph keeps running.
    if (!SampleHoldsPicture(pIn, inHeader)) return S_FALSE;

    // Receive holds m_csFrame: the geometry and the WorkFrame stay as they are for this frame.
    const LONG W = m_outputGeometry.width;
    const LONG H = m_outputGeometry.height;
    if (m_workFrame.Empty()) return E_OUTOFMEMORY;  // the last allocation failed
    if (W != m_workWidth || H != m_workHeight) return E_UNEXPECTED;

    IMediaSample* pOut = nullptr;
    HRESULT hr = GetOutputSample(W, H, &pOut);
    if (FAILED(hr)) {
        if (pOut != nullptr) pOut->Release();
        return hr;
    }
    BYTE* outData = nullptr;
    hr = pOut->GetPointer(&outData);
    if (FAILED(hr) || outData == nullptr) {
        pOut->Release();
        return FAILED(hr) ? hr : E_POINTER;
    }

    CopySampleProperties(pIn, pOut);

    const LONG inWidth = inHeader.biWidth;
    const LONG inHeight = inHeader.biHeight < 0 ? -inHeader.biHeight : inHeader.biHeight;
    BYTE* const work = m_workFrame.Data();
    const auto inputStage = [&] {
        return InputToWorkFrame(work, inData, W, H, inWidth, inHeight, kYuy2Bits, Yuy2Black);
    };

    // A vertical ticker with an opaque background paints the whole WorkFrame, so the input
    // picture need not be copied. The copy runs before the settings lock is taken.
    const auto tickerCoversFrame = [this] { return m_ticker.CoversFrame(); };
    bool copied = false;
    {
        CAutoLock lock(&m_csSettings);
        copied = !tickerCoversFrame();
    }
    if (copied && inputStage() != 0) {
        pOut->Release();
        return E_FAIL;
    }

    {
        CAutoLock lock(&m_csSettings);
        // A host may have hidden the ticker since: then the frame needs its picture after all.
        if (!copied && !tickerCoversFrame() && inputStage() != 0) {
            pOut->Release();
            return E_FAIL;
        }
        CompositeLayers(WorkFrameView{work, W, H, W * kYuy2Bits / 8, inHeader.biBitCount});
        hr = WorkFrameToOutput(outData, pOut->GetSize(), work, W, H, W * kYuy2Bits / 8,
                               m_pInput->CurrentMediaType().subtype);
    }
    // A wrong subtype cannot reach a connected input; the frame goes on as it is. An output
    // buffer that cannot hold the picture was not written, so the frame is not delivered.
    if (FAILED(hr) && hr != VFW_E_TYPE_NOT_ACCEPTED) {
        pOut->Release();
        return hr;
    }

    hr = m_pOutput->Deliver(pOut);
    pOut->Release();
    return hr;
}

void COverlayFilter::CompositeLayers(const WorkFrameView& work) {
    // Bottom to top: each later layer covers the earlier ones.
    if (m_imageSlots[0].IsShown()) m_imageSlots[0].Composite(work);
    if (m_caption.IsShown()) m_caption.Composite(work, m_frameRate);
    if (m_ticker.IsShown()) m_ticker.Composite(work, m_frameRate);
    if (m_drawing.IsShown()) m_drawing.Composite(work);
    if (m_imageSlots[1].IsShown()) m_imageSlots[1].Composite(work);
}

HRESULT COverlayFilter::WorkFrameToOutput(BYTE* out, LONG outBytes, const BYTE* work,
                                          LONG /*W: in rowBytes*/, LONG H, LONG rowBytes,
                                          const GUID& inputSubtype) {
    BITMAPINFOHEADER outHeader{};
    if (!GetBitmapInfoHeader(&m_pOutput->CurrentMediaType(), &outHeader)) {
        return VFW_E_BUFFER_OVERFLOW;
    }
    if (inputSubtype != MEDIASUBTYPE_YUY2) return VFW_E_TYPE_NOT_ACCEPTED;
    if (H <= 0) return S_OK;

    // The output's rows are 2 * biWidth bytes apart; each receives min(rowBytes, stride) bytes.
    const int64_t outStride = 2 * static_cast<int64_t>(outHeader.biWidth);
    if (outStride <= 0 || outStride > INT32_MAX || rowBytes <= 0) return VFW_E_BUFFER_OVERFLOW;
    const int64_t needed = (H - 1) * outStride + std::min<int64_t>(rowBytes, outStride);
    if (out == nullptr || outBytes < needed) return VFW_E_BUFFER_OVERFLOW;

    CopyRows(H, out, static_cast<LONG>(outStride), work, rowBytes);
    return S_OK;
}
