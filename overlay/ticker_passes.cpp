// ITickerPasses: how many of the ticker's passes have ended, for a host that waits for one.
#include "overlay/overlay_filter.h"

STDMETHODIMP COverlayFilter::GetTickerPassesEnded(ULONG* passes) {
    if (passes == nullptr) return E_POINTER;
    CAutoLock lock(&m_csSettings);
    *passes = m_ticker.PassesEnded();
    return S_OK;
}
