// Media-type negotiation of CFrameTransformFilter: which types the pins accept and propose, how
// the output buffers are sized, and how the geometry of each connection is recorded.
#include <cstring>

#include "filter/frame_transform_filter.h"
#include "filter/graph_utilities.h"
#include "filter/video_format.h"
#include "platform/dshow/uuids.h"

HRESULT CFrameTransformFilter::CheckInputType(const CMediaType* mtIn) {
    if (mtIn == nullptr) return E_POINTER;
    BITMAPINFOHEADER header;
    if (mtIn->majortype != MEDIATYPE_Video || mtIn->subtype != MEDIASUBTYPE_YUY2 ||
        !HasVideoInfoBlock(mtIn) || !GetBitmapInfoHeader(mtIn, &header) || header.biHeight <= 0) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    // YUY2 pairs pixels at 16 bits each (a header claiming another depth would make the frame
    // path walk rows of the wrong length), and every size derived from the picture must fit in
    // 32 bits.
    VideoGeometry geometry;
    if (header.biBitCount != 16 || header.biWidth <= 0 || header.biWidth % 2 != 0 ||
        !ImageSize(header.biBitCount, header.biWidth, header.biHeight) ||
        !GetVideoGeometry(mtIn, &geometry)) {
        return VFW_E_TYPE_NOT_ACCEPTED;
    }
    return S_OK;
}

HRESULT CFrameTransformFilter::CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) {
    if (mtIn == nullptr || mtOut == nullptr) return E_POINTER;
    if (FAILED(CheckInputType(mtIn))) return VFW_E_TYPE_NOT_ACCEPTED;
    if (mtOut->majortype != MEDIATYPE_Video) return VFW_E_TYPE_NOT_ACCEPTED;
    if (mtOut->subtype != MEDIASUBTYPE_YUY2) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CFrameTransformFilter::CheckOutputReconnect(const CMediaType* pmt) {
    VideoGeometry proposed;
    if (!GetVideoGeometry(pmt, &proposed)) return VFW_E_TYPE_NOT_ACCEPTED;
    CAutoLock lock(&m_csFrame);
    // Wider rows are fine (a downstream buffer may be wider than the picture); another height
    // is not.
    if (proposed.height != m_outputGeometry.height) return VFW_E_TYPE_NOT_ACCEPTED;
    return S_OK;
}

HRESULT CFrameTransformFilter::SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) {
    // The streaming thread reads the records under m_csFrame.
    CAutoLock lock(&m_csFrame);
    if (direction == PINDIR_INPUT) {
        m_outputGeometry = {};
        GetVideoGeometry(pmt, &m_outputGeometry);
        m_inputGeometry = m_outputGeometry;
        AdjustOutputGeometry(&m_outputGeometry.width, &m_outputGeometry.height,
                             &m_outputGeometry.aspectX, &m_outputGeometry.aspectY);
        PlanInput(pmt, &m_plan);
    } else {
        VideoGeometry carried;
        GetVideoGeometry(pmt, &carried);
        if (carried == m_outputGeometry) m_connectedOutputGeometry = carried;
        PlanOutput(pmt, &m_plan);
    }
    return CTransformFilter::SetMediaType(direction, pmt);
}

HRESULT CFrameTransformFilter::CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) {
    if (direction == PINDIR_OUTPUT) {
        // A call into the downstream filter, made before m_csFrame is taken.
        const bool mixer = GetPinFilterClassId(pReceivePin) == CLSID_OverlayMixer;
        CAutoLock lock(&m_csFrame);
        m_plan.everySampleDiscontinuous = mixer;
    }
    return CTransformFilter::CompleteConnect(direction, pReceivePin);
}

HRESULT CFrameTransformFilter::BreakConnect(PIN_DIRECTION direction) {
    if (direction == PINDIR_OUTPUT) {
        CAutoLock lock(&m_csFrame);
        m_plan.everySampleDiscontinuous = false;
    }
    return CTransformFilter::BreakConnect(direction);
}

