// One frame through COverlayFilter: the input picture into the WorkFrame, the shown layers onto it
// under the settings lock, the WorkFrame into the output sample, delivery.
#include <algorithm>
#include <cstdint>

#include "kernels/convert.h"
#include "overlay/overlay_filter.h"
#include "platform/com/com_ptr.h"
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

    // Receive holds m_csFrame: the plan, the geometry and the WorkFrame stay as they are for this
    // frame.
    if (m_plan.inputState != S_OK) return m_plan.inputState;
    // Upstream decides the data length; never read a picture past it. Dropped like a sample
    // without data, so the graph keeps running.
    if (pIn->GetActualDataLength() < m_plan.inputPictureBytes) return S_FALSE;

    const LONG W = m_outputGeometry.width;
    const LONG H = m_outputGeometry.height;
    if (m_workFrame.Empty()) return E_OUTOFMEMORY;  // the last allocation failed
    // Only ChangeOutputSize called from outside the frame path could part the two.
    if (W != m_workWidth || H != m_workHeight) return E_UNEXPECTED;

    ComPtr<IMediaSample> out;
    HRESULT hr = GetOutputSample(W, H, out.ReleaseAndGetAddressOf());
    if (FAILED(hr)) return hr;
    BYTE* outData = nullptr;
    hr = out->GetPointer(&outData);
    if (FAILED(hr)) return hr;
    if (outData == nullptr) return E_POINTER;

    CopySampleProperties(pIn, out.Get());

    BYTE* const work = m_workFrame.Data();
    const LONG rowBytes = W * kYuy2Bits / 8;
    const auto inputStage = [&] {
        // Always succeeds: the plan holds a 16-bit picture the sample covers.
        InputToWorkFrame(work, inData, W, H, m_plan.inputWidth, m_plan.inputHeight, kYuy2Bits,
                         Yuy2Black);
    };

    // A vertical ticker with an opaque background paints the whole WorkFrame, so the input
    // picture need not be copied. The copy runs before the settings lock is taken.
    bool copied = false;
    {
        CAutoLock lock(&m_csSettings);
        copied = !m_ticker.CoversFrame();
    }
    if (copied) inputStage();

    {
        CAutoLock lock(&m_csSettings);
        // A host may have hidden the ticker since: then the frame needs its picture after all.
        if (!copied && !m_ticker.CoversFrame()) inputStage();
        CompositeLayers(WorkFrameView{work, W, H, rowBytes, kYuy2Bits});
        hr = WorkFrameToOutput(outData, out->GetSize(), work, W, H, rowBytes, MEDIASUBTYPE_YUY2);
    }
    // An output buffer that cannot hold the picture was not written, so the frame is not
    // delivered.
    if (FAILED(hr)) return hr;
    return m_pOutput->Deliver(out.Get());
}

void COverlayFilter::CompositeLayers(const WorkFrameView& work) {
    // Bottom to top: each later layer covers the earlier ones.
    if (m_imageSlots[0].IsShown()) m_imageSlots[0].Composite(work);
    if (m_caption.IsShown()) m_caption.Composite(work);
    if (m_ticker.IsShown()) m_ticker.Composite(work, m_frameRate);
    if (m_drawing.IsShown()) m_drawing.Composite(work);
    if (m_imageSlots[1].IsShown()) m_imageSlots[1].Composite(work);
}

HRESULT COverlayFilter::WorkFrameToOutput(BYTE* out, LONG outBytes, const BYTE* work,
                                          LONG /*W: in rowBytes*/, LONG H, LONG rowBytes,
                                          const GUID& inputSubtype) {
    // The output's rows are 2 * biWidth bytes apart (the plan read it from the output type);
    // each receives min(rowBytes, stride) bytes.
    const int64_t outStride = m_plan.outputStride;
    if (outStride == 0) return VFW_E_BUFFER_OVERFLOW;
    if (inputSubtype != MEDIASUBTYPE_YUY2) return VFW_E_TYPE_NOT_ACCEPTED;
    if (H <= 0) return S_OK;
    if (rowBytes <= 0) return VFW_E_BUFFER_OVERFLOW;
    const int64_t needed = (H - 1) * outStride + std::min<int64_t>(rowBytes, outStride);
    if (out == nullptr || outBytes < needed) return VFW_E_BUFFER_OVERFLOW;

    CopyRows(H, out, static_cast<LONG>(outStride), work, rowBytes);
    return S_OK;
}
