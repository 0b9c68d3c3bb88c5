// CTestSource: a push source with one output pin and its own streaming thread. It delivers frames
// from memory or from a generator callback, with optional times and flags, and can change its
// media type mid-stream either by attaching the new type to a sample or by pushing it through the
// downstream pin's ReceiveConnection. The thread starts when the filter leaves the stopped state
// and ends on Stop (or after the last frame, with an end of stream).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dshow/base_filter.h"
#include "tools/testfilters/push_source_pin.h"

// {5E2D7A10-7C1B-4C0E-9A61-2B3C4D5E6F01}
QX_DEFINE_GUID(CLSID_QxTestSource, 0x5E2D7A10, 0x7C1B, 0x4C0E, 0x9A, 0x61, 0x2B, 0x3C, 0x4D, 0x5E,
               0x6F, 0x01);

// One frame to deliver.
struct SourceFrame {
    std::vector<BYTE> data;  // copied into the buffer, cut at the buffer's size
    std::optional<std::pair<REFERENCE_TIME, REFERENCE_TIME>> times;
    bool syncPoint = true;
    bool discontinuity = false;
    bool preroll = false;
    // A new media type for this and the following frames.
    std::shared_ptr<CMediaType> newType;
    // Push newType through the downstream pin's ReceiveConnection instead of attaching it to the
    // sample. A refusal ends the stream with EC_ERRORABORT.
    bool newTypeThroughReconnect = false;
};

// Fills frame number `index`; returns false when there are no more frames.
using FrameGenerator = std::function<bool(int index, SourceFrame& frame)>;

class CTestSource;

class CTestSourcePin : public CPushSourcePin {
  public:
    CTestSourcePin(CTestSource* pFilter, CCritSec* pLock, HRESULT* phr);
    ~CTestSourcePin() override;

  protected:
    // The source's own media type.
    CMediaType OfferedType() override;
    LONG BufferCount() override;
    // The type's sample size, or the largest memory frame when that is larger.
    LONG BufferBytes() override;
    void OnStreamStart() override;
    void Stream() override;

  private:
    CTestSource* m_pSource;
};

class CTestSource : public CBaseFilter {
  public:
    // A new source of `type` with one reference owned by the caller.
    static CTestSource* Create(const CMediaType& type, REFCLSID clsid = CLSID_QxTestSource);

    // Settings; change them only while stopped.
    void SetMediaType(const CMediaType& type);
    void SetClassId(REFCLSID clsid) { m_clsid = clsid; }
    // The frames to deliver, in order; replaces a generator.
    void SetFrames(std::vector<SourceFrame> frames);
    void SetGenerator(FrameGenerator generator);
    void SetBufferCount(LONG count) { m_bufferCount = count; }
    // Deliver an end of stream after the last frame (default true).
    void SetEndOfStream(bool send) { m_sendEndOfStream = send; }

    // The output pin (no reference added).
    CTestSourcePin* OutputPin() { return m_pPin.get(); }
    // Frames delivered with S_OK since the filter was created.
    int FramesDelivered() const { return m_delivered; }
    // The first failure of the streaming thread's last run, S_OK when none.
    HRESULT StreamResult() const { return m_streamResult; }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin.get() : nullptr; }

  private:
    friend class CTestSourcePin;
    CTestSource(REFCLSID clsid, HRESULT* phr);
    ~CTestSource() override;

    // The streaming thread changes the type; it must not take the filter lock, which Stop holds
    // while it waits for the thread.
    void AdoptType(const CMediaType& type);
    CMediaType Type();

    CCritSec m_csFilter;
    std::unique_ptr<CTestSourcePin> m_pPin;
    std::mutex m_typeLock;
    CMediaType m_type;  // guarded by m_typeLock
    FrameGenerator m_generator;
    LONG m_largestFrame = 0;
    LONG m_bufferCount = 2;
    bool m_sendEndOfStream = true;
    std::atomic<int> m_delivered{0};
    std::atomic<HRESULT> m_streamResult{S_OK};
};