HRESULT CFrameTransformFilter::GetMediaType(int iPosition, CMediaType* pmt) {
    if (pmt == nullptr) return E_POINTER;
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;

    // Asked of the upstream filters before m_csFrame is taken: calls into other filters.
    const bool dvdUpstream =
        IsFilterUpstream(static_cast<IBaseFilter*>(this), m_pInput.get(), CLSID_DVDNavigator);

    // The streaming thread replaces the input type (a type attached to a sample) under
    // m_csFrame: what is needed of it is read under the same lock.
    GUID inputFormat;
    VIDEOINFOHEADER rates{};  // rates and frame duration: both layouts share these offsets
    VideoGeometry g;
    {
        CAutoLock lock(&m_csFrame);
        const CMediaType& input = m_pInput->CurrentMediaType();
        inputFormat = input.formattype;
        // The input passed CheckInputType, so its block holds the rates.
        std::memcpy(&rates, input.pbFormat, offsetof(VIDEOINFOHEADER, bmiHeader));
        g = m_inputGeometry;
    }
    const bool onlyVideoInfo2 = inputFormat == FORMAT_VideoInfo2 || dvdUpstream;
    // 64 bits: the caller chooses iPosition.
    const long long index = onlyVideoInfo2 ? 2LL * iPosition : iPosition;
    if (index < 0) return E_INVALIDARG;
    if (index >= 2) return VFW_S_NO_MORE_ITEMS;

    AdjustOutputGeometry(&g.width, &g.height, &g.aspectX, &g.aspectY);

    BITMAPINFOHEADER header{};
    header.biSize = sizeof(BITMAPINFOHEADER);
    header.biPlanes = 1;
    header.biBitCount = 16;
    header.biCompression = kFourCcYuy2;

    pmt->SetType(&MEDIATYPE_Video);
    pmt->SetSubtype(&MEDIASUBTYPE_YUY2);
    if (index == 1) {
        VIDEOINFOHEADER vih{};
        vih.bmiHeader = header;
        if (!WriteVideoGeometry(&vih, g)) return E_FAIL;
        vih.dwBitRate = rates.dwBitRate;
        vih.dwBitErrorRate = rates.dwBitErrorRate;
        vih.AvgTimePerFrame = rates.AvgTimePerFrame;
        pmt->SetFormatType(&FORMAT_VideoInfo);
        if (!pmt->SetFormat(reinterpret_cast<const BYTE*>(&vih), sizeof(vih))) {
            return E_OUTOFMEMORY;
        }
    } else {
        VIDEOINFOHEADER2 vih2{};
        vih2.bmiHeader = header;
        if (!WriteVideoGeometry(&vih2, g)) return E_FAIL;
        if (IsOutputInterlaced()) vih2.dwInterlaceFlags = AMINTERLACE_IsInterlaced;
        vih2.dwBitRate = rates.dwBitRate;
        vih2.dwBitErrorRate = rates.dwBitErrorRate;
        vih2.AvgTimePerFrame = rates.AvgTimePerFrame;
        pmt->SetFormatType(&FORMAT_VideoInfo2);
        if (!pmt->SetFormat(reinterpret_cast<const BYTE*>(&vih2), sizeof(vih2))) {
            return E_OUTOFMEMORY;
        }
    }
    return S_OK;
}

HRESULT CFrameTransformFilter::DecideBufferSize(IMemAllocator* pAlloc,
                                                ALLOCATOR_PROPERTIES* pProp) {
    if (!m_pInput->IsConnected()) return E_UNEXPECTED;
    if (pAlloc == nullptr || pProp == nullptr) return E_POINTER;
    BITMAPINFOHEADER header;
    if (!GetBitmapInfoHeader(&m_pOutput->CurrentMediaType(), &header)) return E_FAIL;
    // A header may state biSizeImage as 0 (or too small); the buffers must hold the picture.
    DWORD size = header.biSizeImage;
    if (const auto picture = HeaderImageSize(header); picture && *picture > size) size = *picture;
    pProp->cBuffers = m_cOutputBuffers;
    pProp->cbBuffer = static_cast<LONG>(size);
    pProp->cbAlign = 1;
    pProp->cbPrefix = 0;
    ALLOCATOR_PROPERTIES actual{};
    const HRESULT hr = pAlloc->SetProperties(pProp, &actual);
    if (FAILED(hr)) return hr;
    if (actual.cBuffers < pProp->cBuffers || actual.cbBuffer < pProp->cbBuffer) return E_FAIL;
    return S_OK;
}
