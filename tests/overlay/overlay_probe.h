// COverlayFilter with its layers and WorkFrame in reach, for tests whose effect the control
// interface cannot show yet (shown flags, run-time state, buffers). Tests work on the layers
// through the layers' own interfaces.
#pragma once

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

    // The layers; no lock is held (tests call these while nothing else runs).
    CCaptionLayer& Caption() { return m_caption; }
    CTickerLayer& Ticker() { return m_ticker; }
    CImageSlot& ImageSlot(int slot) { return m_imageSlots[slot]; }
    CDrawingCanvas& Drawing() { return m_drawing; }
    // What ILayerPreparation keeps for the calls to come.
    PreparedImages& Prepared() { return m_prepared; }
    // The settings lock, for tests that hold it while a control call runs on another thread.
    CCritSec& SettingsLock() { return m_csSettings; }

    // The frame rate as the filter recorded it; no lock held.
    double& FrameRateRecord() { return m_frameRate; }

    BYTE* WorkFrame() { return m_workFrame.Data(); }
    // Whether the output copy streams, as negotiation decided it, and a benchmark's override
    // (until the next picture size).
    bool StreamsOutput() const { return m_streamOutput; }
    void StreamOutput(bool stream) {
        CAutoLock lock(&m_csFrame);
        m_streamOutput = stream;
    }
    // The rows of one band, as negotiation chose them, and a benchmark's override (until the next
    // picture size).
    LONG BandRows() const { return m_bandRows; }
    void SetBandRows(LONG rows) {
        CAutoLock lock(&m_csFrame);
        m_bandRows = rows;
    }
    // What a failed allocation of the WorkFrame leaves behind.
    void DropWorkFrame() {
        CAutoLock lock(&m_csFrame);
        m_workFrame.Reset();
        m_workWidth = m_workHeight = 0;
    }

  private:
    OverlayFilterProbe(LPUNKNOWN pUnk, HRESULT* phr) : COverlayFilter(pUnk, phr) {}
    ~OverlayFilterProbe() override = default;
};
