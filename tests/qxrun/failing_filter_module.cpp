// A test-only filter module: the real overlay filter, whose frames fail after a number of them,
// so that a host's handling of a filter that stops streaming mid-run can be seen end to end. It
// is built from the real module's sources with this class table in place of the real one, and
// exports the same entry points. QXFAIL_AFTER_FRAMES=N makes frame N (counted from 0) and every
// later one fail with E_OUTOFMEMORY, as the real filter fails a frame it has no buffer for; unset,
// every frame passes. QXSTALL_RENDER_MS=N makes every RenderText call take N ms more, as a
// hostile render does, so a host's handling of a long control call can be seen.
#include <chrono>
#include <cstdlib>
#include <new>
#include <thread>

#include "module/filter_setup.h"
#include "overlay/overlay_filter.h"
#include "platform/com/class_factory.h"
#include "qxfilter/overlay_control.h"

namespace {

class CFailingOverlayFilter final : public COverlayFilter {
  public:
    static CUnknown* CreateInstance(LPUNKNOWN pUnkOuter, HRESULT* phr) {
        auto* filter = new (std::nothrow) CFailingOverlayFilter(pUnkOuter, phr);
        if (filter == nullptr && phr != nullptr) *phr = E_OUTOFMEMORY;
        return filter;
    }

    HRESULT Transform(IMediaSample* pIn) override {
        if (m_failAfter >= 0 && m_frames >= m_failAfter) return E_OUTOFMEMORY;
        ++m_frames;
        return COverlayFilter::Transform(pIn);
    }
    using COverlayFilter::Transform;

    STDMETHODIMP RenderText(int index, bool show) override {
        if (m_renderStallMs > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(m_renderStallMs));
        return COverlayFilter::RenderText(index, show);
    }

  private:
    CFailingOverlayFilter(LPUNKNOWN pUnk, HRESULT* phr)
        : COverlayFilter(pUnk, phr),
          m_failAfter(Setting("QXFAIL_AFTER_FRAMES", -1)),
          m_renderStallMs(Setting("QXSTALL_RENDER_MS", 0)) {}

    static long Setting(const char* name, long unset) {
        const char* text = std::getenv(name);
        return text != nullptr && *text != '\0' ? std::strtol(text, nullptr, 10) : unset;
    }

    const long m_failAfter;  // -1: never
    const long m_renderStallMs;
    long m_frames = 0;  // frames passed so far; Receive holds the frame lock around Transform
};

}  // namespace

CFactoryTemplate g_Templates[] = {
    {kFilterName, &CLSID_QxFilter, CFailingOverlayFilter::CreateInstance, nullptr,
     &sudOverlayFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
