// In-stream format change on the output side: GetOutputSample, the one way Transform obtains its
// output sample, and ChangeOutputSize, which renegotiates the output picture size downstream
// before the sample is filled. Both run on the streaming thread inside Receive (m_csReceive and
// m_csFrame held). They call into the downstream filter with those locks held (its allocator,
// its pin's QueryAccept and ReceiveConnection, its class id), since the size must not change under
// a frame; docs/ARCHITECTURE.md lists these calls and what a downstream filter must not do in them.
#include <cstring>

#include "filter/frame_transform_filter.h"
#include "filter/graph_utilities.h"
#include "filter/video_format.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/uuids.h"

void CFrameTransformFilter::AdoptDownstreamType(const AM_MEDIA_TYPE* pmt) {
    // A downstream filter asks for another output type through the buffer. Only a type whose
    // bitmap header can be read is taken: the frame path sizes its output from it.
    if (!HasVideoInfoBlock(pmt)) return;
    const CMediaType type(*pmt);
    m_pOutput->SetMediaType(&type);
}

HRESULT CFrameTransformFilter::GetOutputSample(int width, int height, IMediaSample** ppOut) {
    if (ppOut == nullptr) return E_POINTER;
    *ppOut = nullptr;
    HRESULT hr = ChangeOutputSize(width, height);
    if (FAILED(hr)) return hr;
    ComPtr<IMediaSample> sample;
    hr = m_pOutput->GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0);
    if (FAILED(hr)) return hr;
    if (!sample) return E_POINTER;

    AM_MEDIA_TYPE* requested = nullptr;
    if (SUCCEEDED(sample->GetMediaType(&requested)) && requested != nullptr) {
        AdoptDownstreamType(requested);
        DeleteMediaType(requested);
    }
    sample->SetDiscontinuity(m_plan.everySampleDiscontinuous ? TRUE : FALSE);
    sample->SetSyncPoint(TRUE);
    *ppOut = sample.Detach();
    return S_OK;
}

HRESULT CFrameTransformFilter::ChangeOutputSize(int width, int height) {
    CAutoLock frameLock(&m_csFrame);
    const int oldWidth = m_outputGeometry.width;
    const int oldHeight = m_outputGeometry.height;
    if (width != oldWidth || height != oldHeight) {
        m_outputGeometry.width = width;
        m_outputGeometry.height = height;
    } else if (m_outputGeometry == m_connectedOutputGeometry) {
        return S_FALSE;
    }

    auto fail = [&] {
        m_outputGeometry.width = oldWidth;
        m_outputGeometry.height = oldHeight;
        return E_FAIL;
    };

    IPin* downstream = m_pOutput->GetConnected();
    if (downstream == nullptr) return fail();
    if (GetPinFilterClassId(downstream) == CLSID_VideoRenderer) {
        // It cannot follow a size change; the new size stays recorded.
        NotifyEvent(EC_ERRORABORT, 0, 0);
        return E_FAIL;
    }

    CFrameTransformOutputPin* output = OutputPin();
    const CMediaType carried(output->CurrentMediaType());
    CMediaType rewritten(carried);
    if (!WriteVideoGeometry(&rewritten, m_outputGeometry)) return fail();
    output->RestoreMediaType(rewritten);

    // Only informative: ReceiveConnection below is the real question.
    downstream->QueryAccept(&rewritten);
    if (FAILED(downstream->ReceiveConnection(output, &rewritten))) {
        // The connection still carries the old type.
        output->RestoreMediaType(carried);
        return fail();
    }

    // The downstream pin now carries the new type; its next buffer tells the row length.
    ComPtr<IMediaSample> sample;
    if (FAILED(
            m_pOutput->GetDeliveryBuffer(sample.ReleaseAndGetAddressOf(), nullptr, nullptr, 0)) ||
        !sample) {
        return fail();
    }
    AM_MEDIA_TYPE* requested = nullptr;
    if (SUCCEEDED(sample->GetMediaType(&requested)) && requested != nullptr) {
        AdoptDownstreamType(requested);
        DeleteMediaType(requested);
    } else {
        CMediaType widened(output->CurrentMediaType());
        BITMAPINFOHEADER header;
        if (GetBitmapInfoHeader(&widened, &header) && header.biHeight > 0 &&
            header.biBitCount > 0) {
            header.biWidth = (sample->GetSize() / header.biHeight) * 8 / header.biBitCount;
            const size_t offset = widened.formattype == FORMAT_VideoInfo
                                      ? offsetof(VIDEOINFOHEADER, bmiHeader)
                                      : offsetof(VIDEOINFOHEADER2, bmiHeader);
            std::memcpy(widened.pbFormat + offset, &header, sizeof(header));
            output->RestoreMediaType(widened);
        }
    }

    m_connectedOutputGeometry = m_outputGeometry;
    NotifyEvent(EC_VIDEO_SIZE_CHANGED, MAKELONG(m_outputGeometry.width, m_outputGeometry.height),
                0);
    return S_OK;
}
