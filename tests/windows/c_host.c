/* Strict C: nothing of the filter but its public C header and the system's COM. */
#include "c_host.h"

#include <windows.h>

#include <string.h>

#include "qxfilter/overlay_control_c.h"

/* EXPECT records the line of the first false condition and jumps to the cleanup label, so later
   checks are skipped and the single release at done still runs. */
#define EXPECT(cond)               \
    do {                           \
        if (!(cond)) {             \
            failedLine = __LINE__; \
            goto done;             \
        }                          \
    } while (0)

/* Each call goes through p->lpVtbl with p passed again as the first argument, since C has no
   member calls. */
int RunPlainCHost(void) {
    int failedLine = 0;
    IOverlayControl* p = NULL;
    IUnknown* unknown = NULL;
    char text[16];
    /* Starting at -1 makes a getter that leaves its out values untouched fail the equality checks
       below. */
    int x = -1, y = -1, percent = -1;
    COLORREF color = 0;
    /* Starts true so that IsTextShown must really write false for the check on slot 2 to pass. */
    bool shown = true;

    EXPECT(SUCCEEDED(CoCreateInstance(&CLSID_QxFilter, NULL, CLSCTX_INPROC_SERVER,
                                      &IID_IOverlayControl, (void**)&p)));
    /* Slots 0-2: IUnknown. */
    EXPECT(p->lpVtbl->QueryInterface(p, &IID_IUnknown, (void**)&unknown) == S_OK);
    /* The IUnknown reference is dropped at once, so the count is back to one before AddRef is
       expected to answer 2. */
    unknown->lpVtbl->Release(unknown);
    EXPECT(p->lpVtbl->AddRef(p) == 2);
    EXPECT(p->lpVtbl->Release(p) == 1);
    /* Text: slots 3, 4, 7, 8, 20, 22, 23. */
    EXPECT(p->lpVtbl->SetText(p, 2, "from C") == S_OK);
    EXPECT(p->lpVtbl->GetText(p, 2, text, sizeof text) == S_OK);
    EXPECT(strcmp(text, "from C") == 0);
    EXPECT(p->lpVtbl->SetTextForeColor(p, 2, RGB(1, 2, 3)) == S_OK);
    EXPECT(p->lpVtbl->GetTextForeColor(p, 2, &color) == S_OK && color == RGB(1, 2, 3));
    EXPECT(p->lpVtbl->IsTextShown(p, 2, &shown) == S_OK && !shown);
    EXPECT(p->lpVtbl->SetCaptionPosition(p, 25, 75) == S_OK);
    EXPECT(p->lpVtbl->GetCaptionPosition(p, &x, &y) == S_OK && x == 25 && y == 75);
    /* Images: slots 27-30; out-of-range values are clamped, not rejected. */
    EXPECT(p->lpVtbl->SetImagePosition(p, 1, 10, 20) == S_OK);
    EXPECT(p->lpVtbl->GetImagePosition(p, 1, &x, &y) == S_OK && x == 10 && y == 20);
    EXPECT(p->lpVtbl->SetImageScale(p, 1, 500) == S_OK);
    /* 500 is beyond the range and comes back as 100, while the setter still answered S_OK. */
    EXPECT(p->lpVtbl->GetImageScale(p, 1, &percent) == S_OK && percent == 100);
    /* A rejected argument: a null out pointer answers 1. */
    EXPECT(p->lpVtbl->GetCaptionPosition(p, NULL, &y) == S_FALSE);
    /* The last slot, 47. */
    EXPECT(p->lpVtbl->SetEraserCursor(p, 50.0f, 50.0f) == S_OK);
done:
    /* p stays null when CoCreateInstance fails, so only a created filter is released here. */
    if (p != NULL) p->lpVtbl->Release(p);
    return failedLine;
}
