// qxrun's source filter: a push source with one output pin whose delivery buffers are filled by
// another thread (the reader), straight from the input, so no frame is copied on its way into the
// graph. Its own streaming thread takes the filled samples in order and delivers them; the
// allocator's few buffers are the frames in flight, so a reader that runs ahead waits for one.
#pragma once

#include <functional>
#include <memory>

#include "platform/dshow/base_filter.h"
#include "platform/dshow/cmedia_type.h"
#include "tools/testfilters/push_source_pin.h"

// {8C41D2E6-1F3A-4B7E-9D25-6A0B3C4D5E71}
QX_DEFINE_GUID(CLSID_QxrunFrameSource, 0x8C41D2E6, 0x1F3A, 0x4B7E, 0x9D, 0x25, 0x6A, 0x0B, 0x3C,
               0x4D, 0x5E, 0x71);

class CFrameSource;

// The next filled sample for frame `index` (a reference the streaming thread releases), or null
// at the end of the stream.
using NextSample = std::function<IMediaSample*(int index)>;

class CFrameSourcePin : public CPushSourcePin {
  public:
    CFrameSourcePin(CFrameSource* pFilter, CCritSec* pLock, HRESULT* phr);
    ~CFrameSourcePin() override;

  protected:
    CMediaType OfferedType() override;
    LONG BufferCount() override;
    void Stream() override;

  private:
    CFrameSource* m_pSource;
};

class CFrameSource : public CBaseFilter {
  public:
    // A source of `type` with `buffers` delivery buffers; one reference owned by the caller.
    static CFrameSource* Create(const CMediaType& type, LONG buffers, NextSample next);

    // An empty delivery buffer for the reader to fill (a reference the caller releases); fails
    // when the graph is not running.
    HRESULT GetBuffer(IMediaSample** sample);
    CFrameSourcePin* OutputPin() { return m_pPin.get(); }

    int GetPinCount() override { return 1; }
    CBasePin* GetPin(int n) override { return n == 0 ? m_pPin.get() : nullptr; }

  private:
    friend class CFrameSourcePin;
    CFrameSource(const CMediaType& type, LONG buffers, NextSample next, HRESULT* phr);
    ~CFrameSource() override;

    CCritSec m_csFilter;
    std::unique_ptr<CFrameSourcePin> m_pPin;
    const CMediaType m_type;
    const LONG m_buffers;
    const NextSample m_next;
};
