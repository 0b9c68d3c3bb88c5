// What registration writes for the filter: its setup record with the two pins and their media type.
#pragma once

#include "filter/pin_names.h"
#include "platform/dshow/interfaces.h"

// The filter's name, in the registry and in the class table.
extern const WCHAR kFilterName[];

extern const AMOVIESETUP_FILTER sudOverlayFilter;
