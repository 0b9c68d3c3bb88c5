// The Sample Grabber's callback: keeps a copy of every frame that reaches it.
#pragma once

#include <dshow.h>
#include <qedit.h>
#include <windows.h>

#include <mutex>
#include <vector>

class CGrabbedFrames final : public ISampleGrabberCB {
  public:
    // Not reference counted: the test owns it and outlives the graph.
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override;
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }

    STDMETHODIMP SampleCB(double time, IMediaSample* sample) override;
    STDMETHODIMP BufferCB(double, BYTE*, long) override { return E_NOTIMPL; }

    std::vector<std::vector<BYTE>> Frames();

  private:
    std::mutex m_lock;
    std::vector<std::vector<BYTE>> m_frames;
};
