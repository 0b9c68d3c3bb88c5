// ITickerPasses: a private interface of the TORVEN QX Filter for our own hosts (qxrun), beside the
// published IOverlayControl, which it leaves as it is. A host that swaps the ticker's text while
// it runs uses it to wait for the end of the current pass, so a new text never cuts a pass short.
// Hosts must not rely on it being there: a filter without it answers E_NOINTERFACE.
#pragma once

#include "platform/com/unknown.h"
#include "platform/win32/guid.h"
#include "platform/win32/types.h"

// {5B0E7C41-2D8A-4F6B-A3C9-71E4D2B8F605}
QX_DEFINE_GUID(IID_ITickerPasses, 0x5B0E7C41, 0x2D8A, 0x4F6B, 0xA3, 0xC9, 0x71, 0xE4, 0xD2, 0xB8,
               0xF6, 0x05);

struct ITickerPasses : IUnknown {
    // The ticker passes that have ended since the filter was made: a pass ends on the frame whose
    // compositing moves the ticker's last column (row) out of the picture. Wraps around at 2^32.
    virtual HRESULT STDMETHODCALLTYPE GetTickerPassesEnded(ULONG* passes) = 0;
};
