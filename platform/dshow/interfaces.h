// The DirectShow interfaces, structures, enumerations and event codes, with their documented names,
// identifiers and method order (IUnknown in slots 0-2 of each), so that code written against them
// also compiles against the system's own declarations.
#pragma once

#include "platform/win32/system_declarations.h"
#if !QX_SYSTEM_DECLARATIONS

#include "platform/com/unknown.h"
#include "platform/dshow/media_type.h"
#include "platform/win32/guid.h"
#include "platform/win32/hresult.h"
#include "platform/win32/types.h"

// Pointer-sized values the clock interface passes around.
typedef uintptr_t DWORD_PTR;
// A pointer-sized event handle that AdviseTime signals when the requested time arrives.
typedef DWORD_PTR HEVENT;
// A pointer-sized semaphore handle that AdvisePeriodic releases once per period.
typedef DWORD_PTR HSEMAPHORE;

// ---------------------------------------------------------------------------------------------
// Interface identifiers.

QX_DEFINE_GUID(IID_IMediaFilter, 0x56A86899, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
// Each identifier below is the documented value, so QueryInterface checks here match callers built
// against the system's declarations.
QX_DEFINE_GUID(IID_IBaseFilter, 0x56A86895, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
QX_DEFINE_GUID(IID_IPin, 0x56A86891, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
QX_DEFINE_GUID(IID_IEnumPins, 0x56A86892, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B, 0xA7,
               0x70);
QX_DEFINE_GUID(IID_IEnumFilters, 0x56A86893, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
QX_DEFINE_GUID(IID_IEnumMediaTypes, 0x89C31040, 0x846B, 0x11CE, 0x97, 0xD3, 0x00, 0xAA, 0x00, 0x55,
               0x59, 0x5A);
QX_DEFINE_GUID(IID_IReferenceClock, 0x56A86897, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
QX_DEFINE_GUID(IID_IMediaSample, 0x56A8689A, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
// IMediaSample2 has an identifier of its own although it extends IMediaSample; CMediaSample
// answers both, and IID_IUnknown, with one pointer.
QX_DEFINE_GUID(IID_IMediaSample2, 0x36B73884, 0xC2C8, 0x11CF, 0x8B, 0x46, 0x00, 0x80, 0x5F, 0x6C,
               0xEF, 0x60);
QX_DEFINE_GUID(IID_IMemAllocator, 0x56A8689C, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
// CBaseInputPin answers this identifier besides those of CBasePin.
QX_DEFINE_GUID(IID_IMemInputPin, 0x56A8689D, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
QX_DEFINE_GUID(IID_IFilterGraph, 0x56A8689F, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
QX_DEFINE_GUID(IID_IMediaEventSink, 0x56A868A2, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
QX_DEFINE_GUID(IID_IQualityControl, 0x56A868A5, 0x0AD4, 0x11CE, 0xB0, 0x3A, 0x00, 0x20, 0xAF, 0x0B,
               0xA7, 0x70);
QX_DEFINE_GUID(IID_IAMovieSetup, 0xA3D8CEC0, 0x7E5A, 0x11CF, 0xBB, 0xC5, 0x00, 0x80, 0x5F, 0x6C,
               0xEF, 0x20);

// ---------------------------------------------------------------------------------------------
// Enumerations, structures and constants.

enum PIN_DIRECTION { PINDIR_INPUT = 0, PINDIR_OUTPUT = 1 };

// The values rise from stopped through paused to running; CBaseInputPin refuses samples only in
// the stopped state.
enum FILTER_STATE { State_Stopped = 0, State_Paused = 1, State_Running = 2 };

enum QualityMessageType { Famine = 0, Flood = 1 };

struct Quality {
    QualityMessageType Type;
    // Values below 1000 ask the sender to slow down, above 1000 say it may speed up.
    LONG Proportion;  // parts per thousand of the rate the receiver can sustain
    // Late and TimeStamp are REFERENCE_TIME values, in 100-nanosecond units like every
    // REFERENCE_TIME here.
    REFERENCE_TIME Late;
    REFERENCE_TIME TimeStamp;
};

// These sizes count WCHARs, including the terminating null, of the achName arrays below.
#define MAX_PIN_NAME 128
#define MAX_FILTER_NAME 128

// Declared ahead so the structures below can hold pointers to interfaces defined later in this
// file.
struct IBaseFilter;
struct IFilterGraph;
struct IMediaSample;

// The filter in pFilter carries a reference the caller releases.
struct PIN_INFO {
    IBaseFilter* pFilter;
    PIN_DIRECTION dir;
    // The name is stored in place, so it is cut off at MAX_PIN_NAME characters and nothing is
    // freed for it.
    WCHAR achName[MAX_PIN_NAME];
};

// The graph in pGraph carries a reference the caller releases (when not null).
struct FILTER_INFO {
    WCHAR achName[MAX_FILTER_NAME];
    // It is null while the filter has not joined a graph.
    IFilterGraph* pGraph;
};

// IMemAllocator::SetProperties takes these as a request and reports the values actually granted,
// which may differ.
struct ALLOCATOR_PROPERTIES {
    LONG cBuffers;
    // cbBuffer counts bytes per buffer, excluding the cbPrefix bytes that come before each
    // buffer's data.
    LONG cbBuffer;
    LONG cbAlign;
    LONG cbPrefix;
};
// Four 4-byte LONGs with no padding; a LONG of another width would change the layout callers share
// and fails this assertion.
static_assert(sizeof(ALLOCATOR_PROPERTIES) == 16);

// Everything a sample carries, in one read (IMediaSample2::GetProperties).
struct AM_SAMPLE2_PROPERTIES {
    // The field order is fixed: GetProperties copies only the first cbData bytes, so a caller with
    // a short block receives a leading prefix of these fields.
    DWORD cbData;
    DWORD dwTypeSpecificFlags;
    DWORD dwSampleFlags;
    // lActual counts the valid bytes in the buffer and stays between 0 and cbBuffer; CMediaSample
    // refuses values outside that range.
    LONG lActual;
    // tStart and tStop mean something only while AM_SAMPLE_TIMEVALID and AM_SAMPLE_STOPVALID are
    // set in dwSampleFlags.
    REFERENCE_TIME tStart;
    REFERENCE_TIME tStop;
    DWORD dwStreamId;
    // Borrowed from the sample: the receiver must not free it or keep it past the sample.
    AM_MEDIA_TYPE* pMediaType;
    BYTE* pbBuffer;
    LONG cbBuffer;
};

// dwSampleFlags of AM_SAMPLE2_PROPERTIES.
#define AM_SAMPLE_SPLICEPOINT 0x01
#define AM_SAMPLE_PREROLL 0x02
#define AM_SAMPLE_DATADISCONTINUITY 0x04
#define AM_SAMPLE_TYPECHANGED 0x08
// CMediaSample::GetTime reports no time without this bit, and a made-up end of start + 1 without
// AM_SAMPLE_STOPVALID.
#define AM_SAMPLE_TIMEVALID 0x10
#define AM_SAMPLE_TIMEDISCONTINUITY 0x40
#define AM_SAMPLE_FLUSH_ON_PAUSE 0x80
#define AM_SAMPLE_STOPVALID 0x100
// All these are single bits well below 0x80000000, which CMediaSample keeps for its own media-time
// bit.
#define AM_SAMPLE_ENDOFSTREAM 0x200

// dwStreamId of AM_SAMPLE2_PROPERTIES.
#define AM_STREAM_MEDIA 0
// Samples with AM_STREAM_CONTROL carry control data instead of media.
#define AM_STREAM_CONTROL 1

// dwFlags of IMemAllocator::GetBuffer.
#define AM_GBF_PREVFRAMESKIPPED 1
// The flags are bits and may be combined with |.
#define AM_GBF_NOTASYNCPOINT 2
// With AM_GBF_NOWAIT, GetBuffer returns at once instead of waiting for a buffer to be free.
#define AM_GBF_NOWAIT 4

// Graph events (IMediaEventSink::Notify).
#define EC_COMPLETE 0x01
#define EC_USERABORT 0x02
// CBaseInputPin::Receive raises this for a sample whose attached type CheckMediaType refuses.
#define EC_ERRORABORT 0x03
#define EC_TIME 0x04
#define EC_REPAINT 0x05
#define EC_STREAM_ERROR_STOPPED 0x06
#define EC_STREAM_ERROR_STILLPLAYING 0x07
#define EC_ERROR_STILLPLAYING 0x08
#define EC_PALETTE_CHANGED 0x09
#define EC_VIDEO_SIZE_CHANGED 0x0A
#define EC_QUALITY_CHANGE 0x0B
#define EC_SHUTTING_DOWN 0x0C
#define EC_CLOCK_CHANGED 0x0D
#define EC_PAUSED 0x0E
#define EC_OPENING_FILE 0x10
#define EC_BUFFERING_DATA 0x11
#define EC_FULLSCREEN_LOST 0x12
#define EC_ACTIVATE 0x13
#define EC_NEED_RESTART 0x14
#define EC_WINDOW_DESTROYED 0x15
#define EC_DISPLAY_CHANGED 0x16
#define EC_STARVATION 0x17
#define EC_STREAM_CONTROL_STOPPED 0x1A
#define EC_STREAM_CONTROL_STARTED 0x1B
#define EC_END_OF_SEGMENT 0x1C
#define EC_SEGMENT_STARTED 0x1D
#define EC_LENGTH_CHANGED 0x1E

// Filter merits used in registration.
#define MERIT_PREFERRED 0x800000
// A higher merit makes the filter preferred when the graph picks filters itself; the four levels
// are 0x200000 apart.
#define MERIT_NORMAL 0x600000
#define MERIT_UNLIKELY 0x400000
#define MERIT_DO_NOT_USE 0x200000

// Registration records of a filter: its pins and their media types.
struct REGPINTYPES {
    // The major type and subtype GUIDs of one media type a pin can take.
    const CLSID* clsMajorType;
    const CLSID* clsMinorType;
};

struct REGFILTERPINS {
    LPWSTR strName;
    // bRendered marks an input pin that renders its stream rather than passing it on; bOutput
    // marks an output pin.
    BOOL bRendered;
    BOOL bOutput;
    // bZero allows the filter to have no instance of this pin; bMany allows several.
    BOOL bZero;
    BOOL bMany;
    const CLSID* clsConnectsToFilter;
    const WCHAR* strConnectsToPin;
    // nMediaTypes counts the entries of lpMediaType.
    UINT nMediaTypes;
    const REGPINTYPES* lpMediaType;
};

// ---------------------------------------------------------------------------------------------
// Interfaces.

struct IPin;
struct IEnumPins;
struct IEnumFilters;
struct IEnumMediaTypes;
struct IReferenceClock;

struct IReferenceClock : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTime) = 0;
    // The event fires at baseTime + streamTime; the cookie identifies the request for Unadvise.
    virtual HRESULT STDMETHODCALLTYPE AdviseTime(REFERENCE_TIME baseTime, REFERENCE_TIME streamTime,
                                                 HEVENT hEvent, DWORD_PTR* pdwAdviseCookie) = 0;
    virtual HRESULT STDMETHODCALLTYPE AdvisePeriodic(REFERENCE_TIME startTime,
                                                     REFERENCE_TIME periodTime,
                                                     HSEMAPHORE hSemaphore,
                                                     DWORD_PTR* pdwAdviseCookie) = 0;
    // A cookie from AdviseTime or AdvisePeriodic cancels that request.
    virtual HRESULT STDMETHODCALLTYPE Unadvise(DWORD_PTR dwAdviseCookie) = 0;
};

// Slots follow declaration order, so these methods come right after IPersist's.
struct IMediaFilter : IPersist {
    virtual HRESULT STDMETHODCALLTYPE Stop() = 0;
    virtual HRESULT STDMETHODCALLTYPE Pause() = 0;
    virtual HRESULT STDMETHODCALLTYPE Run(REFERENCE_TIME tStart) = 0;
    // The timeout lets a filter that is still changing state report that instead of blocking
    // forever.
    virtual HRESULT STDMETHODCALLTYPE GetState(DWORD dwMilliSecsTimeout, FILTER_STATE* State) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncSource(IReferenceClock* pClock) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetSyncSource(IReferenceClock** pClock) = 0;
};

struct IBaseFilter : IMediaFilter {
    virtual HRESULT STDMETHODCALLTYPE EnumPins(IEnumPins** ppEnum) = 0;
    // On success the pin comes back with a reference the caller releases.
    virtual HRESULT STDMETHODCALLTYPE FindPin(LPCWSTR Id, IPin** ppPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryFilterInfo(FILTER_INFO* pInfo) = 0;
    // The graph pointer is not reference counted: the graph owns the filter, not the reverse.
    virtual HRESULT STDMETHODCALLTYPE JoinFilterGraph(IFilterGraph* pGraph, LPCWSTR pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryVendorInfo(LPWSTR* pVendorInfo) = 0;
};

struct IAMovieSetup : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Register() = 0;
    virtual HRESULT STDMETHODCALLTYPE Unregister() = 0;
};

struct IPin : IUnknown {
    // Called on the output pin; pmt may be null or partly filled, leaving the choice of type to
    // the pins.
    virtual HRESULT STDMETHODCALLTYPE Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) = 0;
    // Called by the output pin on the input pin it connects to, with the full type it proposes.
    virtual HRESULT STDMETHODCALLTYPE ReceiveConnection(IPin* pConnector,
                                                        const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect() = 0;
    // The connected pin comes back with a reference the caller releases.
    virtual HRESULT STDMETHODCALLTYPE ConnectedTo(IPin** pPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE ConnectionMediaType(AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryPinInfo(PIN_INFO* pInfo) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryDirection(PIN_DIRECTION* pPinDir) = 0;
    // The identifier is allocated with CoTaskMemAlloc and freed by the caller.
    virtual HRESULT STDMETHODCALLTYPE QueryId(LPWSTR* Id) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryAccept(const AM_MEDIA_TYPE* pmt) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumMediaTypes(IEnumMediaTypes** ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE QueryInternalConnections(IPin** apPin, ULONG* nPin) = 0;
    virtual HRESULT STDMETHODCALLTYPE EndOfStream() = 0;
    // BeginFlush puts CBaseInputPin into the flushing state, in which Receive refuses samples;
    // EndFlush clears it.
    virtual HRESULT STDMETHODCALLTYPE BeginFlush() = 0;
    virtual HRESULT STDMETHODCALLTYPE EndFlush() = 0;
    // The segment's times and its playback rate apply to samples sent after this call.
    virtual HRESULT STDMETHODCALLTYPE NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop,
                                                 double dRate) = 0;
};

struct IEnumPins : IUnknown {
    // Fetches up to cPins pins, each with a reference, and stores the count fetched; fewer than
    // asked gives S_FALSE.
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG cPins, IPin** ppPins, ULONG* pcFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cPins) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumPins** ppEnum) = 0;
};

// Each type handed out by Next is allocated with CoTaskMemAlloc (with its format block); the caller
// frees it with DeleteMediaType.
struct IEnumMediaTypes : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG cMediaTypes, AM_MEDIA_TYPE** ppMediaTypes,
                                           ULONG* pcFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cMediaTypes) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumMediaTypes** ppEnum) = 0;
};

struct IEnumFilters : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE Next(ULONG cFilters, IBaseFilter** ppFilter,
                                           ULONG* pcFetched) = 0;
    virtual HRESULT STDMETHODCALLTYPE Skip(ULONG cFilters) = 0;
    virtual HRESULT STDMETHODCALLTYPE Reset() = 0;
    virtual HRESULT STDMETHODCALLTYPE Clone(IEnumFilters** ppEnum) = 0;
};

struct IMediaSample : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetPointer(BYTE** ppBuffer) = 0;
    virtual LONG STDMETHODCALLTYPE GetSize() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetTime(REFERENCE_TIME* pTimeStart,
                                              REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetTime(REFERENCE_TIME* pTimeStart,
                                              REFERENCE_TIME* pTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsSyncPoint() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSyncPoint(BOOL bIsSyncPoint) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsPreroll() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetPreroll(BOOL bIsPreroll) = 0;
    virtual LONG STDMETHODCALLTYPE GetActualDataLength() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetActualDataLength(LONG length) = 0;
    // S_OK with a copy the caller frees with DeleteMediaType; S_FALSE and null when none is
    // attached.
    virtual HRESULT STDMETHODCALLTYPE GetMediaType(AM_MEDIA_TYPE** ppMediaType) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaType(AM_MEDIA_TYPE* pMediaType) = 0;
    virtual HRESULT STDMETHODCALLTYPE IsDiscontinuity() = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDiscontinuity(BOOL bDiscontinuity) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetMediaTime(LONGLONG* pTimeStart, LONGLONG* pTimeEnd) = 0;
};

struct IMediaSample2 : IMediaSample {
    // The block is an AM_SAMPLE2_PROPERTIES of cbProperties bytes, filled or read from its start.
    virtual HRESULT STDMETHODCALLTYPE GetProperties(DWORD cbProperties, BYTE* pbProperties) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetProperties(DWORD cbProperties,
                                                    const BYTE* pbProperties) = 0;
};

struct IMemAllocator : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE SetProperties(ALLOCATOR_PROPERTIES* pRequest,
                                                    ALLOCATOR_PROPERTIES* pActual) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetProperties(ALLOCATOR_PROPERTIES* pProps) = 0;
    // Commit makes the buffers available; GetBuffer fails until it is called.
    virtual HRESULT STDMETHODCALLTYPE Commit() = 0;
    // Decommit wakes threads waiting in GetBuffer; CBaseInputPin::Inactive relies on this to
    // release an upstream thread.
    virtual HRESULT STDMETHODCALLTYPE Decommit() = 0;
    virtual HRESULT STDMETHODCALLTYPE GetBuffer(IMediaSample** ppBuffer, REFERENCE_TIME* pStartTime,
                                                REFERENCE_TIME* pEndTime, DWORD dwFlags) = 0;
    // CMediaSample::Release calls this when the sample's count reaches zero, instead of deleting
    // the sample.
    virtual HRESULT STDMETHODCALLTYPE ReleaseBuffer(IMediaSample* pBuffer) = 0;
};

struct IMemInputPin : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE GetAllocator(IMemAllocator** ppAllocator) = 0;
    // bReadOnly tells the pin it must not write into the samples of this allocator.
    virtual HRESULT STDMETHODCALLTYPE NotifyAllocator(IMemAllocator* pAllocator,
                                                      BOOL bReadOnly) = 0;
    virtual HRESULT STDMETHODCALLTYPE GetAllocatorRequirements(ALLOCATOR_PROPERTIES* pProps) = 0;
    virtual HRESULT STDMETHODCALLTYPE Receive(IMediaSample* pSample) = 0;
    // The count processed is set even when a sample fails partway through the array.
    virtual HRESULT STDMETHODCALLTYPE ReceiveMultiple(IMediaSample** pSamples, LONG nSamples,
                                                      LONG* nSamplesProcessed) = 0;
    // S_OK means Receive may block; S_FALSE means it never does.
    virtual HRESULT STDMETHODCALLTYPE ReceiveCanBlock() = 0;
};

struct IFilterGraph : IUnknown {
    virtual HRESULT STDMETHODCALLTYPE AddFilter(IBaseFilter* pFilter, LPCWSTR pName) = 0;
    virtual HRESULT STDMETHODCALLTYPE RemoveFilter(IBaseFilter* pFilter) = 0;
    virtual HRESULT STDMETHODCALLTYPE EnumFilters(IEnumFilters** ppEnum) = 0;
    virtual HRESULT STDMETHODCALLTYPE FindFilterByName(LPCWSTR pName, IBaseFilter** ppFilter) = 0;
    // Connects the two pins with no filters placed between them.
    virtual HRESULT STDMETHODCALLTYPE ConnectDirect(IPin* ppinOut, IPin* ppinIn,
                                                    const AM_MEDIA_TYPE* pmt) = 0;
    // Breaks and remakes the pin's connection, for example after a type change.
    virtual HRESULT STDMETHODCALLTYPE Reconnect(IPin* ppin) = 0;
    virtual HRESULT STDMETHODCALLTYPE Disconnect(IPin* ppin) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetDefaultSyncSource() = 0;
};

struct IMediaEventSink : IUnknown {
    // The meaning of both parameters depends on EventCode.
    virtual HRESULT STDMETHODCALLTYPE Notify(LONG EventCode, LONG_PTR EventParam1,
                                             LONG_PTR EventParam2) = 0;
};

struct IQualityControl : IUnknown {
    // pSelf is the filter sending the message; q says whether the receiver is starved or flooded
    // and by how much.
    virtual HRESULT STDMETHODCALLTYPE Notify(IBaseFilter* pSelf, Quality q) = 0;
    virtual HRESULT STDMETHODCALLTYPE SetSink(IQualityControl* piqc) = 0;
};

#endif  // !QX_SYSTEM_DECLARATIONS

// The base classes' names for the registration records, over either declarations of them.
typedef REGPINTYPES AMOVIESETUP_MEDIATYPE;
// Both names stand for the same structure, so records written either way can be mixed.
typedef REGFILTERPINS AMOVIESETUP_PIN;

struct AMOVIESETUP_FILTER {
    const CLSID* clsID;
    const WCHAR* strName;
    // Normally one of the MERIT_* levels.
    DWORD dwMerit;
    // nPins counts the entries of lpPin.
    UINT nPins;
    const AMOVIESETUP_PIN* lpPin;
};
