#include "module/filter_setup.h"

#include "platform/dshow/uuids.h"
#include "qxfilter/overlay_control.h"

const WCHAR kFilterName[] = L"TORVEN QX Filter";

namespace {

// Video of any subtype on both pins: the exact formats are settled when the pins connect.
const AMOVIESETUP_MEDIATYPE sudPinTypes = {&MEDIATYPE_Video, &MEDIASUBTYPE_NULL};

const AMOVIESETUP_PIN sudPins[] = {
    {const_cast<LPWSTR>(kInputPinName), FALSE, FALSE, FALSE, FALSE, &CLSID_NULL, kOutputPinName, 1,
     &sudPinTypes},
    {const_cast<LPWSTR>(kOutputPinName), FALSE, TRUE, FALSE, FALSE, &CLSID_NULL, kInputPinName, 1,
     &sudPinTypes},
};

}  // namespace

// MERIT_DO_NOT_USE: graph building never inserts the filter by itself; a host adds it explicitly.
const AMOVIESETUP_FILTER sudOverlayFilter = {&CLSID_QxFilter, kFilterName, MERIT_DO_NOT_USE, 2,
                                             sudPins};
