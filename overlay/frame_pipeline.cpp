// One frame through COverlayFilter: the input picture into the WorkFrame, the shown layers onto it
// under the settings lock, the WorkFrame into the output sample, delivery.
#include <algorithm>
#include <cstdint>

#include "kernels/convert.h"
#include "overlay/overlay_filter.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/uuids.h"
#include "platform/os/cache_size.h"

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
    const int64_t outStride = m_plan.outputStride;
    // The whole output is checked before a band is written: a buffer that cannot hold the
    // picture is not written at all, and the frame is not delivered.
    hr = CheckOutputBuffer(outData, out->GetSize(), H, rowBytes, MEDIASUBTYPE_YUY2);
    if (FAILED(hr)) return hr;

    {
        CAutoLock lock(&m_csSettings);
        // A vertical ticker with an opaque background paints the whole WorkFrame, so the input
        // picture need not be copied.
        const bool copyInput = !m_ticker.CoversFrame();
        CompositeFrame(
            WorkFrameView{work, W, H, rowBytes, kYuy2Bits},
            [&](LONG top, LONG end) {
                // Always succeeds: the plan holds a 16-bit picture the sample covers.
                if (copyInput) {
                    InputRowsToWorkFrame(work, inData, W, H, m_plan.inputWidth, m_plan.inputHeight,
                                         kYuy2Bits, Yuy2Black, top, end);
                }
            },
            [&](LONG top, LONG end) {
                (m_streamOutput ? CopyRowsStreamed : CopyRows)(
                    end - top, outData + top * outStride, static_cast<LONG>(outStride),
                    work + ptrdiff_t{top} * rowBytes, rowBytes);
            });
    }
    // The streamed bands reach memory before the sample goes downstream.
    if (m_streamOutput) FenceStreamedStores();
    return m_pOutput->Deliver(out.Get());
}

LONG FrameBandRows(LONG width) {
    // A band's WorkFrame rows take a quarter of the core's cache: beside them the band reads its
    // input rows, the layers' rows (a canvas row is twice a frame row) and writes its output rows.
    static const size_t bandBytes = qx::CoreCacheBytes() / 4;
    const size_t rowBytes = static_cast<size_t>(std::max<LONG>(width, 1)) * 2;
    return static_cast<LONG>(std::clamp<size_t>(bandBytes / rowBytes, 8, 1 << 20));
}

bool FrameOutputStreams(size_t outputBytes) {
    // From a quarter of the last-level cache on, as whole-frame copies stream. Smaller pictures
    // keep the caches: the host reuses a few output samples, which then stay in the last-level
    // cache, and the filter downstream reads each one on this thread as soon as it is delivered.
    // Measured on Zen 5 (32 MiB L3, three output samples, the streamed and the cached copy in
    // turns): streamed frames took 1.14-1.21 times as long at 720x576 and 1.05-1.16 at 1920x1080,
    // and 0.98 at 3840x2160, whose samples no longer fit.
    static const size_t threshold = qx::LastLevelCacheBytes() / 4;
    return outputBytes >= threshold;
}

COverlayFilter::FrameLayers COverlayFilter::BeginFrame(const WorkFrameView& work) {
    FrameLayers layers;
    layers.image0 = m_imageSlots[0].IsShown();
    layers.caption = m_caption.IsShown();
    layers.ticker = m_ticker.IsShown();
    layers.drawing = m_drawing.IsShown();
    layers.image1 = m_imageSlots[1].IsShown();
    // Once per frame, whatever the bands: the ticker moves (and may hide itself from the next
    // frame on), the drawing's prepared copy catches up with the strokes.
    if (layers.ticker) m_ticker.BeginFrame(work, m_frameRate);
    if (layers.drawing) m_drawing.BeginFrame();
    return layers;
}

void COverlayFilter::CompositeBand(const FrameLayers& layers, const WorkFrameView& band) {
    // Bottom to top: each later layer covers the earlier ones.
    if (layers.image0) m_imageSlots[0].Composite(band);
    if (layers.caption) m_caption.Composite(band);
    if (layers.ticker) m_ticker.CompositeBand(band);
    if (layers.drawing) m_drawing.CompositeBand(band);
    if (layers.image1) m_imageSlots[1].Composite(band);
}

void COverlayFilter::CompositeFrame(const WorkFrameView& work, const BandStep& input,
                                    const BandStep& output) {
    const FrameLayers layers = BeginFrame(work);
    const LONG rows = std::max<LONG>(m_bandRows, 1);
    for (LONG top = 0; top < work.height; top += rows) {
        const LONG end = std::min<LONG>(top + rows, work.height);
        if (input) input(top, end);
        WorkFrameView band = work;
        band.bandTop = top;
        band.bandEnd = end;
        CompositeBand(layers, band);
        if (output) output(top, end);
    }
}

HRESULT COverlayFilter::CheckOutputBuffer(const BYTE* out, LONG outBytes, LONG H, LONG rowBytes,
                                          const GUID& inputSubtype) const {
    // The output's rows are 2 * biWidth bytes apart (the plan read it from the output type);
    // each receives min(rowBytes, stride) bytes.
    const int64_t outStride = m_plan.outputStride;
    if (outStride == 0) return VFW_E_BUFFER_OVERFLOW;
    if (inputSubtype != MEDIASUBTYPE_YUY2) return VFW_E_TYPE_NOT_ACCEPTED;
    if (H <= 0) return S_OK;
    if (rowBytes <= 0) return VFW_E_BUFFER_OVERFLOW;
    const int64_t needed = (H - 1) * outStride + std::min<int64_t>(rowBytes, outStride);
    if (out == nullptr || outBytes < needed) return VFW_E_BUFFER_OVERFLOW;
    return S_OK;
}

HRESULT COverlayFilter::WorkFrameToOutput(BYTE* out, LONG outBytes, const BYTE* work,
                                          LONG /*W: in rowBytes*/, LONG H, LONG rowBytes,
                                          const GUID& inputSubtype) {
    const HRESULT hr = CheckOutputBuffer(out, outBytes, H, rowBytes, inputSubtype);
    if (FAILED(hr) || H <= 0) return hr;
    CopyRows(H, out, static_cast<LONG>(m_plan.outputStride), work, rowBytes);
    return S_OK;
}
