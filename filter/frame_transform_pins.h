// The two pins of CFrameTransformFilter. The input pin ("Input", id "In") offers a
// CFrameAllocator of its own and follows a new type pushed by the upstream filter while connected;
// the output pin ("Output", id "Out") adds the checks for the type of an existing output
// connection.
//
// Both pins' media types change on the streaming thread too (a type attached to a sample, an
// output size change), which holds m_csFrame but cannot take the filter lock. So the pins write
// their types holding m_csFrame, and every reader off the streaming thread (type checks,
// ConnectionMediaType) holds it as well, after the filter lock where it takes that one.
#pragma once

#include "filter/frame_allocator.h"
#include "platform/com/com_ptr.h"
#include "platform/dshow/transform_input_pin.h"
#include "platform/dshow/transform_output_pin.h"

class CFrameTransformFilter;

class CFrameTransformInputPin : public CTransformInputPin {
  public:
    CFrameTransformInputPin(LPCTSTR pObjectName, CFrameTransformFilter* pFilter, HRESULT* phr,
                            LPCWSTR pName);
    ~CFrameTransformInputPin() override;

    // Not connected: an ordinary connection. Connected (to pConnector): an in-stream type change.
    // The type must pass CheckMediaType (else VFW_E_TYPE_NOT_ACCEPTED); the pin's allocator is
    // resized to the new biSizeImage (E_FAIL, old type kept, when that cannot be done exactly);
    // the type is made pending in the allocator, so the next buffer carries it; then the pin's
    // SetMediaType (S_OK, or VFW_E_TYPE_NOT_ACCEPTED when it refused). A pin other than the
    // connected one gets VFW_E_ALREADY_CONNECTED.
    STDMETHODIMP ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) override;
    // The pin's CFrameAllocator (made on the first call; the pin holds one reference to it), with
    // a reference added for the caller. E_POINTER for null; E_OUTOFMEMORY when it cannot be made.
    // Whichever allocator the upstream pin then chooses is recorded by NotifyAllocator.
    STDMETHODIMP GetAllocator(IMemAllocator** ppAllocator) override;

    // The transform input pin's, holding m_csFrame (see above).
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    HRESULT SetMediaType(const CMediaType* pmt) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;

    // The allocator made by GetAllocator, or null (no reference added).
    CFrameAllocator* FrameAllocator() const { return m_pFrameAllocator.Get(); }

  private:
    // Resize the allocator's buffers to the new type's image size and make the type pending.
    HRESULT PrepareAllocatorFor(const CMediaType& type);

    CFrameTransformFilter* const m_pFrameFilter;
    ComPtr<CFrameAllocator> m_pFrameAllocator;  // the pin's reference
};

class CFrameTransformOutputPin : public CTransformOutputPin {
  public:
    CFrameTransformOutputPin(LPCTSTR pObjectName, CFrameTransformFilter* pFilter, HRESULT* phr,
                             LPCWSTR pName);
    ~CFrameTransformOutputPin() override;

    // While connected, first the filter's CheckOutputReconnect; then the transform output pin's
    // check (E_INVALIDARG while the input is unconnected, else CheckTransform). Further, the type
    // must carry a VIDEOINFOHEADER or VIDEOINFOHEADER2 block that holds its bitmap header, since
    // buffer sizing and size changes read that header (VFW_E_TYPE_NOT_ACCEPTED otherwise).
    HRESULT CheckMediaType(const CMediaType* pmt) override;
    // The transform output pin's, holding m_csFrame (see above).
    HRESULT SetMediaType(const CMediaType* pmt) override;
    STDMETHODIMP ConnectionMediaType(AM_MEDIA_TYPE* pmt) override;

    // Records `type` as the connection type without telling the filter: for putting back the
    // type an output connection really carries after a refused change.
    void RestoreMediaType(const CMediaType& type);

  private:
    CFrameTransformFilter* const m_pFrameFilter;
};
