/*
 * Implements a pin's connection protocol and its default IPin answers. Connect runs on the output
 * side: AgreeMediaType picks candidate types, AttemptConnection tries one type through the hooks
 * CheckConnect, CheckMediaType, SetMediaType, the peer's ReceiveConnection and CompleteConnect,
 * and BreakConnect unwinds on any failure. ReceiveConnection runs the same hooks on the input side
 * for the single offered type. All of this runs under the pin lock, and m_Connected is non-null
 * only while a connection is set up or complete.
 */
#include "platform/dshow/base_pin.h"

#include <algorithm>
#include <cstring>
#include <cwchar>

#include "platform/com/task_mem.h"
#include "platform/dshow/base_filter.h"
#include "platform/dshow/enumerators.h"

namespace {

// A peer's enumerator is outside input: stop after this many types even if it never ends.
constexpr int kMaxTypesTried = 1024;

// Failures that only say "not this type"; a more specific reason from another type wins.
bool IsPlainRefusal(HRESULT hr) {
    // These codes carry no more detail than "no", so when one type fails with them and another
    // type fails with something else, the caller hears the other reason.
    return hr == E_FAIL || hr == E_INVALIDARG || hr == VFW_E_TYPE_NOT_ACCEPTED ||
           hr == VFW_E_NO_ACCEPTABLE_TYPES;
}

}  // namespace

CBasePin::CBasePin(LPCTSTR pObjectName, CBaseFilter* pFilter, CCritSec* pLock, HRESULT* phr,
                   LPCWSTR pName, PIN_DIRECTION dir)
    : CUnknown(pObjectName, nullptr, phr),
      m_pFilter(pFilter),
      m_pLock(pLock),
      m_name(pName ? pName : L""),
      m_dir(dir) {}

CBasePin::~CBasePin() = default;

