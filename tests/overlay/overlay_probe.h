// COverlayFilter with a look at its insides: the settings record, the canvas and the WorkFrame,
// for tests whose effect the control interface cannot show yet (shown flags, buffers).
#pragma once

#include "kernels/aligned_alloc.h"
#include "overlay/overlay_filter.h"

class OverlayFilterProbe : public COverlayFilter {
  public:
    // A new filter with one reference owned by the caller.
    static OverlayFilterProbe* Create(LPUNKNOWN pUnkOuter = nullptr) {
        HRESULT hr = S_OK;
        auto* probe = new OverlayFilterProbe(pUnkOuter, &hr);
        if (FAILED(hr)) {
            delete probe;
            return nullptr;
        }
        probe->NonDelegatingAddRef();
        return probe;
    }

    IOverlayControl* Control() { return this; }
    IBaseFilter* Filter() { return this; }

    // Read or change the record directly; holds no lock (tests call these while nothing else
    // runs).
    OverlaySettings& Settings() { return m_settings; }
    BYTE* Canvas() { return m_pDrawing; }
    LONG CanvasWidth() const { return m_canvasWidth; }
    LONG CanvasHeight() const { return m_canvasHeight; }
    BYTE* WorkFrame() { return m_pWorkFrame; }
    // What a failed allocation of the WorkFrame leaves behind.
    void DropWorkFrame() {
        CAutoLock lock(&m_csFrame);
        AlignedFree(m_pWorkFrame);
        m_pWorkFrame = nullptr;
        m_workWidth = m_workHeight = 0;
    }

  private:
    OverlayFilterProbe(LPUNKNOWN pUnk, HRESULT* phr) : COverlayFilter(pUnk, phr) {}
    ~OverlayFilterProbe() override = default;
};
