// CTestSink: a renderer-like sink with one input pin that accepts YUY2 video. It records every
// sample it receives (bytes, sizes, times, flags, attached media types) or hands each one to a
// callback, sends EC_COMPLETE at end of stream, and can be told to refuse types, propose its own,
// grant fewer or smaller buffers, insist on its own allocator, accept or refuse a reconnection
// while connected, and attach a media type to the next buffer its allocator hands out.
#pragma once

#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <vector>

#include "platform/com/com_ptr.h"
#include "platform/dshow/allocator.h"
#include "platform/dshow/base_filter.h"
#include "platform/dshow/input_pin.h"

// {5E2D7A10-7C1B-4C0E-9A61-2B3C4D5E6F02}
QX_DEFINE_GUID(CLSID_QxTestSink, 0x5E2D7A10, 0x7C1B, 0x4C0E, 0x9A, 0x61, 0x2B, 0x3C, 0x4D, 0x5E,
               0x6F, 0x02);

// What the sink saw of one sample.
struct ReceivedSample {
    std::vector<BYTE> data;  // the first GetActualDataLength bytes
    LONG size = 0;           // GetSize
    LONG actual = 0;         // GetActualDataLength
    DWORD flags = 0;         // AM_SAMPLE_* flags
    DWORD streamId = AM_STREAM_MEDIA;
    REFERENCE_TIME start = 0, stop = 0;  // valid with AM_SAMPLE_TIMEVALID / AM_SAMPLE_STOPVALID
    std::optional<CMediaType> type;      // an attached media type
};

// Handles one sample instead of recording it; its result is Receive's.
using SampleCallback = std::function<HRESULT(IMediaSample*, const AM_SAMPLE2_PROPERTIES&)>;

// The sink's allocator: grants at most the limits set and can attach a type to the next buffer.
class CTestSinkAllocator : public CMemAllocator {
  public:
    CTestSinkAllocator(HRESULT* phr);
    STDMETHODIMP SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                               ALLOCATOR_PROPERTIES* pActual) override;
    STDMETHODIMP GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                           REFERENCE_TIME* pEndTime, DWORD dwFlags) override;

    // 0 = no limit.
    void SetLimits(LONG maxBuffers, LONG maxBufferSize);
    void AttachTypeToNextBuffer(const CMediaType& type);

  private:
    std::mutex m_settingsLock;
    LONG m_maxBuffers = 0;
    LONG m_maxBufferSize = 0;
    std::optional<CMediaType> m_pendingType;
};

class CTestSink;

class CTestSinkPin : public CBaseInputPin {
  public:
    CTestSinkPin(CTestSink* pFilter, CCritSec* pLock, HRESULT* phr);

    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT GetMediaType(int iPosition, CMediaType* pMediaType) override;
    // While connected to pConnector: a reconnection with a new type (accepted or refused as set;
    // an accepted one grows the allocator's buffers to the new sample size). Otherwise the base.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    // Always the sink's own CTestSinkAllocator.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;
    // Refuses a foreign allocator when told to insist on its own.
    STDMETHODIMP NotifyAllocator(IMemAllocator* pAllocator, BOOL bReadOnly) override;
    STDMETHODIMP GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) override;
    STDMETHODIMP Receive(IMediaSample* pSample) override;
    STDMETHODIMP EndOfStream() override;
    STDMETHODIMP BeginFlush() override;
    STDMETHODIMP Notify(IBaseFilter*, Quality) override { return S_OK; }

  private:
    CTestSink* m_pSink;
};

class CTestSink : public CBaseFilter {
  public:
    // A new sink with one reference owned by the caller.
    static CTestSink* Create(REFCLSID clsid = CLSID_QxTestSink);

    // Settings; change them only while stopped and unconnected.
    void SetClassId(REFCLSID clsid) { m_clsid = clsid; }
    // Which types the pin accepts; the default is any YUY2 video type with a whole
    // VIDEOINFOHEADER or VIDEOINFOHEADER2 block.
    void SetAcceptType(std::function<bool(const CMediaType&)> accept);
    // The pin's own preferred types, tried first by a connecting pin.
    void SetProposedTypes(std::vector<CMediaType> types);
    // The allocator grants at most this many buffers of at most this size (0 = no limit).
    void SetAllocatorLimits(LONG maxBuffers, LONG maxBufferSize);
    void SetAllocatorRequirements(const ALLOCATOR_PROPERTIES& props) { m_requirements = props; }
    void SetInsistOnOwnAllocator(bool insist) { m_insistOnOwnAllocator = insist; }
    void SetAcceptReconnect(bool accept) { m_acceptReconnect = accept; }
    void SetSampleCallback(SampleCallback callback) { m_callback = std::move(callback); }
    // The next buffer the sink's allocator hands out carries this type.
    void AttachTypeToNextBuffer(const CMediaType& type);

    // Results (any thread).
    std::vector<ReceivedSample> Samples();
    size_t SampleCount();
    // Waits until at least `count` samples arrived; false on timeout.
    bool WaitForSamples(size_t count, int timeoutMs);
    int EndOfStreamCount();
    int FlushCount();
    // The types of accepted reconnections, in order.
    std::vector<CMediaType> Reconnections();
    void ClearRecord();

    CTestSinkPin* InputPin() { return m_pPin.get(); }
    // The sink's own allocator (no reference added); null until the pin was asked for one.
    CTestSinkAllocator* OwnAllocator() { return m_pAllocator.Get(); }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin.get() : nullptr; }

  private:
    friend class CTestSinkPin;
    CTestSink(REFCLSID clsid, HRESULT* phr);
    ~CTestSink() override;

    CCritSec m_csFilter;
    std::unique_ptr<CTestSinkPin> m_pPin;
    ComPtr<CTestSinkAllocator> m_pAllocator;
    std::function<bool(const CMediaType&)> m_accept;
    std::vector<CMediaType> m_proposed;
    LONG m_maxBuffers = 0;
    LONG m_maxBufferSize = 0;
    std::optional<ALLOCATOR_PROPERTIES> m_requirements;
    bool m_insistOnOwnAllocator = false;
    bool m_acceptReconnect = true;
    SampleCallback m_callback;

    std::mutex m_recordLock;  // guards the record below
    std::condition_variable m_sampleArrived;
    std::vector<ReceivedSample> m_samples;
    std::vector<CMediaType> m_reconnections;
    int m_endOfStreams = 0;
    int m_flushes = 0;
};
