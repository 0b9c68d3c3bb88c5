// The module's class table: one class, the overlay filter.
#include "module/filter_setup.h"
#include "platform/com/class_factory.h"
#include "qxfilter/overlay_control.h"

#if QX_HAVE_OVERLAY_FILTER
#include "overlay/overlay_filter.h"
#define QX_CREATE_OVERLAY_FILTER COverlayFilter::CreateInstance
#else
namespace {
// The overlay filter is not part of this build yet: the class is listed and registered, and
// creating it fails plainly.
CUnknown* CreateOverlayFilterUnavailable(LPUNKNOWN, HRESULT* phr) {
    *phr = E_NOTIMPL;
    return nullptr;
}
}  // namespace
#define QX_CREATE_OVERLAY_FILTER CreateOverlayFilterUnavailable
#endif

CFactoryTemplate g_Templates[] = {
    {kFilterName, &CLSID_QxFilter, QX_CREATE_OVERLAY_FILTER, nullptr, &sudOverlayFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
