/*
 * Builds the filter's two pins, hands them out by index and runs each incoming sample under
 * m_csFrame. Samples of other streams go straight downstream, and a type attached to a sample is
 * applied through the input pin. The frame itself goes to the subclass's Transform. The geometry
 * accessors copy their records under the same lock.
 */
#include "filter/frame_transform_filter.h"

#include <memory>
#include <new>

#include "filter/mmx_state.h"
#include "filter/pin_names.h"
#include "platform/dshow/cmedia_type.h"

CFrameTransformFilter::CFrameTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr,
                                             REFCLSID clsid, int nOutputBuffers)
    : CTransformFilter(pName, pUnk, clsid), m_cOutputBuffers(nOutputBuffers) {
    HRESULT local = S_OK;
    // A null phr is allowed, because the pin constructors always need somewhere to write their
    // result.
    if (phr == nullptr) phr = &local;
    *phr = S_OK;

    std::unique_ptr<CFrameTransformInputPin> input(new (std::nothrow) CFrameTransformInputPin(
        NAME("Frame transform input pin"), this, phr, kInputPinName));
    if (input == nullptr) *phr = E_OUTOFMEMORY;
    // On failure the unique_ptr deletes the pin, and neither pin member is set.
    if (FAILED(*phr)) return;
    std::unique_ptr<CFrameTransformOutputPin> output(new (std::nothrow) CFrameTransformOutputPin(
        NAME("Frame transform output pin"), this, phr, kOutputPinName));
    if (output == nullptr) *phr = E_OUTOFMEMORY;
    if (FAILED(*phr)) return;  // the input pin goes with `input`
    m_pInput = std::move(input);
    m_pOutput = std::move(output);
    m_inputGeometry = {};
    m_connectedOutputGeometry = {};
    m_outputGeometry = {};
}

// m_csFrame goes with the members; the base destructor deletes both pins.
CFrameTransformFilter::~CFrameTransformFilter() = default;

int CFrameTransformFilter::GetPinCount() {
    return 2;
}

CBasePin* CFrameTransformFilter::GetPin(int n) {
    if (n == 0) return m_pInput.get();
    if (n == 1) return m_pOutput.get();
    return nullptr;
}

CFrameTransformInputPin* CFrameTransformFilter::InputPin() const {
    return static_cast<CFrameTransformInputPin*>(m_pInput.get());
}

CFrameTransformOutputPin* CFrameTransformFilter::OutputPin() const {
    return static_cast<CFrameTransformOutputPin*>(m_pOutput.get());
}

void CFrameTransformFilter::AdjustOutputGeometry(int*, int*, int*, int*) {}

BOOL CFrameTransformFilter::IsOutputInterlaced() {
    return FALSE;
}

HRESULT CFrameTransformFilter::Receive(IMediaSample* pSample) {
    ClearMmxState();
    CAutoLock frameLock(&m_csFrame);

    // SampleProps holds what the input pin read from this sample; such samples never reach
    // Transform.
    if (m_pInput->SampleProps()->dwStreamId != AM_STREAM_MEDIA) {
        return m_pOutput->Deliver(pSample);
    }

    AM_MEDIA_TYPE* attached = nullptr;
    if (SUCCEEDED(pSample->GetMediaType(&attached)) && attached != nullptr) {
        // The type is copied before DeleteMediaType frees the attached block. It is then applied
        // with m_csFrame held, and the pin's SetMediaType takes that lock again.
        const CMediaType type(*attached);
        DeleteMediaType(attached);
        // A refusal does not stop the sample.
        m_pInput->SetMediaType(&type);
    }

    const HRESULT hr = Transform(pSample);
    // Example: S_FALSE from Transform (frame dropped) returns S_OK, so upstream keeps streaming;
    // only failure codes pass back.
    return FAILED(hr) ? hr : S_OK;
}

VideoGeometry CFrameTransformFilter::InputGeometry() {
    CAutoLock lock(&m_csFrame);
    return m_inputGeometry;
}

VideoGeometry CFrameTransformFilter::OutputGeometry() {
    CAutoLock lock(&m_csFrame);
    return m_outputGeometry;
}

VideoGeometry CFrameTransformFilter::ConnectedOutputGeometry() {
    CAutoLock lock(&m_csFrame);
    return m_connectedOutputGeometry;
}
