// CFrameTransformFilter: the video transform-filter base of the overlay filter. Compared with
// CTransformFilter it
//  - creates its two pins in its constructor (CFrameTransformInputPin "Input",
//    CFrameTransformOutputPin "Output");
//  - replaces the two-sample Transform with a receive path that hands the subclass only the input
//    sample: the subclass obtains its output sample with GetOutputSample, fills and delivers it;
//  - records the picture geometry of both connections, so a change of picture size can be
//    renegotiated downstream while the graph runs (ChangeOutputSize);
//  - offers an input allocator (CFrameAllocator) that attaches a new media type to the next
//    buffer it hands out;
//  - adds the hooks AdjustOutputGeometry, Transform(pIn) and IsOutputInterlaced.
// It works on YUY2 video with VIDEOINFOHEADER or VIDEOINFOHEADER2 blocks on both pins.
//
// Locks, in order: m_csFilter (connections, state changes), m_csReceive (one sample),
// m_csFrame (one frame's Transform, and every write of the geometry records), then whatever the
// subclass takes. m_csFrame is re-entrant: a type attached to a sample reaches SetMediaType while
// Receive holds it.
#pragma once

#include <cstdint>

#include "filter/frame_plan.h"
#include "filter/frame_transform_pins.h"
#include "filter/video_geometry.h"
#include "platform/com/critical_section.h"
#include "platform/dshow/transform_filter.h"

class CFrameTransformFilter : public CTransformFilter {
  public:
    // pName, pUnk and clsid go to CTransformFilter. *phr: S_OK, E_OUTOFMEMORY when a pin could
    // not be made, or a pin constructor's failure; the creator then discards the object.
    // nOutputBuffers: how many buffers DecideBufferSize asks of the downstream allocator.
    CFrameTransformFilter(LPCTSTR pName, LPUNKNOWN pUnk, HRESULT* phr, REFCLSID clsid,
                          int nOutputBuffers);
    ~CFrameTransformFilter() override;

    // May override (call these). 2; pin 0 is the input, 1 the output, anything else null. Never
    // creates a pin.
    int GetPinCount() override;
    CBasePin* GetPin(int n) override;

    // Negotiation. The input must be YUY2 video with a VIDEOINFOHEADER or VIDEOINFOHEADER2 block,
    // a positive height and a positive, even width, and a size that fits in 32 bits.
    HRESULT CheckInputType(const CMediaType* mtIn) override;
    // mtIn passes CheckInputType and mtOut is YUY2 video; size and aspect are free.
    HRESULT CheckTransform(const CMediaType* mtIn, const CMediaType* mtOut) override;
    // m_cOutputBuffers buffers of the output type's image size; E_FAIL when granted less,
    // E_UNEXPECTED while the input is unconnected.
    HRESULT DecideBufferSize(IMemAllocator* pAlloc, ALLOCATOR_PROPERTIES* pProp) override;
    // Position 0: YUY2 with VIDEOINFOHEADER2; position 1: with VIDEOINFOHEADER, except with a
    // DVD Navigator upstream or a VIDEOINFOHEADER2 input. Geometry: the input's after
    // AdjustOutputGeometry. E_UNEXPECTED while the input is unconnected.
    HRESULT GetMediaType(int iPosition, CMediaType* pmt) override;
    // May override (call this first). Input: records m_inputGeometry and m_outputGeometry.
    // Output: marks the output geometry connected when the type carries exactly it. Both: the
    // frame plan's half for that pin.
    HRESULT SetMediaType(PIN_DIRECTION direction, const CMediaType* pmt) override;
    // May override (call these). Output: the frame plan learns whether the downstream filter is
    // an Overlay Mixer (asked of it here, once, not per frame), and forgets it when the output
    // connection breaks.
    HRESULT CompleteConnect(PIN_DIRECTION direction, IPin* pReceivePin) override;
    HRESULT BreakConnect(PIN_DIRECTION direction) override;
    // A type proposed to the connected output pin: its height must be the output's height.
    HRESULT CheckOutputReconnect(const CMediaType* pmt);

    // Must not be overridden: clears the MMX state, takes m_csFrame, passes samples of other
    // streams downstream unchanged, applies a type attached to the sample through the input pin's
    // SetMediaType, then Transform(pSample). S_FALSE from Transform becomes S_OK.
    HRESULT Receive(IMediaSample* pSample) override;

    // New hooks, in slot order.

    // May override: change the geometry the output is to carry, given the input's. The default
    // leaves all four unchanged.
    virtual void AdjustOutputGeometry(int* width, int* height, int* aspectX, int* aspectY);
    // Must override: one frame. Called by Receive with m_csReceive and m_csFrame held; obtains
    // its output sample with GetOutputSample, fills and delivers it. S_FALSE drops the frame.
    virtual HRESULT Transform(IMediaSample* pIn) = 0;
    using CTransformFilter::Transform;
    // May override: whether the VIDEOINFOHEADER2 proposal says interlaced. Default FALSE.
    virtual BOOL IsOutputInterlaced();

    // For Transform. The output sample to fill (the caller owns its reference), after the output
    // has been renegotiated to width x height if needed; marked as a sync point, and as a
    // discontinuity when the Overlay Mixer is downstream. E_POINTER for null ppOut; on failure
    // *ppOut is null.
    HRESULT GetOutputSample(int width, int height, IMediaSample** ppOut);
    // Renegotiates the output picture size with the downstream pin. S_OK after a change, S_FALSE
    // when nothing had to change, E_FAIL when it failed (the previous size is recorded again, and
    // the output pin's type describes what the connection carries). With the Video Renderer
    // downstream the graph is aborted (EC_ERRORABORT) and E_FAIL returned.
    HRESULT ChangeOutputSize(int width, int height);

    CFrameTransformInputPin* InputPin() const;
    CFrameTransformOutputPin* OutputPin() const;

    // Snapshots of the geometry records (taken under m_csFrame).
    VideoGeometry InputGeometry();
    VideoGeometry OutputGeometry();
    VideoGeometry ConnectedOutputGeometry();

  protected:
    friend class CFrameTransformInputPin;
    friend class CFrameTransformOutputPin;

    // Adopt a type a downstream filter attached to an output buffer, when it is one the output
    // pin can carry (see CFrameTransformOutputPin::CheckMediaType).
    void AdoptDownstreamType(const AM_MEDIA_TYPE* pmt);
    // The output pin records `type` without the filter's SetMediaType (see RestoreMediaType); the
    // plan follows it. Caller holds m_csFrame.
    void PlanOutputType(const AM_MEDIA_TYPE* pmt) { PlanOutput(pmt, &m_plan); }

    VideoGeometry m_inputGeometry;            // the input's, before AdjustOutputGeometry
    VideoGeometry m_connectedOutputGeometry;  // what the output connection is known to carry
    int32_t m_cOutputBuffers;
    CCritSec m_csFrame;
    VideoGeometry m_outputGeometry;  // what the output is to carry
    FramePlan m_plan;                // written and read under m_csFrame
};
