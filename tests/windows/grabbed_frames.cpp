/*
 * Keeps a copy of each media sample's bytes under a mutex, so the grabber's streaming thread can
 * append while the test thread takes a snapshot through Frames.
 */
#include "tests/windows/grabbed_frames.h"

STDMETHODIMP CGrabbedFrames::QueryInterface(REFIID riid, void** ppv) {
    if (ppv == nullptr) return E_POINTER;
    if (riid == IID_IUnknown || riid == IID_ISampleGrabberCB) {
        *ppv = static_cast<ISampleGrabberCB*>(this);
        return S_OK;
    }
    *ppv = nullptr;
    return E_NOINTERFACE;
}

STDMETHODIMP CGrabbedFrames::SampleCB(double, IMediaSample* sample) {
    BYTE* data = nullptr;
    // A sample without a readable buffer is skipped but still answers S_OK, so the graph keeps
    // streaming.
    if (sample == nullptr || FAILED(sample->GetPointer(&data))) return S_OK;
    const long length = sample->GetActualDataLength();
    std::lock_guard<std::mutex> hold(m_lock);
    m_frames.emplace_back(data, data + (length > 0 ? length : 0));
    return S_OK;
}

std::vector<std::vector<BYTE>> CGrabbedFrames::Frames() {
    std::lock_guard<std::mutex> hold(m_lock);
    return m_frames;
}
