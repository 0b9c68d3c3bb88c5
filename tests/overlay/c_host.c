/* Strict C11 with nothing of the filter but its public C header. */
#include "c_host.h"

#include <string.h>

#include "qxfilter/overlay_control_c.h"

void DriveControlFromC(void* control, CHostOutcome* out) {
    IOverlayControl* p = (IOverlayControl*)control;
    void* queried = NULL;

    /* The caller already holds one reference, so AddRef is expected to return 2 and the following
       Release 1. */
    out->addRef = p->lpVtbl->AddRef(p);
    out->release = p->lpVtbl->Release(p);
    /* A successful QueryInterface adds a reference, which is released right away so the count the
       caller sees stays unchanged. */
    out->queried = p->lpVtbl->QueryInterface(p, &IID_IOverlayControl, &queried);
    out->sameObject = queried == control;
    if (queried != NULL) ((IOverlayControl*)queried)->lpVtbl->Release((IOverlayControl*)queried);

    out->setText = p->lpVtbl->SetText(p, 2, "From C");
    memset(out->text, 0, sizeof out->text);
    /* The length passed is one less than the buffer, and the memset above guarantees a terminating
       zero. */
    out->getText = p->lpVtbl->GetText(p, 2, out->text, (int)sizeof out->text - 1);

    /* The C++ test expects these out-of-range values back as 100 and 0, and the opacity of 300 as
       255. */
    out->setPosition = p->lpVtbl->SetCaptionPosition(p, 150, -3);
    out->getPosition = p->lpVtbl->GetCaptionPosition(p, &out->captionX, &out->captionY);
    out->setOpacity = p->lpVtbl->SetImageOpacity(p, 1, 300);
    out->getOpacity = p->lpVtbl->GetImageOpacity(p, 1, &out->opacity);

    /* Preset so the test can see that the refused GetImageScale on slot 2 does not write its
       output. */
    out->untouched = -77;
    out->refusedBackColor = p->lpVtbl->SetTextBackColor(p, 0, 0);
    out->refusedSlot = p->lpVtbl->GetImageScale(p, 2, &out->untouched);

    /* Set on slot 0 and read with 7 as the first argument; the test expects 55 back. */
    out->setSpeed = p->lpVtbl->SetTickerSpeed(p, 0, 55);
    out->getSpeed = p->lpVtbl->GetTickerSpeed(p, 7, &out->speed);
}