STDMETHODIMP CBasePin::NonDelegatingQueryInterface(REFIID riid, void** ppv) {
    if (riid == IID_IPin) return GetInterface(static_cast<IPin*>(this), ppv);
    if (riid == IID_IQualityControl) return GetInterface(static_cast<IQualityControl*>(this), ppv);
    return CUnknown::NonDelegatingQueryInterface(riid, ppv);
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingAddRef() {
    // The pin has no count of its own; each AddRef or Release goes to the filter.
    return m_pFilter->AddRef();
}

STDMETHODIMP_(ULONG) CBasePin::NonDelegatingRelease() {
    return m_pFilter->Release();
}

BOOL CBasePin::IsStopped() const {
    return m_pFilter->IsStopped();
}

STDMETHODIMP CBasePin::Connect(IPin* pReceivePin, const AM_MEDIA_TYPE* pmt) {
    if (!pReceivePin) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    // A running filter refuses a new connection unless the subclass allows reconnecting while
    // active.
    if (!IsStopped() && !CanReconnectWhenActive()) return VFW_E_NOT_STOPPED;
    if (pmt) {
        const CMediaType wanted(*pmt);
        // The AM_MEDIA_TYPE is copied into a CMediaType so that the hooks receive the class type;
        // the copy is freed when the call returns.
        return AgreeMediaType(pReceivePin, &wanted);
    }
    return AgreeMediaType(pReceivePin, nullptr);
}

HRESULT CBasePin::AgreeMediaType(IPin* pReceivePin, const CMediaType* pmt) {
    // A complete type is tried alone with no enumeration, so its failure reason is returned
    // unchanged.
    if (pmt && !pmt->IsPartiallySpecified()) return AttemptConnection(pReceivePin, pmt);

    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    // The receiving pin's types are tried before this pin's own. A pin whose enumerator cannot be
    // obtained is skipped.
    for (IPin* source : {pReceivePin, static_cast<IPin*>(this)}) {
        ComPtr<IEnumMediaTypes> types;
        if (FAILED(source->EnumMediaTypes(types.ReleaseAndGetAddressOf())) || !types) continue;
        const HRESULT hr = TryMediaTypes(pReceivePin, pmt, types.Get());
        if (hr == S_OK) return S_OK;
        // A specific failure from the second enumerator overwrites one from the first, so the last
        // specific reason is the one reported.
        if (!IsPlainRefusal(hr)) failure = hr;
    }
    return failure;
}

HRESULT CBasePin::TryMediaTypes(IPin* pReceivePin, const CMediaType* pmt, IEnumMediaTypes* pEnum) {
    // An enumerator that cannot be reset counts as offering no types.
    if (FAILED(pEnum->Reset())) return VFW_E_NO_ACCEPTABLE_TYPES;
    HRESULT failure = VFW_E_NO_ACCEPTABLE_TYPES;
    // The cap of kMaxTypesTried bounds the loop even when a peer's enumerator never reports the
    // end.
    for (int tried = 0; tried < kMaxTypesTried; ++tried) {
        AM_MEDIA_TYPE* next = nullptr;
        ULONG fetched = 0;
        // An end or error result, or a null type, ends the loop; DeleteMediaType accepts null, so
        // any partial result is freed either way.
        if (pEnum->Next(1, &next, &fetched) != S_OK || fetched != 1 || !next) {
            DeleteMediaType(next);
            break;
        }
        HRESULT hr = S_FALSE;
        {
            const CMediaType candidate(*next);
            // With a partial pmt, non-matching candidates keep hr at S_FALSE. For example, if pmt
            // names only a majortype, a candidate with another majortype is skipped and does not
            // change the recorded failure.
            if (!pmt || candidate.MatchesPartial(pmt))
                hr = AttemptConnection(pReceivePin, &candidate);
        }
        DeleteMediaType(next);
        if (hr == S_OK) return S_OK;
        if (FAILED(hr) && !IsPlainRefusal(hr)) failure = hr;
    }
    return failure;
}

HRESULT CBasePin::AttemptConnection(IPin* pReceivePin, const CMediaType* pmt) {
    // CheckConnect runs before every type, and BreakConnect follows its failure so the subclass
    // can undo partial setup.
    HRESULT hr = CheckConnect(pReceivePin);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    hr = CheckMediaType(pmt);
    if (hr == S_OK) {
        // m_Connected is set before SetMediaType and CompleteConnect, so those hooks can read the
        // peer through GetConnected.
        m_Connected = ComPtr<IPin>(pReceivePin);
        hr = SetMediaType(pmt);
        if (SUCCEEDED(hr)) {
            hr = pReceivePin->ReceiveConnection(static_cast<IPin*>(this), pmt);
            if (SUCCEEDED(hr)) {
                hr = CompleteConnect(pReceivePin);
                if (SUCCEEDED(hr)) return S_OK;
                // The receiver took the connection; undo its end too.
                pReceivePin->Disconnect();
            }
        }
    } else if (SUCCEEDED(hr)) {
        // A success code other than S_OK from CheckMediaType, such as S_FALSE, is turned into a
        // refusal.
        hr = VFW_E_TYPE_NOT_ACCEPTED;
    }
    // Every failure after CheckConnect reaches here, leaving the pin unconnected with BreakConnect
    // called.
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::ReceiveConnection(IPin* pConnector, const AM_MEDIA_TYPE* pmt) {
    if (!pConnector || !pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (m_Connected) return VFW_E_ALREADY_CONNECTED;
    if (!IsStopped() && !CanReconnectWhenActive()) return VFW_E_NOT_STOPPED;

    HRESULT hr = CheckConnect(pConnector);
    if (FAILED(hr)) {
        BreakConnect();
        return hr;
    }
    const CMediaType type(*pmt);
    hr = CheckMediaType(&type);
    if (hr != S_OK) {
        BreakConnect();
        // S_FALSE and the plain refusals all become VFW_E_TYPE_NOT_ACCEPTED; any other failure
        // from CheckMediaType is passed on.
        return SUCCEEDED(hr) || IsPlainRefusal(hr) ? VFW_E_TYPE_NOT_ACCEPTED : hr;
    }
    m_Connected = ComPtr<IPin>(pConnector);
    hr = SetMediaType(&type);
    if (SUCCEEDED(hr)) {
        hr = CompleteConnect(pConnector);
        if (SUCCEEDED(hr)) return S_OK;
    }
    m_Connected = nullptr;
    BreakConnect();
    return hr;
}

STDMETHODIMP CBasePin::Disconnect() {
    CAutoLock lock(m_pLock);
    // Disconnect is refused while running, even for pins that allow reconnecting while active.
    if (!IsStopped()) return VFW_E_NOT_STOPPED;
    return DisconnectInternal();
}

HRESULT CBasePin::DisconnectInternal() {
    if (!m_Connected) return S_FALSE;
    // When BreakConnect fails, the pin stays connected and the failure is returned.
    const HRESULT hr = BreakConnect();
    if (FAILED(hr)) return hr;
    m_Connected = nullptr;
    return S_OK;
}

STDMETHODIMP CBasePin::ConnectedTo(IPin** pPin) {
    if (!pPin) return E_POINTER;
    CAutoLock lock(m_pLock);
    m_Connected.CopyTo(pPin);
    // With no connection, CopyTo writes null and the result is VFW_E_NOT_CONNECTED.
    return m_Connected ? S_OK : VFW_E_NOT_CONNECTED;
}

STDMETHODIMP CBasePin::ConnectionMediaType(AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    CAutoLock lock(m_pLock);
    if (!m_Connected) {
        // The caller's type is zeroed when unconnected, so its format pointer and pUnk are null
        // rather than left over.
        std::memset(pmt, 0, sizeof(*pmt));
        return VFW_E_NOT_CONNECTED;
    }
    // CopyMediaType overwrites pmt without freeing what it held, so the caller passes a type that
    // owns nothing.
    return CopyMediaType(pmt, &m_mt);
}

STDMETHODIMP CBasePin::QueryPinInfo(PIN_INFO* pInfo) {
    if (!pInfo) return E_POINTER;
    // QueryPinInfo does not take the lock; it reads only fields that are fixed at construction.
    pInfo->pFilter = m_pFilter;
    m_pFilter->AddRef();
    pInfo->dir = m_dir;
    const size_t length = std::min<size_t>(m_name.size(), MAX_PIN_NAME - 1);
    std::wmemcpy(pInfo->achName, m_name.c_str(), length);
    pInfo->achName[length] = 0;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryDirection(PIN_DIRECTION* pPinDir) {
    if (!pPinDir) return E_POINTER;
    *pPinDir = m_dir;
    return S_OK;
}

STDMETHODIMP CBasePin::QueryId(LPWSTR* Id) {
    if (!Id) return E_POINTER;
    // The byte count includes the terminator, so the memcpy copies it too; the name "In" gives (2
    // + 1) × sizeof(WCHAR) bytes.
    const size_t bytes = (m_name.size() + 1) * sizeof(WCHAR);
    *Id = static_cast<LPWSTR>(CoTaskMemAlloc(bytes));
    if (!*Id) return E_OUTOFMEMORY;
    std::memcpy(*Id, m_name.c_str(), bytes);
    return S_OK;
}

STDMETHODIMP CBasePin::QueryAccept(const AM_MEDIA_TYPE* pmt) {
    if (!pmt) return E_POINTER;
    const CMediaType type(*pmt);
    // Any failure from CheckMediaType, not only S_FALSE, is reported as S_FALSE.
    return CheckMediaType(&type) == S_OK ? S_OK : S_FALSE;
}

STDMETHODIMP CBasePin::EnumMediaTypes(IEnumMediaTypes** ppEnum) {
    if (!ppEnum) return E_POINTER;
    *ppEnum = CEnumMediaTypes::Create(this);
    return *ppEnum ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CBasePin::QueryInternalConnections(IPin**, ULONG*) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::EndOfStream() {
    return S_OK;
}

STDMETHODIMP CBasePin::NewSegment(REFERENCE_TIME tStart, REFERENCE_TIME tStop, double dRate) {
    // The three segment values are stored without the lock.
    m_tStart = tStart;
    m_tStop = tStop;
    m_dRate = dRate;
    return S_OK;
}

STDMETHODIMP CBasePin::Notify(IBaseFilter*, Quality) {
    return E_NOTIMPL;
}

STDMETHODIMP CBasePin::SetSink(IQualityControl* piqc) {
    CAutoLock lock(m_pLock);
    // The sink is stored as a raw pointer and no AddRef is taken.
    m_pQSink = piqc;
    return S_OK;
}

HRESULT CBasePin::SetMediaType(const CMediaType* pmt) {
    if (!pmt) return E_POINTER;
    return m_mt.Set(*pmt);
}

HRESULT CBasePin::CheckConnect(IPin* pPin) {
    PIN_DIRECTION other;
    const HRESULT hr = pPin->QueryDirection(&other);
    if (FAILED(hr)) return hr;
    // Two pins of the same direction cannot connect; a failure to query the peer's direction is
    // returned as it came.
    return other == m_dir ? VFW_E_INVALID_DIRECTION : S_OK;
}

HRESULT CBasePin::BreakConnect() {
    return S_OK;
}

HRESULT CBasePin::CompleteConnect(IPin*) {
    return S_OK;
}

HRESULT CBasePin::GetMediaType(int iPosition, CMediaType*) {
    // The default returns VFW_S_NO_MORE_ITEMS at position 0, so this pin's own enumeration is
    // empty and only the peer's types are tried.
    return iPosition < 0 ? E_INVALIDARG : VFW_S_NO_MORE_ITEMS;
}

HRESULT CBasePin::Inactive() {
    // Stopping clears the runtime-error flag, so the next run starts without an error recorded.
    m_bRunTimeError = false;
    return S_OK;
}

HRESULT CBasePin::Run(REFERENCE_TIME) {
    return S_OK;
}
