// The module's class table: one class, the overlay filter.
#include "module/filter_setup.h"
#include "overlay/overlay_filter.h"
#include "platform/com/class_factory.h"
#include "qxfilter/overlay_control.h"

CFactoryTemplate g_Templates[] = {
    {kFilterName, &CLSID_QxFilter, COverlayFilter::CreateInstance, nullptr, &sudOverlayFilter},
};
int g_cTemplates = sizeof(g_Templates) / sizeof(g_Templates[0]);
